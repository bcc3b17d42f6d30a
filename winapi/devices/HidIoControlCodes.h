// winapi/devices/HidIoControlCodes.h - the device-control codes of the HID class driver.
//
// Internal to winapi/. Every HidD service is one of these controls sent to the open file, and a
// program may send them itself with DeviceIoControl. Each is CTL_CODE(FILE_DEVICE_KEYBOARD, function,
// method, FILE_ANY_ACCESS), as the HID class documentation defines them; the method tells where the
// buffers go (buffered: the record in and out; in/out direct: the report in the output buffer, which
// the "set" codes read and the "get" codes fill).
#pragma once

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

constexpr DWORD HidControlCode(DWORD function, DWORD method) {
  constexpr DWORD kFileDeviceKeyboard = 0x0000000B;
  return (kFileDeviceKeyboard << 16) | (function << 2) | method;
}

inline constexpr DWORD kMethodBuffered = 0, kMethodInDirect = 1, kMethodOutDirect = 2,
                       kMethodNeither = 3;

// Buffered: the records below in and out.
inline constexpr DWORD IOCTL_HID_GET_DRIVER_CONFIG = HidControlCode(100, kMethodBuffered);
inline constexpr DWORD IOCTL_HID_SET_DRIVER_CONFIG = HidControlCode(101, kMethodBuffered);
inline constexpr DWORD IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS = HidControlCode(104, kMethodBuffered);
inline constexpr DWORD IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS = HidControlCode(105, kMethodBuffered);
inline constexpr DWORD IOCTL_HID_GET_COLLECTION_INFORMATION = HidControlCode(106, kMethodBuffered);
// Neither: the collection's preparsed data into the output buffer; the queue emptied.
inline constexpr DWORD IOCTL_HID_GET_COLLECTION_DESCRIPTOR = HidControlCode(100, kMethodNeither);
inline constexpr DWORD IOCTL_HID_FLUSH_QUEUE = HidControlCode(101, kMethodNeither);
// Reports and strings.
inline constexpr DWORD IOCTL_HID_SET_FEATURE = HidControlCode(100, kMethodInDirect);
inline constexpr DWORD IOCTL_HID_SET_OUTPUT_REPORT = HidControlCode(101, kMethodInDirect);
inline constexpr DWORD IOCTL_HID_GET_FEATURE = HidControlCode(100, kMethodOutDirect);
inline constexpr DWORD IOCTL_GET_PHYSICAL_DESCRIPTOR = HidControlCode(102, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_INPUT_REPORT = HidControlCode(104, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_MANUFACTURER_STRING = HidControlCode(110, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_PRODUCT_STRING = HidControlCode(111, kMethodOutDirect);
inline constexpr DWORD IOCTL_HID_GET_SERIALNUMBER_STRING = HidControlCode(112, kMethodOutDirect);
// The string index (a ULONG) in the input buffer, the string in the output buffer.
inline constexpr DWORD IOCTL_HID_GET_INDEXED_STRING = HidControlCode(120, kMethodOutDirect);

static_assert(IOCTL_HID_GET_FEATURE == 0x000B0192);
static_assert(IOCTL_HID_SET_FEATURE == 0x000B0191);
static_assert(IOCTL_HID_GET_COLLECTION_INFORMATION == 0x000B01A8);

// IOCTL_HID_GET_COLLECTION_INFORMATION's answer: the size of the collection's preparsed data and the
// device's identity.
struct HID_COLLECTION_INFORMATION {
  ULONG DescriptorSize;
  BOOLEAN Polled;
  UCHAR Reserved1[1];
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};
static_assert(sizeof(HID_COLLECTION_INFORMATION) == 12);

// IOCTL_HID_GET_DRIVER_CONFIG's answer and IOCTL_HID_SET_DRIVER_CONFIG's input: the handle's cookie,
// the record's size and the handle's ring size in reports. HidD_GetConfiguration and
// HidD_SetConfiguration pass their HIDD_CONFIGURATION through as this record.
struct HID_DRIVER_CONFIG {
  PVOID Cookie;
  ULONG Size;
  ULONG RingBufferSize;
};

}  // namespace winapi::devices
