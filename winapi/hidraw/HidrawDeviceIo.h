// winapi/hidraw/HidrawDeviceIo.h - one handle's way to a hidraw node: its own descriptor of
// /dev/hidrawN for the hidraw ioctls and writes, the node's scan for identity and strings.
//
// Internal to winapi/hidraw. Reports: HIDIOCGFEATURE/HIDIOCSFEATURE, HIDIOCGINPUT/HIDIOCSOUTPUT
// (ERROR_NOT_SUPPORTED where the kernel lacks them), write() for WriteFile; a report longer than
// these ioctls' 14-bit length field carries (16383 bytes) fails with ERROR_INVALID_USER_BUFFER
// before the kernel is asked, as its length would wrap; what the descriptor's
// access does not allow fails as the kernel refuses it. Identity: HIDIOCGRAWINFO, else sysfs.
// Strings: the USB device's, else the HID name (product) and unique ID (serial); indexed strings
// through the USB device's usbfs node where it can be asked; index 0 the language list
// (UsbStrings.h). A string the device lacks: ERROR_GEN_FAILURE.
#pragma once

#include <memory>

#include "winapi/devices/HidDeviceIo.h"

namespace hidraw {

class HidrawNode;

// An open descriptor of a device node, closed when the last owner lets go.
class NodeFd {
public:
  explicit NodeFd(int fd) : fd_(fd) {}
  ~NodeFd();
  NodeFd(const NodeFd&) = delete;
  NodeFd& operator=(const NodeFd&) = delete;
  int get() const { return fd_; }

private:
  const int fd_;
};

class HidrawDeviceIo : public winapi::devices::HidDeviceIo {
public:
  HidrawDeviceIo(std::shared_ptr<HidrawNode> node, std::shared_ptr<NodeFd> fd);

  DWORD Identity(winapi::devices::HidIdentity& identity) override;
  DWORD GetReport(winapi::devices::HidReportType type, std::span<uint8_t> report) override;
  DWORD SetReport(winapi::devices::HidReportType type, std::span<const uint8_t> report) override;
  DWORD WriteReport(std::span<const uint8_t> report) override;
  DWORD GetString(winapi::devices::HidStringKind kind, uint32_t index, std::u16string& text) override;

private:
  int Fd() const { return fd_->get(); }

  const std::shared_ptr<HidrawNode> node_;
  const std::shared_ptr<NodeFd> fd_;
};

}  // namespace hidraw
