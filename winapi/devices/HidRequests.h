// winapi/devices/HidRequests.h - the buffer rules of the HidD services, shared by the device providers.
//
// Internal to winapi/. Each function checks a caller's buffer as the HID class driver does and copies
// the device's answer into it. They return ERROR_SUCCESS or the error code the service reports (the
// provider turns that into FALSE and the last error, or a DeviceIoControl result).
//
// Rules:
//   - Report buffers (HidD_GetFeature, HidD_GetInputReport, HidD_SetFeature, HidD_SetOutputReport):
//     byte 0 is the report ID. Length 0 -> ERROR_INVALID_USER_BUFFER; a null buffer ->
//     ERROR_NOACCESS; a collection without reports of that type -> ERROR_INVALID_FUNCTION; a length
//     below the collection's byte length for the type -> ERROR_INVALID_PARAMETER. A longer buffer is
//     accepted; one whole report moves (its byte length), the rest of the buffer is left alone.
//   - Strings (manufacturer, product, serial number, indexed): copied as UTF-16. A string that fits
//     with its terminating zero gets one; a longer one is cut to the buffer's whole UTF-16 units
//     without a terminator, and the call still succeeds (the class driver copies what fits). Length 0
//     -> ERROR_INVALID_USER_BUFFER, null buffer -> ERROR_NOACCESS.
//   - String index 0 gives the language IDs, 16-bit words, the same way (a zero word after them when
//     it fits).
//   - Physical descriptor: shorter buffer than the descriptor -> ERROR_INSUFFICIENT_BUFFER (also with
//     length 0); the descriptor is copied to the buffer's start.
//   - Input buffers per handle: 32 at open, 2 to 512 accepted (ERROR_INVALID_PARAMETER otherwise).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

inline constexpr ULONG kDefaultInputBuffers = 32;
inline constexpr ULONG kMinInputBuffers = 2;
inline constexpr ULONG kMaxInputBuffers = 512;

inline bool IsValidInputBufferCount(ULONG count) {
  return count >= kMinInputBuffers && count <= kMaxInputBuffers;
}

// The check of a report buffer against the collection's byte length for its report type.
DWORD CheckReportBuffer(const void* buffer, ULONG length, uint16_t reportByteLength);

DWORD CopyHidString(std::u16string_view text, void* buffer, ULONG length);
DWORD CopyPhysicalDescriptor(std::span<const uint8_t> descriptor, void* buffer, ULONG length);

}  // namespace winapi::devices
