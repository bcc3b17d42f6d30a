// winapi/sim/SampleDevices.cpp - the sample devices.
#include "winapi/sim/SampleDevices.h"

#include "winapi/sim/SampleDescriptors.h"

namespace sim {

// Fills in specs for two sample devices, with everything not set here left at DeviceSpec's
// defaults; nothing exists on the bus until a spec is plugged.
DeviceSpec WatchedDeviceSpec(uint8_t InputBytes) {
  DeviceSpec Spec;
  Spec.VendorID = 0x04D8;
  Spec.ProductID = 0xFE12;
  Spec.VersionNumber = 0x0100;
  Spec.Manufacturer = u"Marvik Labs";
  Spec.Product = u"Test Board";
  Spec.SerialNumber = u"SN-0001";
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = VendorDescriptor(InputBytes);
  return Spec;
}

DeviceSpec MouseSpec(uint16_t VendorID, uint16_t ProductID, const std::u16string& Product) {
  DeviceSpec Spec;
  Spec.VendorID = VendorID;
  Spec.ProductID = ProductID;
  Spec.Product = Product;
  Spec.LanguageIDs = {0x0409};
  // Copies the shared static descriptor, so a caller may alter its spec freely.
  Spec.ReportDescriptor = MouseDescriptor();
  return Spec;
}

}  // namespace sim
