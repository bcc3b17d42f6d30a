// tests/rtl/Utf16Test.cpp - encoding conversions, numbers as text and ASCII case helpers.
#include "rtl/Utf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// The number of U+FFFD matters as much as their place. A sequence that starts well but is cut
// short gives one in total, as E2 82 at the end does. Bytes that can't belong to any valid
// sequence give one each: 80 may not follow E0, so E0 80 AF gives three.
TEST(Utf16, Utf8ToUtf16DecodesValidAndReplacesIllFormedInput) {
  struct Case {
    const char* Name;
    std::string Utf8;
    std::u16string Utf16;
  };
  const Case Cases[] = {
      {"empty", "", u""},
      {"ascii", "HID 0x04D8", u"HID 0x04D8"},
      {"two bytes", "\xC3\xA4", u"\u00E4"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"truncated at end", "ab\xE2\x82", u"ab\uFFFD"},
      {"truncated before ascii", "\xF0\x9F\x98z", u"\uFFFDz"},
      {"nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& C : Cases) EXPECT_EQ(Utf8ToUtf16(C.Utf8), C.Utf16) << C.Name;
}

TEST(Utf16, Utf16ToUtf8EncodesAndReplacesUnpairedSurrogates) {
  struct Case {
    const char* Name;
    std::u16string Utf16;
    std::string Utf8;
  };
  // A lone high surrogate must not swallow the unit after it, so the b survives. Its literal is
  // split because a hex escape would otherwise take the b as another digit.
  const Case Cases[] = {
      {"mixed", u"Ger\u00E4t \u20AC \U0001F600", "Ger\xC3\xA4t \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"lone high", std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xEF\xBF\xBD" "b"},
      {"lone low", std::u16string{char16_t(0xDC00)}, "\xEF\xBF\xBD"},
      {"high at end", std::u16string{u'a', char16_t(0xDBFF)}, "a\xEF\xBF\xBD"},
      {"swapped pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Utf16ToUtf8(C.Utf16), C.Utf8) << C.Name;
}

TEST(Utf16, IntToStr) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // The minimum has no positive counterpart in its own type, so these values catch a conversion
  // that simply negates first.
  EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::min()), u"-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::max()), u"2147483647");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<uint64_t>::max()), u"18446744073709551615");
  EXPECT_EQ(IntToStr(uint16_t{65042}), u"65042");
  // unsigned long is a type of its own whatever its width, so this call also has to compile
  // without ambiguity.
  EXPECT_EQ(IntToStr(4294967295UL), u"4294967295");
}

TEST(Utf16, IntToHexPadsAndShowsTheBitsOfTheValuesWidth) {
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(0x04D8, 4), u"04D8");
  EXPECT_EQ(IntToHex(0xFE12, 2), u"FE12");  // never truncated
  EXPECT_EQ(IntToHex(0, 0), u"0");
  EXPECT_EQ(IntToHex(7, -5), u"7");
  // The digit count is only a minimum; a negative value shows all bits of its own type, eight
  // digits for 32 bits and sixteen for 64.
  EXPECT_EQ(IntToHex(int32_t{-1}, 2), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-2}, 0), u"FFFFFFFFFFFFFFFE");
  EXPECT_EQ(IntToHex(uint8_t{0xAB}, 4), u"00AB");
}

TEST(Utf16, AsciiCase) {
  EXPECT_EQ(UpperCase(u"abz AZ 09 \u00E4"), u"ABZ AZ 09 \u00E4");
  EXPECT_EQ(LowerCase(u"ABZ az @[ \u00C4"), u"abz az @[ \u00C4");
  EXPECT_TRUE(SameText(u"HidClass", u"HIDCLASS"));
  EXPECT_FALSE(SameText(u"HidClass", u"HidClas"));
  // These two are 0x40 and 0x60, as far apart as A and a, so a comparison that merely ignored bit
  // 0x20 would match them.
  EXPECT_FALSE(SameText(u"@", u"`"));  // neighbours of the letter ranges are not letters
}

TEST(Utf16, FindIgnoringCase) {
  EXPECT_EQ(FindNoCase(u"HID\\VID_04D8&PID_FE12", u"pid_"), 13u);
  // The search starts at 1, past the match at 0, yet the result counts from the start of the text.
  EXPECT_EQ(FindNoCase(u"abcABC", u"abc", 1), 3u);
  EXPECT_EQ(FindNoCase(u"abc", u"abcd"), std::u16string_view::npos);
  // An empty needle is found at the start position as long as that is not past the end: 3 is the
  // length, 4 is beyond it.
  EXPECT_EQ(FindNoCase(u"abc", u"", 3), 3u);
  EXPECT_EQ(FindNoCase(u"abc", u"", 4), std::u16string_view::npos);
  // PosText takes the needle first and counts from 1, which leaves 0 for not found: VID stands at
  // index 4, so the result is 5. Unlike FindNoCase, it doesn't find an empty needle.
  EXPECT_EQ(PosText(u"vid", u"HID\\VID_04D8"), 5);
  EXPECT_EQ(PosText(u"x", u"HID"), 0);
  EXPECT_EQ(PosText(u"", u"HID"), 0);
}

}  // namespace
