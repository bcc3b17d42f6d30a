// app/QorStrings.cpp - iif and the unit's globals.
#include "app/QorStrings.h"

#include "app/FormatSettings.h"
#include "winapi/Windows.h"

// Keeps one process-wide copy of the locale's format settings, beside a string-choosing helper
// that uses none of it and whose two texts are both evaluated before the call, whichever is
// returned. The globals start as zero or empty; InitializeQorStrings fills them from one settings
// snapshot and FinalizeQorStrings empties the texts again. Nothing here locks, so readers belong
// between those two calls and never alongside either.
std::u16string iif(bool Value, const std::u16string& TrueVal, const std::u16string& FalseVal) {
  return Value ? TrueVal : FalseVal;
}

namespace QorStrings {

std::uint32_t Codepage = 0;
std::u16string CurrencyString;
std::uint8_t CurrencyFormat = 0;
std::uint8_t CurrencyDecimals = 0;
char16_t DateSeparator = 0;
char16_t TimeSeparator = 0;
char16_t ListSeparator = 0;
std::u16string ShortDateFormat;
std::u16string LongDateFormat;
std::u16string TimeAMString;
std::u16string TimePMString;
std::u16string ShortTimeFormat;
std::u16string LongTimeFormat;
TNameTable<12> ShortMonthNames;
TNameTable<12> LongMonthNames;
TNameTable<7> ShortDayNames;
TNameTable<7> LongDayNames;
char16_t ThousandSeparator = 0;
char16_t DecimalSeparator = 0;
std::uint16_t TwoDigitYearCenturyWindow = 0;
std::uint8_t NegCurrFormat = 0;

}  // namespace QorStrings

void InitializeQorStrings() {
  using namespace QorStrings;
  Codepage = GetACP();
  const TFormatSettings S = LocaleFormatSettings();
  CurrencyString = S.CurrencyString;
  CurrencyFormat = S.CurrencyFormat;
  CurrencyDecimals = S.CurrencyDecimals;
  DateSeparator = S.DateSeparator;
  TimeSeparator = S.TimeSeparator;
  ListSeparator = S.ListSeparator;
  ShortDateFormat = S.ShortDateFormat;
  LongDateFormat = S.LongDateFormat;
  TimeAMString = S.TimeAMString;
  TimePMString = S.TimePMString;
  ShortTimeFormat = S.ShortTimeFormat;
  LongTimeFormat = S.LongTimeFormat;
  // The tables count from 1 and the snapshot's arrays from 0: month 12 comes from element 11. An
  // index of 0 or 13 on the table side would throw.
  for (int Month = 1; Month <= 12; ++Month) {
    ShortMonthNames[Month] = S.ShortMonthNames[static_cast<std::size_t>(Month - 1)];
    LongMonthNames[Month] = S.LongMonthNames[static_cast<std::size_t>(Month - 1)];
  }
  for (int Day = 1; Day <= 7; ++Day) {
    ShortDayNames[Day] = S.ShortDayNames[static_cast<std::size_t>(Day - 1)];
    LongDayNames[Day] = S.LongDayNames[static_cast<std::size_t>(Day - 1)];
  }
  ThousandSeparator = S.ThousandSeparator;
  DecimalSeparator = S.DecimalSeparator;
  TwoDigitYearCenturyWindow = S.TwoDigitYearCenturyWindow;
  NegCurrFormat = S.NegCurrFormat;
}

// Numbers and separator characters keep their values, so a nonzero Codepage afterwards does not
// mean the texts are still there.
void FinalizeQorStrings() {
  using namespace QorStrings;
  // The list holds addresses because a braced list of strings would hold copies, and clearing
  // those would leave the globals unchanged.
  for (std::u16string* Text : {&CurrencyString, &ShortDateFormat, &LongDateFormat, &TimeAMString, &TimePMString,
                               &ShortTimeFormat, &LongTimeFormat})
    Text->clear();
  ShortMonthNames.Clear();
  LongMonthNames.Clear();
  ShortDayNames.Clear();
  LongDayNames.Clear();
}
