// winapi/kernel32/PosixErrors.h - the system error code for a host errno value.
//
// Internal to winapi/. Providers that call the host (open, read, ioctl on a hidraw node) report the
// failure with the error code the system would give for the same condition.
#pragma once

#include <string>
#include <string_view>

#include "winapi/base/WinTypes.h"

namespace winapi {

// ERROR_GEN_FAILURE for an errno value without a closer match.
DWORD ErrorFromErrno(int error);

// The host's text for an errno value with its symbolic name: "Broken pipe (EPIPE)".
std::string ErrnoText(int error);

// Notes "call: ErrnoText(errnoValue)" as the cause of `error` (LastError.h) and returns `error`:
// return NoteErrnoCause(ErrorFromErrno(e), "HIDIOCGFEATURE(9)", e);
DWORD NoteErrnoCause(DWORD error, std::string_view call, int errnoValue);

}  // namespace winapi
