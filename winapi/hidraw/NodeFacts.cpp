// winapi/hidraw/NodeFacts.cpp - a hidraw node's HID device as the device tree sees it.
#include "winapi/hidraw/NodeFacts.h"

namespace hidraw {
namespace {

// Bus types of HID_ID (the kernel's BUS_* numbers).
constexpr uint32_t kBusUsb = 0x03;
constexpr uint32_t kBusBluetooth = 0x05;
constexpr uint32_t kBusI2c = 0x18;

// Sysfs text is UTF-8 in practice; anything outside ASCII becomes '?' in these names.
std::u16string NameText(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(c < 0x80 ? char16_t(c) : u'?');
  return out;
}

std::u16string ServiceName(const ScannedNode& node) {
  switch (node.Bus) {
    case kBusUsb: return u"HidUsb";
    case kBusBluetooth: return u"HidBth";
    case kBusI2c: return u"hidi2c";
    default: return node.Driver.empty() ? u"HidUsb" : NameText(node.Driver);
  }
}

}  // namespace

winapi::devices::HidDeviceFacts NodeFacts(const ScannedNode& node) {
  winapi::devices::HidDeviceFacts facts{node.VendorID, node.ProductID, node.VersionNumber};
  facts.Description = NameText(node.HidName);
  facts.Service = ServiceName(node);
  facts.Location = NameText(node.HidPhys);
  facts.BusNumber = node.UsbBusNumber.value_or(0);
  facts.Address = node.UsbDeviceNumber.value_or(node.Number);
  if (node.UsbInterfaceNumber && node.UsbInterfaceCount > 1) facts.CompositeInterface = node.UsbInterfaceNumber;
  facts.InstanceHash = winapi::devices::InstanceHashOf(node.HidDevice);
  return facts;
}

}  // namespace hidraw
