// bench/SimBench.h - the simulated bus as the benchmarks use it, and their device.
//
// The bus is active and empty for as long as a TSimBench lives; the controllers a benchmark makes
// bind the HID class and device-setup services themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winapi/loader/LoaderSwitches.h"
#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SampleDevices.h"
#include "winapi/sim/SimBus.h"

namespace bench {

// A vendor-defined 64-byte device with all three strings; Index makes the serial number unique.
inline sim::DeviceSpec Vendor64Device(uint32_t Index = 0) {
  sim::DeviceSpec Spec = sim::WatchedDeviceSpec();
  const std::string Serial = "SN-" + std::to_string(Index);
  Spec.SerialNumber.assign(Serial.begin(), Serial.end());
  return Spec;
}

class TSimBench {
public:
  TSimBench() {
    winapi::ResetLoader();
    Bus().Reset();
    Bus().Activate();
  }
  ~TSimBench() {
    Bus().Reset();
    Bus().Deactivate();
    winapi::ResetLoader();
  }
  TSimBench(const TSimBench&) = delete;
  TSimBench& operator=(const TSimBench&) = delete;

  static sim::Bus& Bus() { return sim::Bus::Instance(); }
};

}  // namespace bench
