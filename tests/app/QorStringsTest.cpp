// tests/app/QorStringsTest.cpp - iif and the unit's copy of the locale settings.
#include "app/QorStrings.h"

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

TEST(Iif, ChoosesByTheValue) {
  EXPECT_EQ(iif(true, u"true", u"false"), u"true");
  EXPECT_EQ(iif(false, u"true", u"false"), u"false");
}

// The system's text for a locale setting, or Default where the system gives none.
std::u16string LocaleText(LCTYPE Type, const std::u16string& Default) {
  char16_t Buffer[128];
  const int Length = GetLocaleInfoW(0x0400, Type, winapi::WBuf(Buffer), 128);
  return Length > 1 ? std::u16string(Buffer, static_cast<std::size_t>(Length - 1)) : Default;
}

TEST(QorStringsUnit, StartRecordsTheCodePageAndTheSettingsAndEndReleasesThem) {
  InitializeQorStrings();
  EXPECT_EQ(QorStrings::Codepage, GetACP());
  // Names are indexed from 1: month 1 is January, day 1 is Sunday (the system's seventh day).
  EXPECT_EQ(QorStrings::LongMonthNames[1], LocaleText(0x38, u"January"));
  EXPECT_EQ(QorStrings::ShortMonthNames[12], LocaleText(0x4F, u"Dec"));
  EXPECT_EQ(QorStrings::LongDayNames[1], LocaleText(0x30, u"Sunday"));
  EXPECT_EQ(QorStrings::ShortDayNames[2], LocaleText(0x31, u"Mon"));
  EXPECT_EQ(QorStrings::DecimalSeparator, LocaleText(0x0E, u".")[0]);
  EXPECT_FALSE(QorStrings::ShortDateFormat.empty());
  EXPECT_EQ(QorStrings::TwoDigitYearCenturyWindow, 50);
  EXPECT_THROW((void)QorStrings::LongMonthNames[13], EListError);
  EXPECT_THROW((void)QorStrings::LongDayNames[0], EListError);

  FinalizeQorStrings();
  EXPECT_TRUE(QorStrings::LongMonthNames[1].empty());
  EXPECT_TRUE(QorStrings::CurrencyString.empty());
}

}  // namespace
