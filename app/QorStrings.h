// app/QorStrings.h - the tester's string helpers and its process-wide copy of the locale settings.
//
// iif prints the log's Booleans. The unit also keeps, from start to end of the program, the ANSI code
// page and a copy of the locale's format settings, taken once at start by InitializeQorStrings; they
// are there for code that formats numbers, dates or currency the way the user's system does.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rtl/Exception.h"

// TrueVal when Value is true, else FalseVal: iif(Ok, u"true", u"false").
[[nodiscard]] std::u16string iif(bool Value, const std::u16string& TrueVal, const std::u16string& FalseVal);

namespace QorStrings {

// N names indexed from 1 to N, as month names (1 = January) and day names (1 = Sunday) are.
template <int N>
class TNameTable {
public:
  [[nodiscard]] std::u16string& operator[](int Index) { return FNames[Slot(Index)]; }
  [[nodiscard]] const std::u16string& operator[](int Index) const { return FNames[Slot(Index)]; }
  void Clear() {
    for (std::u16string& Name : FNames) Name.clear();
  }

private:
  static std::size_t Slot(int Index) {
    if (Index < 1 || Index > N) throw EListError::IndexOutOfBounds(Index);
    return static_cast<std::size_t>(Index - 1);
  }
  std::array<std::u16string, N> FNames;
};

// The system's ANSI code page (GetACP).
extern std::uint32_t Codepage;

// The copy of the locale's format settings.
extern std::u16string CurrencyString;
extern std::uint8_t CurrencyFormat;
extern std::uint8_t CurrencyDecimals;
extern char16_t DateSeparator;
extern char16_t TimeSeparator;
extern char16_t ListSeparator;
extern std::u16string ShortDateFormat;
extern std::u16string LongDateFormat;
extern std::u16string TimeAMString;
extern std::u16string TimePMString;
extern std::u16string ShortTimeFormat;
extern std::u16string LongTimeFormat;
extern TNameTable<12> ShortMonthNames;
extern TNameTable<12> LongMonthNames;
extern TNameTable<7> ShortDayNames;
extern TNameTable<7> LongDayNames;
extern char16_t ThousandSeparator;
extern char16_t DecimalSeparator;
extern std::uint16_t TwoDigitYearCenturyWindow;
extern std::uint8_t NegCurrFormat;

}  // namespace QorStrings

// The unit's start: records the code page and copies the format settings. Called once, first thing
// in the program.
void InitializeQorStrings();
// The unit's end: releases the strings of the copy.
void FinalizeQorStrings();
