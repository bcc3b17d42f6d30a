// winapi/hidraw/HidrawDeviceIo.h - one handle's way to a hidraw node: its own descriptor of
// /dev/hidrawN for the hidraw ioctls and writes, the node's scan for identity and strings.
//
// Internal to winapi/hidraw. The descriptor's open may still be under way on the provider's opener
// thread (NodeOpener.h) when the handle is made: every request waits for it and fails with its error
// if it failed (the node gone: ERROR_DEVICE_NOT_CONNECTED; else as the kernel's errno maps, EACCES
// -> ERROR_ACCESS_DENIED). Reports: HIDIOCGFEATURE/HIDIOCSFEATURE, HIDIOCGINPUT/HIDIOCSOUTPUT
// (ERROR_NOT_SUPPORTED where the kernel lacks them), write() for WriteFile; a report longer than
// these ioctls' 14-bit length field carries (16383 bytes) fails with ERROR_INVALID_USER_BUFFER
// before the kernel is asked, as its length would wrap; what the descriptor's
// access does not allow fails as the kernel refuses it. Identity: the HID device's HID_ID and the USB
// device's bcdDevice from sysfs, the same vendor and product HIDIOCGRAWINFO gives, answered without
// the descriptor as the system's class driver answers from what it learnt at enumeration (that
// ioctl would wait for every hidraw open under way in the system). Strings: the USB device's (read from sysfs
// when first asked), else the HID name (product) and unique ID (serial); indexed strings through the USB
// device's usbfs node where it can be asked; index 0 the language list (UsbStrings.h). A string the device
// lacks: ERROR_GEN_FAILURE.
#pragma once

#include <memory>

#include "winapi/devices/HidDeviceIo.h"
#include "winapi/hidraw/NodeOpener.h"

namespace hidraw {

class HidrawNode;

class HidrawDeviceIo : public winapi::devices::HidDeviceIo {
public:
  HidrawDeviceIo(std::shared_ptr<HidrawNode> node, std::shared_ptr<OpenedNode> opened);

  DWORD Identity(winapi::devices::HidIdentity& identity) override;
  DWORD GetReport(winapi::devices::HidReportType type, std::span<uint8_t> report, size_t& answered) override;
  DWORD SetReport(winapi::devices::HidReportType type, std::span<const uint8_t> report) override;
  DWORD WriteReport(std::span<const uint8_t> report) override;
  DWORD GetString(winapi::devices::HidStringKind kind, uint32_t index, std::u16string& text) override;
  // The input pump's failure, when it cannot read the node (HidrawNode::InputFailure).
  DWORD InputAvailable() override;

private:
  // Waits for the handle's open: ERROR_SUCCESS with `fd`, or the error it failed with.
  DWORD Fd(int& fd) const;

  const std::shared_ptr<HidrawNode> node_;
  const std::shared_ptr<OpenedNode> opened_;
};

}  // namespace hidraw
