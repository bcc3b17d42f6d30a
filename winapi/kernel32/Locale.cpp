// winapi/kernel32/Locale.cpp - the display names of the common locales.
#include "winapi/kernel32/Locale.h"

#include <algorithm>
#include <string_view>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/LocaleFormats.h"

namespace {

// Stands in for the neutral, user and system default ids, and is the one locale whose formats
// GetLocaleInfoW can answer.
constexpr LCID kDefaultLocale = 0x0409;

struct LocaleName {
  LCID id;
  std::u16string_view name;
};

// Sorted by locale id. Names as an English system of today shows them.
constexpr LocaleName kLocales[] = {
    {0x007F, u"Invariant Language (Invariant Country)"},
    {0x0401, u"Arabic (Saudi Arabia)"},
    {0x0402, u"Bulgarian (Bulgaria)"},
    {0x0403, u"Catalan (Catalan)"},
    {0x0404, u"Chinese (Traditional, Taiwan)"},
    {0x0405, u"Czech (Czechia)"},
    {0x0406, u"Danish (Denmark)"},
    {0x0407, u"German (Germany)"},
    {0x0408, u"Greek (Greece)"},
    {0x0409, u"English (United States)"},
    {0x040A, u"Spanish (Spain, Traditional Sort)"},
    {0x040B, u"Finnish (Finland)"},
    {0x040C, u"French (France)"},
    {0x040D, u"Hebrew (Israel)"},
    {0x040E, u"Hungarian (Hungary)"},
    {0x040F, u"Icelandic (Iceland)"},
    {0x0410, u"Italian (Italy)"},
    {0x0411, u"Japanese (Japan)"},
    {0x0412, u"Korean (Korea)"},
    {0x0413, u"Dutch (Netherlands)"},
    {0x0414, u"Norwegian Bokm\u00E5l (Norway)"},
    {0x0415, u"Polish (Poland)"},
    {0x0416, u"Portuguese (Brazil)"},
    {0x0418, u"Romanian (Romania)"},
    {0x0419, u"Russian (Russia)"},
    {0x041A, u"Croatian (Croatia)"},
    {0x041B, u"Slovak (Slovakia)"},
    {0x041D, u"Swedish (Sweden)"},
    {0x041E, u"Thai (Thailand)"},
    {0x041F, u"Turkish (T\u00FCrkiye)"},
    {0x0421, u"Indonesian (Indonesia)"},
    {0x0422, u"Ukrainian (Ukraine)"},
    {0x0424, u"Slovenian (Slovenia)"},
    {0x0425, u"Estonian (Estonia)"},
    {0x0426, u"Latvian (Latvia)"},
    {0x0427, u"Lithuanian (Lithuania)"},
    {0x0429, u"Persian (Iran)"},
    {0x042A, u"Vietnamese (Vietnam)"},
    {0x042D, u"Basque (Basque)"},
    {0x0439, u"Hindi (India)"},
    {0x043E, u"Malay (Malaysia)"},
    {0x0804, u"Chinese (Simplified, China)"},
    {0x0807, u"German (Switzerland)"},
    {0x0809, u"English (United Kingdom)"},
    {0x080A, u"Spanish (Mexico)"},
    {0x080C, u"French (Belgium)"},
    {0x0810, u"Italian (Switzerland)"},
    {0x0813, u"Dutch (Belgium)"},
    {0x0814, u"Norwegian Nynorsk (Norway)"},
    {0x0816, u"Portuguese (Portugal)"},
    {0x0C04, u"Chinese (Traditional, Hong Kong SAR)"},
    {0x0C07, u"German (Austria)"},
    {0x0C09, u"English (Australia)"},
    {0x0C0A, u"Spanish (Spain, International Sort)"},
    {0x0C0C, u"French (Canada)"},
    {0x1004, u"Chinese (Simplified, Singapore)"},
    {0x1009, u"English (Canada)"},
    {0x100C, u"French (Switzerland)"},
    {0x1409, u"English (New Zealand)"},
    {0x1809, u"English (Ireland)"},
};

// Compares each id with the one before it; `>=` rejects equal ids as well as descending ones.
// FindLocale's binary search depends on this order, so a new locale must be inserted at its
// numeric place or the build stops.
constexpr bool IsSorted() {
  for (size_t i = 1; i < std::size(kLocales); ++i)
    if (kLocales[i - 1].id >= kLocales[i].id) return false;
  return true;
}
static_assert(IsSorted(), "the locale table must be sorted by id, without duplicates");

// Maps the three placeholder ids to a real table id before the lookup, since none of them has an
// entry of its own. Any other id passes through unchanged, known or not.
LCID ResolveDefault(LCID locale) {
  switch (locale) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
      return kDefaultLocale;
    default:
      return locale;
  }
}

// The search gives the first entry whose id is not below `locale`, which need not be a match:
// 0x0417 lands on 0x0418 and yields null. The result points into the static table and is never
// owned by the caller.
const LocaleName* FindLocale(LCID locale) {
  auto it = std::lower_bound(std::begin(kLocales), std::end(kLocales), locale,
                             [](const LocaleName& l, LCID id) { return l.id < id; });
  // The end test must come first, because an id above the last entry, such as 0x2000, leaves
  // nothing to dereference.
  return it != std::end(kLocales) && it->id == locale ? it : nullptr;
}

// Lets a failing path set the last error and return the function's failure value, 0, in one
// statement.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  // A null buffer is accepted only with cchData 0, the call that asks for the size.
  if (cchData < 0 || (cchData > 0 && !lpLCData)) return Fail(ERROR_INVALID_PARAMETER);
  // The modifier bits are removed so that the type compares equal to the plain constants here and
  // in the format table.
  const LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  const LCID locale = ResolveDefault(Locale);
  const LocaleName* entry = FindLocale(locale);
  // The locale is checked before the type, so an unknown locale gives ERROR_INVALID_PARAMETER
  // whatever type was asked for.
  if (!entry) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view value;
  if (type == LOCALE_SLANGUAGE) {
    value = entry->name;
  } else {
    // Formats are known for the default locale only.
    const auto format = locale == kDefaultLocale ? winapi::EnglishUsFormat(type) : std::nullopt;
    // Reached both for a type the format table lacks and for any format of a locale other than the
    // default.
    if (!format) return Fail(ERROR_INVALID_FLAGS);
    value = *format;
  }
  // One more than the text, for the terminating zero: "German (Germany)" has 16 characters and
  // needs 17.
  int needed = static_cast<int>(value.size()) + 1;
  if (cchData == 0) return needed;
  // Nothing is written when the text does not fit; a shortened value is never returned.
  if (cchData < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(value.begin(), value.end(), lpLCData);
  // The view's size leaves out the terminator, so it is added by hand. The check above guarantees
  // room for it.
  lpLCData[value.size()] = 0;
  return needed;
}
