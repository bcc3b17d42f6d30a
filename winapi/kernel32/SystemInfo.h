// winapi/kernel32/SystemInfo.h - where the system lives: GetSystemDirectoryW.
#pragma once

#include "winapi/base/WinTypes.h"

// Writes the system directory, "C:\windows\system32", and a zero. Returns its length without the
// zero; when uSize (in WCHARs) is too small, writes nothing and returns the size needed with the zero.
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
