// winapi/base/Layout.cpp - compile-time checks of the record layouts the callers rely on.
#include "winapi/base/WinTypes.h"

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(HANDLE) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
static_assert(sizeof(void*) != 4 || sizeof(OVERLAPPED) == 20);
