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
#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SampleDevices.h"
#include "winapi/sim/SimBus.h"

namespace hid_test {

using Access = THidControllerTestAccess;

// Vendor-defined collection with 64-byte input, output and feature reports and no report IDs: every
// report is 65 bytes with byte 0 = 0.
inline const std::vector<uint8_t> kVendor64 = sim::VendorDescriptor(64);

// Mouse: two link-collection nodes; input = 4 bytes with the report-ID byte 0.
inline const std::vector<uint8_t>& kMouse = sim::MouseDescriptor();

// The tester's watched device: vendor 0x04D8, product 0xFE12, with all three strings and US English.
inline sim::DeviceSpec WatchedDevice() {
  sim::DeviceSpec Spec = sim::WatchedDeviceSpec();
  Spec.IndexedStrings = {{4, u"Fourth string"}};
  return Spec;
}

inline sim::DeviceSpec MouseDevice() { return sim::MouseSpec(0x046D, 0xC077, u"Mouse"); }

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
