// winapi/kernel32/CodePages.h - the ANSI code page and conversions between code pages and UTF-16.
//
// The ANSI code page is Windows-1252, as on a Western European system. Conversions know CP_ACP,
// CP_THREAD_ACP and 1252 (the full Windows-1252 table; its five unassigned bytes 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D map to the C1 controls U+0081, U+008D, U+008F, U+0090 and U+009D, as the system maps
// them) and CP_UTF8. Other code pages fail with ERROR_INVALID_PARAMETER.
#pragma once

#include "winapi/base/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The ANSI code page: 1252.
UINT WINAPI GetACP();

// Converts cbMultiByte bytes (-1: up to and including the terminating zero) to UTF-16. Returns the
// number of WCHARs written, or needed when cchWideChar is 0. 0 with ERROR_INSUFFICIENT_BUFFER when the
// buffer is too small, ERROR_NO_UNICODE_TRANSLATION for malformed UTF-8 with MB_ERR_INVALID_CHARS
// (without it each malformed sequence becomes U+FFFD), ERROR_INVALID_FLAGS for flags the code page
// does not take, ERROR_INVALID_PARAMETER for bad pointers, a length of 0 or an unknown code page.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// Converts cchWideChar WCHARs (-1: up to and including the terminating zero) to the code page.
// Returns the bytes written, or needed when cbMultiByte is 0. For 1252, a character the code page
// lacks becomes the default character (lpDefaultChar's first byte, else '?') and sets
// *lpUsedDefaultChar. For UTF-8, lpDefaultChar and lpUsedDefaultChar must be null; an unpaired
// surrogate becomes U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS.
// Errors as for MultiByteToWideChar.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);
