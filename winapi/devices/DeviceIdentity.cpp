// winapi/devices/DeviceIdentity.cpp - the IDs, paths and registry properties of HID device nodes.
#include "winapi/devices/DeviceIdentity.h"

#include <cstring>

#include "winapi/base/WinTypes.h"
#include "winapi/devices/DeviceProperties.h"
#include "winapi/devices/HidNames.h"

namespace winapi::devices {
namespace {

// Turns the facts a bus reports about a HID device into the strings and registry bytes of one
// collection's device node. IdentifyCollection builds the IDs and the path; CollectionProperties
// takes that result with the node serial and encodes the property map through the value helpers.
// Nothing is kept between calls, so the names depend on the arguments alone.
constexpr uint16_t kGenericDesktop = 0x01, kMouse = 0x02, kKeyboard = 0x06;

// Appends the text and one terminating zero. resize zero-fills the new bytes, so only the text
// itself is copied: u"HID" grows the buffer by 8 bytes and copies 6, and an empty text adds just
// the two zero bytes.
void AppendUnits(std::vector<BYTE>& data, std::u16string_view text) {
  const size_t start = data.size();
  data.resize(start + (text.size() + 1) * sizeof(char16_t));
  std::memcpy(data.data() + start, text.data(), text.size() * sizeof(char16_t));  // the zero is there
}

std::u16string UsagePart(uint16_t usagePage, uint16_t usage) {
  return u"UP:" + HexText(usagePage, 4) + u"_U:" + HexText(usage, 4);
}

// "&MI_01", "&COL02" (or "&Col02", as hardware IDs spell it), or nothing.
std::u16string InterfacePart(const HidDeviceFacts& facts) {
  return facts.CompositeInterface ? u"&MI_" + HexText(*facts.CompositeInterface, 2) : u"";
}
// The index counts from 0 but the name from 1: index 1 of 3 gives "&COL02". A sole collection gets
// no such part.
std::u16string CollectionPart(size_t index, size_t count, std::u16string_view word) {
  return count > 1 ? u"&" + std::u16string(word) + HexText(static_cast<uint32_t>(index + 1), 2) : u"";
}

}  // namespace

CollectionIdentity IdentifyCollection(const HidDeviceFacts& facts, size_t index, size_t count,
                                      uint16_t usagePage, uint16_t usage) {
  const std::u16string vid = u"VID_" + HexText(facts.VendorID, 4);
  const std::u16string vidPid = vid + u"&PID_" + HexText(facts.ProductID, 4);
  const std::u16string interfacePart = InterfacePart(facts);

  CollectionIdentity identity;
  // The index stays zero-based here, unlike in the collection part, so "&COL02" goes with "&0001".
  const std::u16string instance =
      u"7&" + HexText(facts.InstanceHash, 8) + u"&0&" + HexText(static_cast<uint32_t>(index), 4);
  identity.InstanceId =
      u"HID\\" + vidPid + interfacePart + CollectionPart(index, count, u"COL") + u"\\" + instance;
  identity.Path = HidInterfacePath(identity.InstanceId, u"");

  const std::u16string tail = interfacePart + CollectionPart(index, count, u"Col");
  // Runs from the most specific ID to the least. RefusedDeviceInterface drops the last entry, so
  // the ID built from the usage must stay last.
  identity.HardwareIds = {u"HID\\" + vidPid + u"&REV_" + HexText(facts.VersionNumber, 4) + tail,
                          u"HID\\" + vidPid + tail, u"HID\\" + vid + u"&" + UsagePart(usagePage, usage)};
  if (usagePage == kGenericDesktop && usage == kKeyboard)
    identity.CompatibleIds.push_back(u"HID_DEVICE_SYSTEM_KEYBOARD");
  else if (usagePage == kGenericDesktop && usage == kMouse)
    identity.CompatibleIds.push_back(u"HID_DEVICE_SYSTEM_MOUSE");
  identity.CompatibleIds.push_back(u"HID_DEVICE_" + UsagePart(usagePage, usage));
  identity.CompatibleIds.push_back(u"HID_DEVICE");
  return identity;
}

RegistryProperties CollectionProperties(const HidDeviceFacts& facts, const CollectionIdentity& identity,
                                        uint32_t nodeSerial) {
  const std::u16string classGuid = GuidText(kHidClassGuid);
  // Three zeros in front are enough to widen a one-digit serial to four characters, and the substr
  // below keeps the last four: serial 12 makes "00012" and so "0012".
  const std::u16string serialText = u"000" + Utf16FromAscii(std::to_string(nodeSerial));
  const std::vector<uint8_t> busType = GuidBytes(kHidBusTypeGuid);
  RegistryProperties properties = {
      {SPDRP_DEVICEDESC, TextValue(facts.Description.empty() ? u"HID-compliant device" : facts.Description)},
      {SPDRP_HARDWAREID, MultiTextValue(identity.HardwareIds)},
      {SPDRP_COMPATIBLEIDS, MultiTextValue(identity.CompatibleIds)},
      {SPDRP_SERVICE, TextValue(facts.Service)},
      {SPDRP_CLASS, TextValue(u"HIDClass")},
      {SPDRP_CLASSGUID, TextValue(classGuid)},
      {SPDRP_DRIVER, TextValue(classGuid + u"\\" + serialText.substr(serialText.size() - 4))},
      {SPDRP_CONFIGFLAGS, DwordValue(0)},
      {SPDRP_MFG, TextValue(u"(Standard system devices)")},
      {SPDRP_PHYSICAL_DEVICE_OBJECT_NAME, TextValue(u"\\Device\\" + HexText(nodeSerial, 8))},
      {SPDRP_CAPABILITIES, DwordValue(0xA0)},
      {SPDRP_BUSTYPEGUID, BinaryValue(busType)},
      {SPDRP_LEGACYBUSTYPE, DwordValue(15)},
      {SPDRP_BUSNUMBER, DwordValue(facts.BusNumber)},
      {SPDRP_ENUMERATOR_NAME, TextValue(u"HID")},
      {SPDRP_CHARACTERISTICS, DwordValue(0x100)},
      {SPDRP_ADDRESS, DwordValue(facts.Address)},
      {SPDRP_REMOVAL_POLICY, DwordValue(3)},
      {SPDRP_INSTALL_STATE, DwordValue(0)},
  };
  if (!facts.Location.empty()) properties[SPDRP_LOCATION_INFORMATION] = TextValue(facts.Location);
  return properties;
}

RegistryValue TextValue(std::u16string_view text) {
  RegistryValue value{REG_SZ, {}};
  AppendUnits(value.Data, text);
  return value;
}

// {"A", "B"} becomes A, 0, B, 0, 0, which is ten bytes. An empty text inside the list would read
// as its end.
RegistryValue MultiTextValue(const std::vector<std::u16string>& texts) {
  RegistryValue value{REG_MULTI_SZ, {}};
  for (const auto& text : texts) AppendUnits(value.Data, text);
  AppendUnits(value.Data, u"");  // the empty string that ends the list
  return value;
}

RegistryValue DwordValue(uint32_t number) {
  RegistryValue value{REG_DWORD, std::vector<BYTE>(sizeof(number))};
  std::memcpy(value.Data.data(), &number, sizeof(number));
  return value;
}

RegistryValue BinaryValue(std::span<const uint8_t> bytes) {
  return RegistryValue{REG_BINARY, std::vector<BYTE>(bytes.begin(), bytes.end())};
}

// The multiplication is meant to wrap modulo 2^32, which unsigned arithmetic guarantees. Reading
// the text as unsigned char matters for bytes above 0x7F: a signed char would be sign-extended and
// change the upper bits of the hash too.
uint32_t InstanceHashOf(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace winapi::devices
