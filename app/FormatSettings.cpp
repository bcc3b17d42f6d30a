// app/FormatSettings.cpp - reading the format settings from the system's locale.
#include "app/FormatSettings.h"

#include <cstddef>

#include "winapi/Windows.h"

namespace {

// Locale information types, by their documented numbers.
constexpr LCTYPE LocaleSList = 0x0C;
constexpr LCTYPE LocaleSDecimal = 0x0E;
constexpr LCTYPE LocaleSThousand = 0x0F;
constexpr LCTYPE LocaleSCurrency = 0x14;
constexpr LCTYPE LocaleICurrDigits = 0x19;
constexpr LCTYPE LocaleICurrency = 0x1B;
constexpr LCTYPE LocaleINegCurr = 0x1C;
constexpr LCTYPE LocaleSDate = 0x1D;
constexpr LCTYPE LocaleSTime = 0x1E;
constexpr LCTYPE LocaleSShortDate = 0x1F;
constexpr LCTYPE LocaleSLongDate = 0x20;
constexpr LCTYPE LocaleS1159 = 0x28;
constexpr LCTYPE LocaleS2359 = 0x29;
constexpr LCTYPE LocaleSDayName1 = 0x2A;          // Monday; Sunday is 7
constexpr LCTYPE LocaleSAbbrevDayName1 = 0x31;
constexpr LCTYPE LocaleSMonthName1 = 0x38;
constexpr LCTYPE LocaleSAbbrevMonthName1 = 0x44;
constexpr LCTYPE LocaleSShortTime = 0x79;
constexpr LCTYPE LocaleSTimeFormat = 0x1003;
constexpr LCID LocaleUserDefault = 0x0400;

// The setting's text, or Default when the system has none.
std::u16string LocaleString(LCTYPE Type, const std::u16string& Default) {
  char16_t Buffer[256];
  // The length counts the closing zero: "M/d/yyyy" gives 9, of which 8 are kept. A failed call,
  // also for a text too long for the buffer, gives 0 and an empty setting gives 1; both end in
  // Default.
  const int Length = GetLocaleInfoW(LocaleUserDefault, Type, winapi::WBuf(Buffer), 256);
  if (Length <= 1) return Default;
  return std::u16string(Buffer, static_cast<std::size_t>(Length - 1));
}

// Keeps only the first UTF-16 unit of the setting: a separator of ". " becomes '.'.
char16_t LocaleChar(LCTYPE Type, char16_t Default) {
  const std::u16string Text = LocaleString(Type, std::u16string(1, Default));
  return Text.empty() ? Default : Text.front();
}

// The empty fallback text marks a setting that the system does not give. A character other than a
// digit also leads to Default, so a number is taken whole or not at all.
std::uint8_t LocaleNumber(LCTYPE Type, std::uint8_t Default) {
  const std::u16string Text = LocaleString(Type, {});
  if (Text.empty()) return Default;
  unsigned Value = 0;
  for (char16_t C : Text) {
    // Checked before the next digit is added, which keeps Value at 259 or less: "255" runs through
    // 2, 25 and 255 and passes, "256" is caught by the last check, and "1000" stops here at its
    // fourth digit, with Value at 100.
    if (C < u'0' || C > u'9' || Value > 25) return Default;
    Value = Value * 10 + static_cast<unsigned>(C - u'0');
  }
  return Value > 255 ? Default : static_cast<std::uint8_t>(Value);
}

}  // namespace

TFormatSettings LocaleFormatSettings() {
  // S starts with the defaults of its type, and each call below passes the field's present value
  // as the fallback, so a setting that is not given leaves its field unchanged.
  // TwoDigitYearCenturyWindow is not read from the locale.
  TFormatSettings S;
  S.CurrencyString = LocaleString(LocaleSCurrency, S.CurrencyString);
  S.CurrencyFormat = LocaleNumber(LocaleICurrency, S.CurrencyFormat);
  S.NegCurrFormat = LocaleNumber(LocaleINegCurr, S.NegCurrFormat);
  S.CurrencyDecimals = LocaleNumber(LocaleICurrDigits, S.CurrencyDecimals);
  S.ThousandSeparator = LocaleChar(LocaleSThousand, S.ThousandSeparator);
  S.DecimalSeparator = LocaleChar(LocaleSDecimal, S.DecimalSeparator);
  S.DateSeparator = LocaleChar(LocaleSDate, S.DateSeparator);
  S.TimeSeparator = LocaleChar(LocaleSTime, S.TimeSeparator);
  S.ListSeparator = LocaleChar(LocaleSList, S.ListSeparator);
  S.ShortDateFormat = LocaleString(LocaleSShortDate, S.ShortDateFormat);
  S.LongDateFormat = LocaleString(LocaleSLongDate, S.LongDateFormat);
  S.TimeAMString = LocaleString(LocaleS1159, S.TimeAMString);
  S.TimePMString = LocaleString(LocaleS2359, S.TimePMString);
  S.ShortTimeFormat = LocaleString(LocaleSShortTime, S.ShortTimeFormat);
  S.LongTimeFormat = LocaleString(LocaleSTimeFormat, S.LongTimeFormat);
  // The twelve types of each list follow one another, so the month's index is added to January's:
  // December's long name is 0x38 + 11 = 0x43.
  for (LCTYPE Month = 0; Month < 12; ++Month) {
    S.ShortMonthNames[Month] = LocaleString(LocaleSAbbrevMonthName1 + Month, S.ShortMonthNames[Month]);
    S.LongMonthNames[Month] = LocaleString(LocaleSMonthName1 + Month, S.LongMonthNames[Month]);
  }
  // Day 0 is Sunday, which the system numbers last.
  for (LCTYPE Day = 0; Day < 7; ++Day) {
    // Sunday, day 0, becomes 6 and reads 0x2A + 6 = 0x30; Monday, day 1, becomes 0 and reads 0x2A.
    const LCTYPE SystemDay = (Day + 6) % 7;
    S.ShortDayNames[Day] = LocaleString(LocaleSAbbrevDayName1 + SystemDay, S.ShortDayNames[Day]);
    S.LongDayNames[Day] = LocaleString(LocaleSDayName1 + SystemDay, S.LongDayNames[Day]);
  }
  return S;
}
