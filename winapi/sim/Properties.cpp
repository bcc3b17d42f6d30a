// winapi/sim/Properties.cpp - registry property values and the defaults of a simulated device node.
#include "hidparse/HidParse.h"
#include "winapi/devices/DeviceIdentity.h"
#include "winapi/devices/HidNames.h"
#include "winapi/sim/SimBus.h"

namespace sim {
namespace {

using winapi::devices::Utf16FromAscii;

// Converts registry values of the winapi::devices layer into the simulator's own PropertyValue,
// and builds the property set a simulated node has by default. The factories leave the encoding to
// that layer and only move the result across, while DefaultProperties derives its map from the
// spec, the identity of the collection and the node's serial.
PropertyValue From(winapi::devices::RegistryValue value) { return PropertyValue{value.Type, std::move(value.Data)}; }

}  // namespace

PropertyValue PropertyValue::Text(const std::u16string& text) { return From(winapi::devices::TextValue(text)); }

PropertyValue PropertyValue::MultiText(const std::vector<std::u16string>& texts) {
  return From(winapi::devices::MultiTextValue(texts));
}

PropertyValue PropertyValue::Dword(uint32_t number) { return From(winapi::devices::DwordValue(number)); }

PropertyValue PropertyValue::Binary(std::span<const uint8_t> bytes) {
  return From(winapi::devices::BinaryValue(bytes));
}

// In a spec's Properties this removes the default of the same code, whereas leaving the code out
// keeps the default.
PropertyValue PropertyValue::None() {
  PropertyValue value;
  value.Absent = true;
  return value;
}

PropertyMap DefaultProperties(const DeviceSpec& spec, uint16_t usagePage, uint16_t usage,
                              uint32_t nodeSerial) {
  namespace devices = winapi::devices;
  devices::HidDeviceFacts facts{spec.VendorID, spec.ProductID, spec.VersionNumber};
  facts.Location = u"Simulated HID bus, port " + Utf16FromAscii(std::to_string(nodeSerial));
  // The serial doubles as port number and address: serial 3 gives "port 3" and address 3.
  facts.Address = nodeSerial;
  facts.CompositeInterface = spec.InterfaceNumber;
  const auto parsed = hidparse::ParseReportDescriptor(spec.ReportDescriptor);
  // A descriptor that does not parse counts as one collection, so an identity can still be formed.
  // Bus::Impl::Plug refuses such a spec before it gets here.
  const size_t count = parsed.Ok() ? parsed.Collections.size() : 1;
  const devices::CollectionIdentity identity =
      devices::IdentifyCollection(facts, spec.Collection, count, usagePage, usage);
  PropertyMap properties;
  for (auto& [code, value] : devices::CollectionProperties(facts, identity, nodeSerial))
    properties.emplace(code, PropertyValue{value.Type, std::move(value.Data)});
  return properties;
}

}  // namespace sim
