// winapi/kernel32/NtStatus.cpp - the status/error-code pairs of device I/O.
#include "winapi/kernel32/NtStatus.h"

#include "winapi/base/WinError.h"

namespace winapi {
namespace {

struct StatusPair {
  DWORD status;
  DWORD error;
};

// Read in both directions, first match first. Each status and each error appears once, so a pair
// converts there and back unchanged; keep that when adding one. Every status but success has its
// top bit set, which GetOverlappedResult uses to recognize a failure.
constexpr StatusPair kPairs[] = {
    {0x00000000, ERROR_SUCCESS},
    {0x80000005, ERROR_MORE_DATA},               // STATUS_BUFFER_OVERFLOW
    {0xC0000001, ERROR_GEN_FAILURE},             // STATUS_UNSUCCESSFUL
    {0xC0000008, ERROR_INVALID_HANDLE},          // STATUS_INVALID_HANDLE
    {0xC000000D, ERROR_INVALID_PARAMETER},       // STATUS_INVALID_PARAMETER
    {0xC0000010, ERROR_INVALID_FUNCTION},        // STATUS_INVALID_DEVICE_REQUEST
    {0xC0000011, ERROR_HANDLE_EOF},              // STATUS_END_OF_FILE
    {0xC0000017, ERROR_NOT_ENOUGH_MEMORY},       // STATUS_NO_MEMORY
    {0xC0000022, ERROR_ACCESS_DENIED},           // STATUS_ACCESS_DENIED
    {0xC0000023, ERROR_INSUFFICIENT_BUFFER},     // STATUS_BUFFER_TOO_SMALL
    {0xC000009A, ERROR_NO_SYSTEM_RESOURCES},     // STATUS_INSUFFICIENT_RESOURCES
    {0xC000009D, ERROR_DEVICE_NOT_CONNECTED},    // STATUS_DEVICE_NOT_CONNECTED
    {0xC00000B5, ERROR_SEM_TIMEOUT},             // STATUS_IO_TIMEOUT
    {0xC00000BB, ERROR_NOT_SUPPORTED},           // STATUS_NOT_SUPPORTED
    {0xC00000E8, ERROR_INVALID_USER_BUFFER},     // STATUS_INVALID_USER_BUFFER
    {0xC0000120, ERROR_OPERATION_ABORTED},       // STATUS_CANCELLED
    {0xC0000185, ERROR_IO_DEVICE},               // STATUS_IO_DEVICE_ERROR
    {0xC00002B6, ERROR_DEVICE_REMOVED},          // STATUS_DEVICE_REMOVED
};

constexpr DWORD kWin32FacilityStatus = 0xC0070000;

}  // namespace

// An error without a pair is carried in the low 16 bits of a facility status: 2 becomes
// 0xC0070002, and ErrorFromStatus turns it back into 2.
DWORD StatusFromError(DWORD error) {
  for (const auto& pair : kPairs)
    if (pair.error == error) return pair.status;
  return kWin32FacilityStatus | (error & 0xFFFF);
}

DWORD ErrorFromStatus(DWORD status) {
  for (const auto& pair : kPairs)
    if (pair.status == status) return pair.error;
  // Tested after the table, on the upper half alone; the lower half is the error code itself.
  if ((status & 0xFFFF0000) == kWin32FacilityStatus) return status & 0xFFFF;
  // A status with no pair and no embedded code, kStatusPending included, becomes the general
  // failure.
  return ERROR_GEN_FAILURE;
}

}  // namespace winapi
