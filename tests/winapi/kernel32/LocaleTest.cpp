// tests/winapi/kernel32/LocaleTest.cpp - GetLocaleInfoW(LOCALE_SLANGUAGE): names and buffer rules.
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

// Queries GetLocaleInfoW through two small wrappers, LanguageName for display names and LocaleText
// for format settings. A failed call comes back as "<failed>" from the first and as an empty
// string from the second. The remaining tests call the function directly, because they check the
// returned size and the error code.
std::u16string LanguageName(LCID locale) {
  WCHAR buffer[256];
  int length = GetLocaleInfoW(locale, LOCALE_SLANGUAGE, buffer, 256);
  return length ? winapi::FromWBuf(buffer, 256) : u"<failed>";
}

TEST(Locale, NamesOfCommonLanguages) {
  struct Case {
    LCID locale;
    const char16_t* name;
  };
  const Case cases[] = {
      {0x0409, u"English (United States)"}, {0x0809, u"English (United Kingdom)"},
      {0x0407, u"German (Germany)"},        {0x040C, u"French (France)"},
      {0x0410, u"Italian (Italy)"},         {0x0411, u"Japanese (Japan)"},
      {0x0419, u"Russian (Russia)"},        {0x0416, u"Portuguese (Brazil)"},
      {0x0413, u"Dutch (Netherlands)"},     {0x0415, u"Polish (Poland)"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageName(c.locale), c.name) << c.locale;
}

TEST(Locale, DefaultsAreUnitedStatesEnglish) {
  EXPECT_EQ(LanguageName(LOCALE_USER_DEFAULT), u"English (United States)");
  EXPECT_EQ(LanguageName(LOCALE_SYSTEM_DEFAULT), u"English (United States)");
}

TEST(Locale, SizeQueryCountsTheZero) {
  std::u16string name = u"German (Germany)";
  // A null buffer of size 0 asks for the size. "German (Germany)" has 16 characters, so the answer
  // is 17, and a buffer of exactly that size must do.
  int needed = GetLocaleInfoW(0x0407, LOCALE_SLANGUAGE, nullptr, 0);
  EXPECT_EQ(needed, int(name.size() + 1));
  WCHAR exact[17];
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SLANGUAGE, exact, 17), 17);
  EXPECT_EQ(winapi::FromWStr(exact), name);
}

TEST(Locale, TooSmallAndUnknownFail) {
  WCHAR small[5];
  SetLastError(0);
  // Five characters can't hold the 17 needed. The call fails and does not return a shortened name.
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SLANGUAGE, small, 5), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  WCHAR buffer[256];
  SetLastError(0);
  // The buffer is ample and the type valid, so the unknown locale alone causes the failure.
  EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SLANGUAGE, buffer, 256), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace

namespace {

std::u16string LocaleText(LCID locale, LCTYPE type) {
  WCHAR buffer[64];
  int length = GetLocaleInfoW(locale, type, buffer, 64);
  return length > 0 ? winapi::FromWStr(buffer) : std::u16string();
}

// The formats a program reads at start-up: English (United States), for the default locales only.
TEST(LocaleFormats, TheDefaultLocaleAnswersItsFormats) {
  // Day names count from Monday, so + 6 is Sunday, and month names from January, so + 11 is
  // December. The last entry combines a type with LOCALE_NOUSEROVERRIDE, a flag that must be set
  // apart before the type is looked up.
  const struct {
    LCTYPE type;
    std::u16string value;
  } cases[] = {
      {LOCALE_SDECIMAL, u"."},          {LOCALE_STHOUSAND, u","},
      {LOCALE_SCURRENCY, u"$"},         {LOCALE_SSHORTDATE, u"M/d/yyyy"},
      {LOCALE_STIMEFORMAT, u"h:mm:ss tt"}, {LOCALE_SDAYNAME1 + 6, u"Sunday"},
      {LOCALE_SMONTHNAME1 + 11, u"December"}, {LOCALE_SABBREVMONTHNAME1, u"Jan"},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1252"}, {LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, u"."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleText(LOCALE_USER_DEFAULT, c.type), c.value) << c.type;
    // The explicit id must answer just like the default it stands for.
    EXPECT_EQ(LocaleText(0x0409, c.type), c.value) << c.type;
  }
}

#ifndef _WIN32
// Ours knows the formats of the default locale only; a system knows every locale's.
TEST(LocaleFormats, OtherLocalesAndUnknownTypesAreRefused) {
  // Two failing pairs: a known type for German, then an unknown type for the default locale.
  // German does have a language name, so support depends on locale and type together. Both pairs
  // give ERROR_INVALID_FLAGS, unlike an unknown locale in a name query.
  for (LCTYPE type : {LCTYPE(LOCALE_SDECIMAL), LCTYPE(0x7777)}) {
    LCID locale = type == LOCALE_SDECIMAL ? 0x0407 : LOCALE_USER_DEFAULT;
    WCHAR buffer[8];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(locale, type, buffer, 8), 0) << type;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS)) << type;
  }
}
#endif

}  // namespace
