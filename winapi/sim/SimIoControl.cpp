// winapi/sim/SimIoControl.cpp - DeviceIoControl on a simulated device file: the HID class codes.
#include <cstring>

#include "winapi/devices/HidIoControlCodes.h"
#include "winapi/devices/HidRequests.h"
#include "winapi/sim/SimDevice.h"

namespace sim {
namespace devices = winapi::devices;
namespace {

// The "set" codes take the report from the input buffer, or from the output buffer when the caller
// passed it there.
std::span<const BYTE> SetReportOf(std::span<const BYTE> in, std::span<BYTE> out) {
  return in.empty() ? std::span<const BYTE>(out) : in;
}

// Hands the error on unchanged and reports the count only on success, so callers can pass the
// count they expect without testing the error first.
DWORD Returned(DWORD error, DWORD count, DWORD& bytesReturned) {
  bytesReturned = error == ERROR_SUCCESS ? count : 0;
  return error;
}

// Counts the string's bytes with its terminator, but no more than the buffer holds. "abc" in a
// 64-byte buffer gives n = 3 and (3 + 1) * 2 = 8; three units filling 6 bytes with no terminator
// also compute 8, which is cut to 6.
DWORD StringLength(std::span<BYTE> out) {
  const auto* units = reinterpret_cast<const char16_t*>(out.data());
  DWORD n = 0;
  while (n < out.size() / 2 && units[n] != 0) ++n;
  return static_cast<DWORD>(std::min<size_t>((n + 1) * 2, out.size()));
}

}  // namespace

DWORD SimFile::DeviceIoControl(DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                               DWORD& bytesReturned) {
  bytesReturned = 0;
  SimDevice& device = *device_;
  // The queue codes below do not ask the device anything, so an unplugged device has to be caught
  // here for them.
  if (DWORD error = device.Connected()) return error;
  const HIDP_CAPS& caps = device.Caps();
  const auto outSize = static_cast<ULONG>(out.size());

  // The count is the length in the device's caps, not the buffer's size: with 9-byte feature
  // reports, a 64-byte buffer still reports 9.
  if (code == devices::IOCTL_HID_GET_FEATURE)
    return Returned(device.GetFeature(out.data(), outSize), caps.FeatureReportByteLength, bytesReturned);
  if (code == devices::IOCTL_HID_GET_INPUT_REPORT)
    return Returned(device.GetInputReport(out.data(), outSize), caps.InputReportByteLength, bytesReturned);
  if (code == devices::IOCTL_HID_SET_FEATURE) {
    auto report = SetReportOf(in, out);
    return device.SetFeature(report.data(), static_cast<ULONG>(report.size()));
  }
  if (code == devices::IOCTL_HID_SET_OUTPUT_REPORT) {
    auto report = SetReportOf(in, out);
    return device.SetOutputReport(report.data(), static_cast<ULONG>(report.size()));
  }
  if (code == devices::IOCTL_HID_FLUSH_QUEUE) {
    queue_.Flush();
    return ERROR_SUCCESS;
  }
  if (code == devices::IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS) {
    // A larger buffer is accepted; only its first sizeof(ULONG) bytes are written.
    if (out.size() < sizeof(ULONG)) return ERROR_INSUFFICIENT_BUFFER;
    const ULONG count = queue_.Capacity();
    // Copied as bytes because the caller's buffer need not be aligned for a ULONG.
    std::memcpy(out.data(), &count, sizeof(count));
    return Returned(ERROR_SUCCESS, sizeof(count), bytesReturned);
  }
  if (code == devices::IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS) {
    ULONG count = 0;
    // Unlike the query above, the size must match exactly: 8 bytes fail just as 3 do.
    if (in.size() != sizeof(count)) return ERROR_INVALID_PARAMETER;
    std::memcpy(&count, in.data(), sizeof(count));
    if (!devices::IsValidInputBufferCount(count)) return ERROR_INVALID_PARAMETER;
    queue_.SetCapacity(count);
    return ERROR_SUCCESS;
  }
  if (code == devices::IOCTL_GET_PHYSICAL_DESCRIPTOR)
    return device.PhysicalDescriptor(out.data(), outSize, &bytesReturned);
  if (code == devices::IOCTL_HID_GET_MANUFACTURER_STRING || code == devices::IOCTL_HID_GET_PRODUCT_STRING ||
      code == devices::IOCTL_HID_GET_SERIALNUMBER_STRING) {
    const auto kind = code == devices::IOCTL_HID_GET_MANUFACTURER_STRING ? SimDevice::StringKind::Manufacturer
                      : code == devices::IOCTL_HID_GET_PRODUCT_STRING    ? SimDevice::StringKind::Product
                                                                         : SimDevice::StringKind::SerialNumber;
    DWORD error = device.String(kind, out.data(), outSize);
    // The buffer is scanned only after success, since a failed call may not have left a string in
    // it.
    return Returned(error, error == ERROR_SUCCESS ? StringLength(out) : 0, bytesReturned);
  }
  return ERROR_INVALID_FUNCTION;
}

}  // namespace sim
