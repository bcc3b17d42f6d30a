// winapi/hidraw/SysfsScan.h - what sysfs says about the hidraw nodes present.
//
// Internal to winapi/hidraw. A scan lists <sys>/class/hidraw, keeps the entries whose node
// <dev>/hidrawN exists, and reads each one's HID device (the directory the entry's "device" link
// points at) and the USB device above it, if any. Nothing is opened but sysfs files; a node that the
// user may not open is still listed. While a USB device is being configured (its interfaces probed
// one after the other, the first one's node already there) the kernel holds the device's lock, and
// reading its string attributes or bNumInterfaces waits for the whole configuration: the scan
// takes the interface count from the device's raw descriptors instead, and the strings are read
// when a handle asks for them (ReadUsbStrings). The identity comes only from what the kernel writes
// itself: the first HID_ID line of the uevent, before the texts the device gave (its name may hold line
// breaks and lines that look like keys), which must agree with the HID device directory's name
// ("0003:1209:D00A.000E"); a node without a well-formed HID_ID, or whose two disagree, is left out (its
// IDs are unknown). A report descriptor longer than the kernel's 4096-byte limit counts as unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "winapi/hidraw/Hidraw.h"

namespace hidraw {

struct ScannedNode {
  std::string Name;        // "hidraw3"
  uint32_t Number = 0;     // 3
  std::string DevNode;     // "<dev>/hidraw3"
  std::string HidDevice;   // the HID device's sysfs directory, links resolved; its name ends in a
                           // sequence number the kernel gives each device anew ("0003:04D8:FE12.0007")
  std::string Parent;      // the directory above it (the USB interface on a USB device)

  uint32_t Bus = 0;        // HID_ID's bus type (BUS_USB 3, BUS_BLUETOOTH 5, ...)
  uint16_t VendorID = 0, ProductID = 0;
  uint16_t VersionNumber = 0;  // the USB device's bcdDevice; 0 elsewhere
  std::string HidName, HidUniq, HidPhys;  // empty when absent
  std::string Driver;      // the HID driver bound to it ("hid-generic")
  std::vector<uint8_t> ReportDescriptor;  // empty when unreadable

  // The USB device's sysfs directory (USB HID devices only).
  std::string UsbDevice;
  // Where the USB device's usbfs node is (<dev>/bus/usb/BBB/DDD), when it is a USB HID device.
  std::optional<uint32_t> UsbBusNumber, UsbDeviceNumber;
  // The USB interface the HID device is on (bInterfaceNumber), and how many interfaces the USB
  // device's configuration has (bNumInterfaces; 0 when unknown).
  std::optional<uint8_t> UsbInterfaceNumber;
  uint32_t UsbInterfaceCount = 0;
};

// The present nodes, by hidraw number.
std::vector<ScannedNode> ScanHidraw(const Roots& roots);

// The USB device's strings, each when it has one.
struct UsbDeviceStrings {
  std::optional<std::string> Manufacturer, Product, Serial;
};
// Reads them from sysfs; none when the node has no USB device or another device took its place.
UsbDeviceStrings ReadUsbStrings(const ScannedNode& node);

// bNumInterfaces of configuration `configuration` in a USB device's raw descriptors (sysfs
// "descriptors": the device descriptor, then each configuration's descriptors whole); nullopt when
// they do not hold it.
std::optional<uint32_t> InterfaceCountInDescriptors(std::span<const uint8_t> descriptors,
                                                    uint8_t configuration);

// Parses one uevent line's value of HID_ID ("0003:000004D8:0000FE12"); false when malformed.
bool ParseHidId(const std::string& value, uint32_t& bus, uint16_t& vendor, uint16_t& product);

}  // namespace hidraw
