// winapi/kernel32/NtStatus.h - the status values an OVERLAPPED record carries, and their error codes.
//
// Internal to winapi/. As on the system, OVERLAPPED.Internal holds a status value rather than an error
// code: STATUS_PENDING while the request runs, then the completion status, which GetOverlappedResult
// turns back into an error code. Codes without a status of their own travel as the system's
// "Win32 facility" statuses (0xC007xxxx), which map back to the same code.
#pragma once

#include "winapi/base/WinTypes.h"

namespace winapi {

inline constexpr DWORD kStatusSuccess = 0x00000000;
inline constexpr DWORD kStatusPending = 0x00000103;

DWORD StatusFromError(DWORD error);
DWORD ErrorFromStatus(DWORD status);

}  // namespace winapi
