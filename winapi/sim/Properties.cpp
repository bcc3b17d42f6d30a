// winapi/sim/Properties.cpp - registry property values and the defaults of a simulated device node.
#include <cstring>

#include "winapi/Windows.h"
#include "winapi/devices/HidNames.h"
#include "winapi/setupapi/SetupApiTypes.h"
#include "winapi/sim/SimBus.h"

namespace sim {
namespace {

using winapi::devices::HexText;
using winapi::devices::Utf16FromAscii;

void AppendUnits(std::vector<uint8_t>& data, const std::u16string& text) {
  const size_t start = data.size();
  data.resize(start + (text.size() + 1) * sizeof(char16_t));
  std::memcpy(data.data() + start, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

}  // namespace

PropertyValue PropertyValue::Text(const std::u16string& text) {
  PropertyValue value;
  value.Type = REG_SZ;
  AppendUnits(value.Data, text);
  return value;
}

PropertyValue PropertyValue::MultiText(const std::vector<std::u16string>& texts) {
  PropertyValue value;
  value.Type = REG_MULTI_SZ;
  for (const auto& text : texts) AppendUnits(value.Data, text);
  AppendUnits(value.Data, u"");  // the empty string that ends the list
  return value;
}

PropertyValue PropertyValue::Dword(uint32_t number) {
  PropertyValue value;
  value.Type = REG_DWORD;
  value.Data.resize(sizeof(number));
  std::memcpy(value.Data.data(), &number, sizeof(number));
  return value;
}

PropertyValue PropertyValue::Binary(std::span<const uint8_t> bytes) {
  PropertyValue value;
  value.Type = REG_BINARY;
  value.Data.assign(bytes.begin(), bytes.end());
  return value;
}

PropertyValue PropertyValue::None() {
  PropertyValue value;
  value.Absent = true;
  return value;
}

PropertyMap DefaultProperties(const DeviceSpec& spec, uint16_t usagePage, uint16_t usage,
                              uint32_t nodeSerial) {
  namespace devices = winapi::devices;
  const std::u16string classGuid = devices::GuidText(devices::kHidClassGuid);
  const std::u16string serialText = std::u16string(u"000") + Utf16FromAscii(std::to_string(nodeSerial));
  return {
      {SPDRP_DEVICEDESC, PropertyValue::Text(u"HID-compliant device")},
      {SPDRP_HARDWAREID,
       PropertyValue::MultiText(devices::HidHardwareIds(spec.VendorID, spec.ProductID, spec.VersionNumber))},
      {SPDRP_COMPATIBLEIDS, PropertyValue::MultiText(devices::HidCompatibleIds(usagePage, usage))},
      {SPDRP_SERVICE, PropertyValue::Text(u"HidUsb")},
      {SPDRP_CLASS, PropertyValue::Text(u"HIDClass")},
      {SPDRP_CLASSGUID, PropertyValue::Text(classGuid)},
      {SPDRP_DRIVER, PropertyValue::Text(classGuid + u"\\" + serialText.substr(serialText.size() - 4))},
      {SPDRP_CONFIGFLAGS, PropertyValue::Dword(0)},
      {SPDRP_MFG, PropertyValue::Text(u"(Standard system devices)")},
      {SPDRP_LOCATION_INFORMATION,
       PropertyValue::Text(u"Simulated HID bus, port " + Utf16FromAscii(std::to_string(nodeSerial)))},
      {SPDRP_PHYSICAL_DEVICE_OBJECT_NAME, PropertyValue::Text(u"\\Device\\" + HexText(nodeSerial, 8))},
      {SPDRP_CAPABILITIES, PropertyValue::Dword(0xA0)},
      {SPDRP_BUSTYPEGUID, PropertyValue::Binary(devices::GuidBytes(devices::kHidBusTypeGuid))},
      {SPDRP_LEGACYBUSTYPE, PropertyValue::Dword(15)},
      {SPDRP_BUSNUMBER, PropertyValue::Dword(0)},
      {SPDRP_ENUMERATOR_NAME, PropertyValue::Text(u"HID")},
      {SPDRP_CHARACTERISTICS, PropertyValue::Dword(0x100)},
      {SPDRP_ADDRESS, PropertyValue::Dword(nodeSerial)},
      {SPDRP_REMOVAL_POLICY, PropertyValue::Dword(3)},
      {SPDRP_INSTALL_STATE, PropertyValue::Dword(0)},
  };
}

}  // namespace sim
