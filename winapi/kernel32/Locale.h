// winapi/kernel32/Locale.h - locale names and the default locale's formats: GetLocaleInfoW.
//
// The user and system default locale is English (United States), 0x0409. A table gives the
// localized display name, as an English system shows it, of the common locales.
#pragma once

#include "winapi/base/WinTypes.h"
#include "winapi/kernel32/LocaleFormats.h"

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SLOCALIZEDDISPLAYNAME 0x00000002
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_NOUSEROVERRIDE 0x80000000

// Writes the locale's display name ("German (Germany)") for LOCALE_SLANGUAGE, or for the default
// locale one of the formats of winapi/kernel32/LocaleFormats.h, and a terminating zero; returns the
// WCHARs written including the zero, or, when cchData is 0, the number needed. LOCALE_NOUSEROVERRIDE
// and LOCALE_USE_CP_ACP are accepted and change nothing. 0 with ERROR_INSUFFICIENT_BUFFER when
// cchData is too small, ERROR_INVALID_PARAMETER for an unknown locale or a null buffer,
// ERROR_INVALID_FLAGS for any other LCType (and for formats of other locales). LOCALE_NEUTRAL,
// LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT stand for 0x0409.
int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
