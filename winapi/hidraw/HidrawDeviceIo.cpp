// winapi/hidraw/HidrawDeviceIo.cpp - the hidraw ioctls, writes and strings of one handle.
#include "winapi/hidraw/HidrawDeviceIo.h"

#include <linux/hidraw.h>
#include <linux/ioctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "winapi/hidraw/HidrawNode.h"
#include "winapi/hidraw/UsbStrings.h"
#include "winapi/kernel32/CodePages.h"
#include "winapi/kernel32/PosixErrors.h"

namespace hidraw {
namespace devices = winapi::devices;
namespace {

std::u16string Utf16FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      reinterpret_cast<LPWSTR>(out.data()), units);
  return out;
}

// The first non-empty text of the candidates, as UTF-16; empty when none has one.
std::u16string FirstText(std::initializer_list<std::optional<std::string>> candidates) {
  for (const auto& candidate : candidates)
    if (candidate && !candidate->empty()) return Utf16FromUtf8(*candidate);
  return {};
}

std::optional<std::string> Text(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

// The hidraw report ioctls carry the buffer's length in the request code's size field, which has
// _IOC_SIZEBITS (14) bits: a longer report would wrap to a short one (16384 bytes reads as 0), so it
// is refused before the ioctl is made.
constexpr size_t kLongestIoctlReport = _IOC_SIZEMASK;

bool FitsIoctl(size_t length) { return length <= kLongestIoctlReport; }

// The error of a failed hidraw call, its cause noted for the last error: "HIDIOCGFEATURE(9): ...".
DWORD Failed(const char* call, size_t length, int error) {
  return winapi::NoteErrnoCause(ErrorFromHidrawErrno(error), std::string(call) + "(" + std::to_string(length) + ")",
                                error);
}

}  // namespace

HidrawDeviceIo::HidrawDeviceIo(std::shared_ptr<HidrawNode> node, std::shared_ptr<OpenedNode> opened)
    : node_(std::move(node)), opened_(std::move(opened)) {}

DWORD HidrawDeviceIo::InputAvailable() { return node_->InputFailure(); }

DWORD HidrawDeviceIo::Fd(int& fd) const {
  int error = 0;
  fd = opened_->Wait(error);
  if (fd >= 0) return ERROR_SUCCESS;
  // The node vanished before the open reached it: the device is gone.
  return error == ENOENT ? DWORD{ERROR_DEVICE_NOT_CONNECTED} : ErrorFromHidrawErrno(error);
}

DWORD HidrawDeviceIo::Identity(devices::HidIdentity& identity) {
  const ScannedNode& scanned = node_->Node();
  identity = {scanned.VendorID, scanned.ProductID, scanned.VersionNumber};
  return ERROR_SUCCESS;
}

DWORD HidrawDeviceIo::GetReport(devices::HidReportType type, std::span<uint8_t> report, size_t& answered) {
  // The kernel takes the report ID in byte 0 and answers with the report, ID byte first.
  if (!FitsIoctl(report.size())) return ERROR_INVALID_USER_BUFFER;
  int fd = -1;
  if (DWORD error = Fd(fd)) return error;
  int got = -1;
  const bool feature = type == devices::HidReportType::Feature;
  if (feature) {
    got = ioctl(fd, HIDIOCGFEATURE(report.size()), report.data());
  } else {
#ifdef HIDIOCGINPUT
    got = ioctl(fd, HIDIOCGINPUT(report.size()), report.data());
#else
    return ERROR_NOT_SUPPORTED;
#endif
  }
  if (got < 0) return Failed(feature ? "HIDIOCGFEATURE" : "HIDIOCGINPUT", report.size(), errno);
  // The kernel returns the length of the device's answer, which may be shorter than the buffer.
  answered = std::min(static_cast<size_t>(got), report.size());
  std::fill(report.begin() + static_cast<std::ptrdiff_t>(answered), report.end(), uint8_t{0});
  return ERROR_SUCCESS;
}

DWORD HidrawDeviceIo::SetReport(devices::HidReportType type, std::span<const uint8_t> report) {
  // One whole report, ID byte first (0 for a device without report IDs), as hidraw takes it.
  if (!FitsIoctl(report.size())) return ERROR_INVALID_USER_BUFFER;
  int fd = -1;
  if (DWORD error = Fd(fd)) return error;
  auto* data = const_cast<uint8_t*>(report.data());  // the set ioctls only read the buffer
  int result = -1;
  const bool feature = type == devices::HidReportType::Feature;
  if (feature) {
    result = ioctl(fd, HIDIOCSFEATURE(report.size()), data);
  } else {
#ifdef HIDIOCSOUTPUT
    result = ioctl(fd, HIDIOCSOUTPUT(report.size()), data);
#else
    return ERROR_NOT_SUPPORTED;
#endif
  }
  return result < 0 ? Failed(feature ? "HIDIOCSFEATURE" : "HIDIOCSOUTPUT", report.size(), errno)
                    : DWORD{ERROR_SUCCESS};
}

DWORD HidrawDeviceIo::WriteReport(std::span<const uint8_t> report) {
  // hidraw takes the report ID byte first, the 0 of a device without IDs too.
  int fd = -1;
  if (DWORD error = Fd(fd)) return error;
  if (write(fd, report.data(), report.size()) < 0) return Failed("write", report.size(), errno);
  return ERROR_SUCCESS;
}

DWORD HidrawDeviceIo::GetString(devices::HidStringKind kind, uint32_t index, std::u16string& text) {
  // The strings do not come through the descriptor, but a handle whose open failed answers nothing.
  int fd = -1;
  if (DWORD error = Fd(fd)) return error;
  const ScannedNode& scanned = node_->Node();
  switch (kind) {
    case devices::HidStringKind::Manufacturer:
      text = FirstText({node_->UsbStrings().Manufacturer});
      break;
    case devices::HidStringKind::Product:
      text = FirstText({node_->UsbStrings().Product, Text(scanned.HidName)});
      break;
    case devices::HidStringKind::SerialNumber:
      text = FirstText({node_->UsbStrings().Serial, Text(scanned.HidUniq)});
      break;
    case devices::HidStringKind::Indexed: {
      const auto& languages = node_->LanguageIds();
      if (index == 0) {
        text.assign(languages.begin(), languages.end());
        break;
      }
      if (languages.empty()) break;
      if (auto found = ReadUsbStringDescriptor(node_->DevRoot(), scanned, static_cast<uint8_t>(index),
                                               languages.front()))
        text = *found;
      break;
    }
  }
  return text.empty() ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
}

}  // namespace hidraw
