// winapi/kernel32/LocaleFormats.cpp - English (United States) formats, as a current system gives them.
#include "winapi/kernel32/LocaleFormats.h"

#include <algorithm>
#include <iterator>

namespace {

// One format type and its text. Numeric settings are text too, such as "2" for LOCALE_ICURRDIGITS,
// because callers receive a string in either case. The views refer to string literals, so they
// stay valid for the whole run.
struct FormatEntry {
  LCTYPE type;
  std::u16string_view value;
};

// Sorted by type.
constexpr FormatEntry kEnglishUs[] = {
    {LOCALE_SLIST, u","},
    {LOCALE_SDECIMAL, u"."},
    {LOCALE_STHOUSAND, u","},
    {LOCALE_SCURRENCY, u"$"},
    {LOCALE_ICURRDIGITS, u"2"},
    {LOCALE_ICURRENCY, u"0"},
    {LOCALE_INEGCURR, u"0"},
    {LOCALE_SDATE, u"/"},
    {LOCALE_STIME, u":"},
    {LOCALE_SSHORTDATE, u"M/d/yyyy"},
    {LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy"},
    {LOCALE_S1159, u"AM"},
    {LOCALE_S2359, u"PM"},
    {LOCALE_SDAYNAME1 + 0, u"Monday"},
    {LOCALE_SDAYNAME1 + 1, u"Tuesday"},
    {LOCALE_SDAYNAME1 + 2, u"Wednesday"},
    {LOCALE_SDAYNAME1 + 3, u"Thursday"},
    {LOCALE_SDAYNAME1 + 4, u"Friday"},
    {LOCALE_SDAYNAME1 + 5, u"Saturday"},
    {LOCALE_SDAYNAME1 + 6, u"Sunday"},
    {LOCALE_SABBREVDAYNAME1 + 0, u"Mon"},
    {LOCALE_SABBREVDAYNAME1 + 1, u"Tue"},
    {LOCALE_SABBREVDAYNAME1 + 2, u"Wed"},
    {LOCALE_SABBREVDAYNAME1 + 3, u"Thu"},
    {LOCALE_SABBREVDAYNAME1 + 4, u"Fri"},
    {LOCALE_SABBREVDAYNAME1 + 5, u"Sat"},
    {LOCALE_SABBREVDAYNAME1 + 6, u"Sun"},
    {LOCALE_SMONTHNAME1 + 0, u"January"},
    {LOCALE_SMONTHNAME1 + 1, u"February"},
    {LOCALE_SMONTHNAME1 + 2, u"March"},
    {LOCALE_SMONTHNAME1 + 3, u"April"},
    {LOCALE_SMONTHNAME1 + 4, u"May"},
    {LOCALE_SMONTHNAME1 + 5, u"June"},
    {LOCALE_SMONTHNAME1 + 6, u"July"},
    {LOCALE_SMONTHNAME1 + 7, u"August"},
    {LOCALE_SMONTHNAME1 + 8, u"September"},
    {LOCALE_SMONTHNAME1 + 9, u"October"},
    {LOCALE_SMONTHNAME1 + 10, u"November"},
    {LOCALE_SMONTHNAME1 + 11, u"December"},
    {LOCALE_SABBREVMONTHNAME1 + 0, u"Jan"},
    {LOCALE_SABBREVMONTHNAME1 + 1, u"Feb"},
    {LOCALE_SABBREVMONTHNAME1 + 2, u"Mar"},
    {LOCALE_SABBREVMONTHNAME1 + 3, u"Apr"},
    {LOCALE_SABBREVMONTHNAME1 + 4, u"May"},
    {LOCALE_SABBREVMONTHNAME1 + 5, u"Jun"},
    {LOCALE_SABBREVMONTHNAME1 + 6, u"Jul"},
    {LOCALE_SABBREVMONTHNAME1 + 7, u"Aug"},
    {LOCALE_SABBREVMONTHNAME1 + 8, u"Sep"},
    {LOCALE_SABBREVMONTHNAME1 + 9, u"Oct"},
    {LOCALE_SABBREVMONTHNAME1 + 10, u"Nov"},
    {LOCALE_SABBREVMONTHNAME1 + 11, u"Dec"},
    {LOCALE_SSHORTTIME, u"h:mm tt"},
    {LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
    {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
};

// The lookup below is a binary search and would miss entries in a table out of order. A new entry
// goes where its numeric value falls: LOCALE_SSHORTTIME, 0x79, follows the last abbreviated month,
// 0x4F, and precedes LOCALE_STIMEFORMAT, 0x1003.
static_assert(std::is_sorted(std::begin(kEnglishUs), std::end(kEnglishUs),
                             [](const FormatEntry& a, const FormatEntry& b) { return a.type < b.type; }));

}  // namespace

// Expects the type with its modifier flags already removed, as GetLocaleInfoW does; a leftover
// flag bit would make the value match no entry. For example 0x2C is LOCALE_SDAYNAME1 + 2 and gives
// "Wednesday".
std::optional<std::u16string_view> winapi::EnglishUsFormat(LCTYPE LCType) {
  auto it = std::lower_bound(std::begin(kEnglishUs), std::end(kEnglishUs), LCType,
                             [](const FormatEntry& e, LCTYPE type) { return e.type < type; });
  // The search stops at the first type not below the one asked for, so equality must be tested:
  // 0x0D stops at LOCALE_SDECIMAL, 0x0E, and gives nullopt. A type above the last entry stops at
  // the end, which must not be dereferenced.
  if (it == std::end(kEnglishUs) || it->type != LCType) return std::nullopt;
  return it->value;
}
