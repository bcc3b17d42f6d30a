// winapi/sim/SampleDevices.h - the simulated devices that the demo scene, the benchmarks and the tests
// plug in, in one place.
//
// Each returns a spec to plug as it is or to adjust (a product string, a serial number, faults).
#pragma once

#include <cstdint>

#include "winapi/sim/SimBus.h"

namespace sim {

// The tester's watched device: vendor 0x04D8 (1240), product 0xFE12 (65042), release 1.00,
// "Marvik Labs" "Test Board" "SN-0001" in US English, a vendor-defined collection without report IDs
// with an input report of InputBytes data bytes (VendorDescriptor).
DeviceSpec WatchedDeviceSpec(uint8_t InputBytes = 64);

// A mouse (MouseDescriptor) with the given IDs and product string, and no other string.
DeviceSpec MouseSpec(uint16_t VendorID, uint16_t ProductID, const std::u16string& Product);

}  // namespace sim
