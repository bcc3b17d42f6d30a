// winapi/kernel32/LocaleFormats.h - the number, currency, date and time formats of English (United
// States), the user and system default locale, as GetLocaleInfoW answers them.
#pragma once

#include <optional>
#include <string_view>

#include "winapi/base/WinTypes.h"

#define LOCALE_SLIST 0x0000000C
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SCURRENCY 0x00000014
#define LOCALE_ICURRDIGITS 0x00000019
#define LOCALE_ICURRENCY 0x0000001B
#define LOCALE_INEGCURR 0x0000001C
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SDAYNAME1 0x0000002A        // Monday; LOCALE_SDAYNAME7 (0x30) is Sunday
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SMONTHNAME1 0x00000038      // to LOCALE_SMONTHNAME12, 0x43
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SSHORTTIME 0x00000079
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004

namespace winapi {

// The value of LCType (without modifier flags) for English (United States); nullopt for a type this
// table does not hold.
std::optional<std::u16string_view> EnglishUsFormat(LCTYPE LCType);

}  // namespace winapi
