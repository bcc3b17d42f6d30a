// tests/app/TextFormatTest.cpp - text from devices and files made safe: for the terminal and in JSON.
#include <gtest/gtest.h>

#include <string>

#include "app/cli/TextFormat.h"

namespace {

struct TTextCase {
  const char* What;
  // Can hold an embedded NUL, but only when built with an explicit length, as the four-byte "NUL
  // and bell" case is.
  std::string Given;
  // Escapes spell raw bytes, so U+009B becomes \xc2\x9b. A backslash is doubled, which keeps a
  // literal \x1b in the text distinct from an escaped byte.
  std::string Terminal;  // TerminalText
  std::string Json;      // JsonString, quotes included
};

TEST(TextFormat, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\x9b31m"
  // would not end at 9b.
  const TTextCase Cases[] = {
      {"plain", "Test Board", "Test Board", "\"Test Board\""},
      {"ANSI colour", "Evil\x1b[31mRed", "Evil\\x1b[31mRed", "\"Evil\\u001b[31mRed\""},
      {"NUL and bell", std::string("a\0b\x07", 4), "a\\x00b\\x07", "\"a\\u0000b\\u0007\""},
      {"line breaks", "a\r\nb\t", "a\\x0d\\x0ab\\x09", "\"a\\r\\nb\\t\""},
      {"DEL", "a\x7f", "a\\x7f", "\"a\\u007f\""},
      {"C1 CSI", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m", "\"a\\u009b31m\""},
      {"NEL, the first C1", "\xc2\x85", "\\xc2\\x85", "\"\\u0085\""},
      {"no-break space, past C1", "\xc2\xa0", "\xc2\xa0", "\"\xc2\xa0\""},
      {"UTF-8 kept", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"Latin-1 byte", "caf\xe9", "caf\\xe9", "\"caf\\ufffd\""},
      {"cut sequence", "\xe2\x82", "\\xe2\\x82", "\"\\ufffd\\ufffd\""},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\"\\ufffd\\ufffd\""},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"backslash and quote", "a\\\"b", "a\\\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const TTextCase& Case : Cases) {
    EXPECT_EQ(TerminalText(Case.Given), Case.Terminal) << Case.What;
    EXPECT_EQ(JsonString(Case.Given), Case.Json) << Case.What;
  }
}

}  // namespace
