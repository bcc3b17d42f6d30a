// tests/winapi/kernel32/CodePagesTest.cpp - Windows-1252 and UTF-8 conversions.
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

// Asks for the size with a null buffer first, then converts into a string of exactly that size;
// both calls must agree on the count. The length is passed explicitly, so no terminator is
// counted. A size of 0 becomes the marker text, which makes a failed conversion show up in the
// comparison; empty input ends there too, since a length of 0 is an error.
std::u16string ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  int size = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                 nullptr, 0);
  if (size == 0) return u"<failed>";
  std::u16string out(size, u'\0');
  int written = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                    winapi::WBuf(out.data()), size);
  EXPECT_EQ(written, size);
  return out;
}

// The same two calls in the other direction. `usedDefault` goes to both, so the caller sees what
// the converting call left in it.
std::string ToBytes(UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr) {
  int size = WideCharToMultiByte(codePage, 0, winapi::WStr(text), static_cast<int>(text.size()),
                                 nullptr, 0, nullptr, usedDefault);
  if (size == 0) return "<failed>";
  std::string out(size, '\0');
  int written = WideCharToMultiByte(codePage, 0, winapi::WStr(text), static_cast<int>(text.size()),
                                    out.data(), size, nullptr, usedDefault);
  EXPECT_EQ(written, size);
  return out;
}

TEST(CodePages, TheAnsiCodePageIs1252) { EXPECT_EQ(GetACP(), 1252u); }

TEST(CodePages, Windows1252MapsEveryByte) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  };
  // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are the unassigned bytes: each maps to the control character
  // of the same value.
  const Case cases[] = {
      {0x41, u'A'},     {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8A, u'\u0160'}, {0x8D, u'\u008D'},
      {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x92, u'\u2019'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'},
      {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
  };
  for (const auto& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(ToWide(1252, byte), std::u16string(1, c.unit)) << int(c.byte);
  }
  // Every byte goes to UTF-16 and back unchanged, the five unassigned ones included.
  std::string all;
  // Starts at 1, so the zero byte is not covered. The counter is an int because an unsigned char
  // could never reach 256.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(ToBytes(1252, ToWide(1252, all)), all);
  EXPECT_EQ(ToBytes(CP_ACP, ToWide(CP_ACP, all)), all);
}

TEST(CodePages, UnmappableCharactersUseTheDefaultCharacter) {
  BOOL usedDefault = FALSE;
  EXPECT_EQ(ToBytes(1252, u"a\u4E2Db", &usedDefault), "a?b");
  EXPECT_TRUE(usedDefault);
  // `usedDefault` is still TRUE from the call before, so the check below also proves that a clean
  // conversion resets it.
  EXPECT_EQ(ToBytes(1252, u"caf\u00E9 \u20AC", &usedDefault), "caf\xE9 \x80");
  EXPECT_FALSE(usedDefault);
}

TEST(CodePages, Utf8RoundTrips) {
  // U+1F600 is a surrogate pair in UTF-16 and four bytes in UTF-8: 6 units become 1+2+3+4+1 = 11
  // bytes.
  std::u16string text = u"A\u00E9\u20AC\U0001F600z";
  std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(ToBytes(CP_UTF8, text), utf8);
  EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
}

TEST(CodePages, MalformedUtf8) {
  // The literal is split because "\xFFb" would be read as one hex escape. FF can't occur in UTF-8,
  // and E2 82 is a three-byte sequence cut short, which gives one U+FFFD, not two.
  std::string bad = "a\xFF" "b\xE2\x82";
  EXPECT_EQ(ToWide(CP_UTF8, bad), u"a\uFFFDb\uFFFD");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad.data(), int(bad.size()), nullptr, 0),
            0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePages, TerminatedInputCountsItsZero) {
  // A length of -1 means zero-terminated: three characters and the zero make 4.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
  WCHAR wide[4];
  ASSERT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(winapi::FromWStr(wide), u"abc");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 4);
}

TEST(CodePages, Errors) {
  WCHAR small[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  char narrow[2];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, winapi::WStr(u"abc"), 3, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
