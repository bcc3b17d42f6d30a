// winapi/kernel32/PosixErrors.h - the system error code for a host errno value.
//
// Internal to winapi/. Providers that call the host (open, read, ioctl on a hidraw node) report the
// failure with the error code the system would give for the same condition.
#pragma once

#include "winapi/base/WinTypes.h"

namespace winapi {

// ERROR_GEN_FAILURE for an errno value without a closer match.
DWORD ErrorFromErrno(int error);

}  // namespace winapi
