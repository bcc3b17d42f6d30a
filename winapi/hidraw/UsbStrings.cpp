// winapi/hidraw/UsbStrings.cpp - GET_DESCRIPTOR(STRING) on a USB device's usbfs node.
#include "winapi/hidraw/UsbStrings.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace hidraw {
namespace {

// Fetches string descriptors by opening a USB device's usbfs node and sending it one control
// request, with a fresh open and close for each string. The scanned node's bus and device numbers
// give the path, and a failure at any step yields nullopt rather than an error code. The language
// list is the same request for index 0, with a fallback that needs no access to the device.
constexpr uint8_t kDeviceToHost = 0x80, kGetDescriptor = 6, kStringDescriptor = 3;
constexpr uint16_t kUsEnglish = 0x0409;

// Numbers are padded to three digits, as usbfs names its nodes: bus 1, device 14 gives
// "/bus/usb/001/014".
std::string UsbfsPath(const std::string& devRoot, uint32_t bus, uint32_t device) {
  char name[32];
  std::snprintf(name, sizeof name, "/bus/usb/%03u/%03u", bus, device);
  return devRoot + name;
}

bool HasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::optional<std::u16string> ReadUsbStringDescriptor(const std::string& devRoot, const ScannedNode& node,
                                                      uint8_t index, uint16_t language) {
  if (!node.UsbBusNumber || !node.UsbDeviceNumber) return std::nullopt;
  const std::string path = UsbfsPath(devRoot, *node.UsbBusNumber, *node.UsbDeviceNumber);
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  uint8_t descriptor[255] = {};
  usbdevfs_ctrltransfer transfer{};
  transfer.bRequestType = kDeviceToHost;
  transfer.bRequest = kGetDescriptor;
  // Type in the high byte, index in the low one: string 2 gives 0x0302.
  transfer.wValue = static_cast<uint16_t>(kStringDescriptor << 8 | index);
  transfer.wIndex = language;
  transfer.wLength = sizeof descriptor;
  transfer.timeout = 1000;  // ms
  transfer.data = descriptor;
  const int got = ioctl(fd, USBDEVFS_CONTROL, &transfer);
  close(fd);
  // bLength, bDescriptorType, then UTF-16LE units; anything else is not a string descriptor.
  if (got < 2 || descriptor[1] != kStringDescriptor) return std::nullopt;
  // The smaller of bLength and the bytes received bounds the loop. With 10 for both, four units
  // result; an odd last byte is dropped, and a length of 2 or less gives an empty string, not
  // nullopt.
  const size_t length = std::min<size_t>(descriptor[0], static_cast<size_t>(got));
  std::u16string text;
  for (size_t at = 2; at + 1 < length; at += 2)
    text.push_back(static_cast<char16_t>(descriptor[at] | descriptor[at + 1] << 8));
  return text;
}

std::vector<uint16_t> NodeLanguageIds(const std::string& devRoot, const ScannedNode& node,
                                      const UsbDeviceStrings& strings) {
  // An empty list counts as a failed read and falls through to the guess below.
  if (auto list = ReadUsbStringDescriptor(devRoot, node, 0, 0); list && !list->empty())
    return std::vector<uint16_t>(list->begin(), list->end());
  const bool hasStrings = HasText(strings.Manufacturer) || HasText(strings.Product) ||
                          HasText(strings.Serial) || !node.HidName.empty() || !node.HidUniq.empty();
  if (!hasStrings) return {};
  return {kUsEnglish};
}

}  // namespace hidraw
