// bench/SimBench.h - the simulated bus as the benchmarks use it, and their device.
//
// The bus is active and empty for as long as a TSimBench lives; the controllers a benchmark makes
// bind the HID class and device-setup services themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winapi/loader/LoaderSwitches.h"
#include "winapi/sim/SimBus.h"

namespace bench {

// Vendor-defined collection with 64-byte input, output and feature reports and no report IDs: every
// report is 65 bytes with byte 0 = 0.
inline const std::vector<uint8_t> kVendor64 = {
    0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x40,        //   Report Count (64)
    0x09, 0x02,        //   Usage (2)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x09, 0x03,        //   Usage (3)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0x09, 0x04,        //   Usage (4)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// A vendor-defined 64-byte device with all three strings; Index makes the serial number unique.
inline sim::DeviceSpec Vendor64Device(uint32_t Index = 0) {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x04D8;
  Spec.ProductID = 0xFE12;
  Spec.VersionNumber = 0x0100;
  Spec.Manufacturer = u"Marvik Labs";
  Spec.Product = u"Test Board";
  const std::string Serial = "SN-" + std::to_string(Index);
  Spec.SerialNumber.assign(Serial.begin(), Serial.end());
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = kVendor64;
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
