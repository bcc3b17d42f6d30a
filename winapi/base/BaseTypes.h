// winapi/base/BaseTypes.h - the Win32 base types and error codes, for the headers the Windows build
// shares with ours.
//
// The records and entry-point types of HID.dll and SetupApi.dll (winapi/hid/HidSdi.h,
// winapi/setupapi/SetupApiTypes.h) are declared by us on every platform. They need only the base
// types: on Windows the system's <windows.h>, elsewhere our own. Within winapi/ a module includes
// this, never winapi/Windows.h, which gathers every module and is for the code above winapi/.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#endif
