// tests/hid/SimFixture.h - a controller on the simulated HID bus, with devices taken in as a scan does.
//
// Every HID test starts from an empty, active bus, both service bindings held and a fresh controller,
// and ends with the controller freed before the bindings are given back, as the controller's own
// lifetime orders them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hid/HidControllerClass.h"
#include "platform/Hid.h"
#include "platform/SetupApi.h"
#include "tests/hid/HidTestAccess.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/sim/SimBus.h"

namespace hid_test {

using Access = THidControllerTestAccess;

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

// Mouse: an application collection holding a physical one (two link-collection nodes); input =
// three buttons and five bits of padding, X and Y (-127..127): 4 bytes with the report-ID byte 0.
inline const std::vector<uint8_t> kMouse = {
    0x05, 0x01,  // Usage Page (Generic Desktop)
    0x09, 0x02,  // Usage (Mouse)
    0xA1, 0x01,  // Collection (Application)
    0x09, 0x01,  //   Usage (Pointer)
    0xA1, 0x00,  //   Collection (Physical)
    0x05, 0x09,  //     Usage Page (Button)
    0x19, 0x01,  //     Usage Minimum (1)
    0x29, 0x03,  //     Usage Maximum (3)
    0x15, 0x00,  //     Logical Minimum (0)
    0x25, 0x01,  //     Logical Maximum (1)
    0x95, 0x03,  //     Report Count (3)
    0x75, 0x01,  //     Report Size (1)
    0x81, 0x02,  //     Input (Data, Variable, Absolute)
    0x95, 0x01,  //     Report Count (1)
    0x75, 0x05,  //     Report Size (5)
    0x81, 0x01,  //     Input (Constant)
    0x05, 0x01,  //     Usage Page (Generic Desktop)
    0x09, 0x30,  //     Usage (X)
    0x09, 0x31,  //     Usage (Y)
    0x15, 0x81,  //     Logical Minimum (-127)
    0x25, 0x7F,  //     Logical Maximum (127)
    0x75, 0x08,  //     Report Size (8)
    0x95, 0x02,  //     Report Count (2)
    0x81, 0x06,  //     Input (Data, Variable, Relative)
    0xC0,        //   End Collection
    0xC0,        // End Collection
};

// The tester's watched device: vendor 0x04D8, product 0xFE12, with all three strings and US English.
inline sim::DeviceSpec WatchedDevice() {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x04D8;
  Spec.ProductID = 0xFE12;
  Spec.VersionNumber = 0x0100;
  Spec.Manufacturer = u"Marvik Labs";
  Spec.Product = u"Test Board";
  Spec.SerialNumber = u"SN-0001";
  Spec.LanguageIDs = {0x0409};
  Spec.IndexedStrings = {{4, u"Fourth string"}};
  Spec.ReportDescriptor = kVendor64;
  return Spec;
}

inline sim::DeviceSpec MouseDevice() {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x046D;
  Spec.ProductID = 0xC077;
  Spec.Product = u"Mouse";
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = kMouse;
  return Spec;
}

class HidSimTest : public testing::Test {
protected:
  void SetUp() override {
    winapi::ResetLoader();
    winapi::SetOsVersion(SystemVersion());
    Bus().Reset();
    Bus().Activate();
    ASSERT_TRUE(LoadSetupApi());
    ASSERT_TRUE(LoadHid());
    Ctl = std::make_unique<THidDeviceController>(nullptr);
  }

  void TearDown() override {
    Ctl.reset();
    UnloadHid();
    UnloadSetupApi();
    Bus().Reset();
    Bus().Deactivate();
    winapi::ResetLoader();
  }

  // The system the bindings are made on; the default is the loader's.
  virtual winapi::OsVersion SystemVersion() const { return {}; }

  static sim::Bus& Bus() { return sim::Bus::Instance(); }

  // The information record of the plugged interface Id, built as a scan builds it.
  std::unique_ptr<THidPnPInfo> RecordOf(sim::DeviceId Id) const {
    const std::u16string Path = Bus().DevicePath(Id);
    for (std::unique_ptr<THidPnPInfo>& Info : Access::PresentInterfaces(*Ctl))
      if (Info->DevicePath() == Path) return std::move(Info);
    ADD_FAILURE() << "no record for device " << Id;
    return nullptr;
  }

  // Plugs the device in and takes it into the controller's list, checked in.
  THidDevice* PlugIn(const sim::DeviceSpec& Spec) { return TakeIn(Bus().Plug(Spec)); }

  THidDevice* TakeIn(sim::DeviceId Id) {
    std::unique_ptr<THidPnPInfo> Info = RecordOf(Id);
    return Info ? Access::TakeIn(*Ctl, Info) : nullptr;
  }

  // Plugs the device in, takes it in and checks it out.
  THidDevice* PlugInCheckedOut(const sim::DeviceSpec& Spec) {
    THidDevice* Device = PlugIn(Spec);
    if (Device && !Device->CheckOut()) ADD_FAILURE() << "check-out refused";
    return Device;
  }

  const std::vector<THidDevice*>& List() const { return Access::List(*Ctl); }

  std::unique_ptr<THidDeviceController> Ctl;
};

// Replaces one slot of the HID binding for the length of a test, so that a test can see what the
// device passes to a service and what it makes of its answers.
template <class Slot>
class ScopedSlot {
public:
  ScopedSlot(Slot& Target, Slot Replacement) : FTarget(Target), FSaved(Target) { Target = Replacement; }
  ~ScopedSlot() { FTarget = FSaved; }
  ScopedSlot(const ScopedSlot&) = delete;
  ScopedSlot& operator=(const ScopedSlot&) = delete;
  Slot Saved() const { return FSaved; }

private:
  Slot& FTarget;
  Slot FSaved;
};

}  // namespace hid_test
