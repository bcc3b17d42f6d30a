// winapi/hidraw/NodeProperties.cpp - a hidraw node's instance ID and registry properties.
#include "winapi/hidraw/NodeProperties.h"

#include <cstring>

#include "winapi/Windows.h"
#include "winapi/devices/HidNames.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace hidraw {
namespace {

namespace devices = winapi::devices;
using devices::HexText;
using devices::RegistryValue;
using devices::Utf16FromAscii;

// Bus types of HID_ID (the kernel's BUS_* numbers).
constexpr uint32_t kBusUsb = 0x03;
constexpr uint32_t kBusBluetooth = 0x05;
constexpr uint32_t kBusI2c = 0x18;

// Adds the text as UTF-16 units in the host's byte order, terminator included: c_str() supplies
// the closing zero, hence size() + 1 units. u"AB" adds 6 bytes and an empty text adds 2. Existing
// data stays in front, which lets MultiText chain calls.
void AppendUnits(std::vector<BYTE>& data, const std::u16string& text) {
  const size_t start = data.size();
  data.resize(start + (text.size() + 1) * sizeof(char16_t));
  std::memcpy(data.data() + start, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

RegistryValue Text(const std::u16string& text) {
  RegistryValue value{REG_SZ, {}};
  AppendUnits(value.Data, text);
  return value;
}

// Each text keeps its own terminator, so {"AB", "C"} gives 6 + 4 + 2 = 12 bytes. An empty text
// among them would read as the end of the list and hide those after it.
RegistryValue MultiText(const std::vector<std::u16string>& texts) {
  RegistryValue value{REG_MULTI_SZ, {}};
  for (const auto& text : texts) AppendUnits(value.Data, text);
  AppendUnits(value.Data, u"");  // the empty string that ends the list
  return value;
}

// Copies the four bytes in host order: on a little-endian machine 0xA0 is stored as A0 00 00 00.
RegistryValue Dword(uint32_t number) {
  RegistryValue value{REG_DWORD, std::vector<BYTE>(sizeof(number))};
  std::memcpy(value.Data.data(), &number, sizeof(number));
  return value;
}

RegistryValue Binary(const std::vector<uint8_t>& bytes) { return RegistryValue{REG_BINARY, bytes}; }

// FNV-1a: a short, stable stand-in for the system's instance hash.
uint32_t Hash(const std::string& text) {
  uint32_t hash = 2166136261u;
  // The product wraps modulo 2^32, and unsigned char keeps bytes from 0x80 up from being
  // sign-extended into the upper bits. Instance IDs are built from this value, so any change here
  // renames every node.
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// Sysfs text is UTF-8 in practice; anything outside ASCII becomes '?' in these names.
std::u16string NameText(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(c < 0x80 ? char16_t(c) : u'?');
  return out;
}

// The bus decides first; the bound driver's name counts only on other buses, and HidUsb is the
// fallback when no driver is known.
std::u16string ServiceName(const ScannedNode& node) {
  switch (node.Bus) {
    case kBusUsb: return u"HidUsb";
    case kBusBluetooth: return u"HidBth";
    case kBusI2c: return u"hidi2c";
    default: return node.Driver.empty() ? u"HidUsb" : NameText(node.Driver);
  }
}

}  // namespace

std::u16string NodeInstanceId(const ScannedNode& node) {
  // Built from the scan's values alone, without the node serial, so scanning an unchanged node
  // again gives the same ID.
  const std::u16string instance =
      u"7&" + HexText(Hash(node.HidDevice), 8) + u"&0&" + HexText(node.Number, 4);
  return devices::HidInstanceId(node.VendorID, node.ProductID, instance);
}

winapi::devices::RegistryProperties NodeProperties(const ScannedNode& node, uint16_t usagePage,
                                                   uint16_t usage, uint32_t nodeSerial) {
  const std::u16string classGuid = devices::GuidText(devices::kHidClassGuid);
  // The three zeros guarantee at least four characters, so the substr below cannot underflow: 7
  // gives "0007", 12 gives "00012" and then "0012". Serial 12345 keeps only "2345", so this number
  // repeats every 10000 serials.
  const std::u16string serialText = u"000" + Utf16FromAscii(std::to_string(nodeSerial));
  devices::RegistryProperties properties = {
      {SPDRP_DEVICEDESC, Text(node.HidName.empty() ? u"HID-compliant device" : NameText(node.HidName))},
      {SPDRP_HARDWAREID,
       MultiText(devices::HidHardwareIds(node.VendorID, node.ProductID, node.VersionNumber))},
      {SPDRP_COMPATIBLEIDS, MultiText(devices::HidCompatibleIds(usagePage, usage))},
      {SPDRP_SERVICE, Text(ServiceName(node))},
      {SPDRP_CLASS, Text(u"HIDClass")},
      {SPDRP_CLASSGUID, Text(classGuid)},
      {SPDRP_DRIVER, Text(classGuid + u"\\" + serialText.substr(serialText.size() - 4))},
      {SPDRP_CONFIGFLAGS, Dword(0)},
      {SPDRP_MFG, Text(u"(Standard system devices)")},
      {SPDRP_PHYSICAL_DEVICE_OBJECT_NAME, Text(u"\\Device\\" + HexText(nodeSerial, 8))},
      {SPDRP_CAPABILITIES, Dword(0xA0)},  // silent install, surprise removal OK
      {SPDRP_BUSTYPEGUID, Binary(devices::GuidBytes(devices::kHidBusTypeGuid))},
      {SPDRP_LEGACYBUSTYPE, Dword(15)},  // PNP bus
      {SPDRP_BUSNUMBER, Dword(0)},
      {SPDRP_ENUMERATOR_NAME, Text(u"HID")},
      {SPDRP_CHARACTERISTICS, Dword(0x100)},  // secure open
      {SPDRP_ADDRESS, Dword(node.Number)},
      {SPDRP_REMOVAL_POLICY, Dword(3)},  // surprise removal expected
      {SPDRP_INSTALL_STATE, Dword(0)},
  };
  // Added only when there is a text, so that a missing location shows as an absent property and
  // not as an empty string.
  if (!node.HidPhys.empty()) properties[SPDRP_LOCATION_INFORMATION] = Text(NameText(node.HidPhys));
  return properties;
}

}  // namespace hidraw
