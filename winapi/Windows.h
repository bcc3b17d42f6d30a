// winapi/Windows.h - the one header that gives the rest of the tree the Win32 names it calls.
//
// On Windows it is the system's <windows.h>. Elsewhere it is our own Win32 subset: the same names,
// records, constants and error codes, implemented by winapi/ on top of POSIX, libudev and the
// simulated bus. Code above winapi/ includes only this header for the Win32 API.
#pragma once

#ifdef _WIN32
#include <windows.h>
// The device-change wParams (DBT_DEVNODES_CHANGED) are not part of <windows.h>.
#include <dbt.h>
#else
#include "winapi/user32/Dbt.h"
#include "winapi/base/WinTypes.h"
#include "winapi/base/WinError.h"
#include "winapi/kernel32/Kernel32.h"
#include "winapi/user32/User32.h"
#include "winapi/loader/Loader.h"
#include "winapi/version/Version.h"
#endif

#include "winapi/WideString.h"
