// winapi/devices/HidIoControlCodes.h - the device-control codes of the HID class driver.
//
// Internal to winapi/. The HidD services are device controls on the system; a program may also send
// these codes itself with DeviceIoControl. Each is CTL_CODE(FILE_DEVICE_KEYBOARD, function, method,
// FILE_ANY_ACCESS), as the HID class documentation defines them.
#pragma once

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

constexpr DWORD HidControlCode(DWORD function, DWORD method) {
  constexpr DWORD kFileDeviceKeyboard = 0x0000000B;
  return (kFileDeviceKeyboard << 16) | (function << 2) | method;
}

inline constexpr DWORD kMethodBuffered = 0, kMethodInDirect = 1, kMethodOutDirect = 2,
                       kMethodNeither = 3;

inline constexpr DWORD IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS = HidControlCode(104, kMethodBuffered);
inline constexpr DWORD IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS = HidControlCode(105, kMethodBuffered);
inline constexpr DWORD IOCTL_HID_FLUSH_QUEUE = HidControlCode(101, kMethodNeither);
inline constexpr DWORD IOCTL_HID_SET_FEATURE = HidControlCode(100, kMethodInDirect);
inline constexpr DWORD IOCTL_HID_SET_OUTPUT_REPORT = HidControlCode(101, kMethodInDirect);
inline constexpr DWORD IOCTL_HID_GET_FEATURE = HidControlCode(100, kMethodOutDirect);
inline constexpr DWORD IOCTL_GET_PHYSICAL_DESCRIPTOR = HidControlCode(102, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_INPUT_REPORT = HidControlCode(104, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_MANUFACTURER_STRING = HidControlCode(110, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_PRODUCT_STRING = HidControlCode(111, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_SERIALNUMBER_STRING = HidControlCode(112, kMethodOutDirect);

static_assert(IOCTL_HID_GET_FEATURE == 0x000B0192);
static_assert(IOCTL_HID_SET_FEATURE == 0x000B0191);

}  // namespace winapi::devices
