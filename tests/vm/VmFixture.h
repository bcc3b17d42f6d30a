// tests/vm/VmFixture.h - the controller on the machine's real HID stack, with uhid devices that the
// test plays itself.
//
// These suites run as root inside the throw-away VM of tools/vm (ctest label vm), where /dev/uhid
// exists and hid-generic binds every uhid device, so each device gets a real hidraw node. The fixture
// activates the hidraw provider, as the tester does without --simulate, and runs the controller's
// window messages and the read threads' synchronized calls while a test waits for something.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"
#include "uhid/UhidDevice.h"
#include "winapi/hidraw/Hidraw.h"
#include "winapi/sim/SampleDescriptors.h"

namespace uhid {
// Reports in failure messages: their kind, number and bytes.
inline void PrintTo(const Report& Report, std::ostream* Out) {
  static constexpr const char* Kinds[] = {"feature", "output", "input"};
  *Out << Kinds[static_cast<int>(Report.Type)] << " report " << int(Report.Number) << ":";
  static constexpr char Digits[] = "0123456789ABCDEF";
  for (uint8_t Byte : Report.Data) *Out << ' ' << Digits[Byte >> 4] << Digits[Byte & 15];
}
}  // namespace uhid

namespace vm_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Report IDs 1 (input, 8 data bytes), 2 (feature, 16 data bytes) and 3 (output, 8 data bytes) in one
// vendor-defined collection: every report is its ID byte and the data.
inline const std::vector<uint8_t> kNumberedReports = {
    0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x85, 0x01,        //   Report ID (1)
    0x95, 0x08,        //   Report Count (8)
    0x09, 0x02,        //   Usage (2)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x85, 0x02,        //   Report ID (2)
    0x95, 0x10,        //   Report Count (16)
    0x09, 0x03,        //   Usage (3)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0x85, 0x03,        //   Report ID (3)
    0x95, 0x08,        //   Report Count (8)
    0x09, 0x04,        //   Usage (4)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// Two top-level collections, as a keyboard with media keys has: a keyboard (report ID 1: modifiers
// and six keys) and a consumer control (report ID 2: one 16-bit usage).
inline const std::vector<uint8_t> kTwoCollections = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x05, 0x07,        //   Usage Page (Keyboard)
    0x19, 0xE0,        //   Usage Minimum (0xE0)
    0x29, 0xE7,        //   Usage Maximum (0xE7)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x19, 0x00,        //   Usage Minimum (0)
    0x29, 0x65,        //   Usage Maximum (0x65)
    0x25, 0x65,        //   Logical Maximum (0x65)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x06,        //   Report Count (6)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x02,        //   Report ID (2)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x03,  //   Usage Maximum (0x3FF)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x03,  //   Logical Maximum (0x3FF)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
};

// The tester's watched device: 04D8:FE12, a vendor collection with 64-byte reports and no IDs.
inline uhid::DeviceSpec WatchedSpec() {
  uhid::DeviceSpec Spec;
  Spec.VendorID = 0x04D8;
  Spec.ProductID = 0xFE12;
  Spec.Version = 0x0100;
  Spec.Name = "Test Board";
  Spec.Phys = "usb-0000:00:14.0-3/input0";
  Spec.Uniq = "SN-0001";
  Spec.ReportDescriptor = sim::VendorDescriptor(64);
  return Spec;
}

inline uhid::DeviceSpec NumberedSpec() {
  uhid::DeviceSpec Spec;
  Spec.Bus = 0x05;  // Bluetooth
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x0A01;
  Spec.Name = "Numbered Reports";
  Spec.Phys = "00:1a:7d:da:71:13";
  Spec.Uniq = "a4:c1:38:00:00:01";
  Spec.ReportDescriptor = kNumberedReports;
  return Spec;
}

inline uhid::DeviceSpec TwoCollectionsSpec() {
  uhid::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x0B02;
  Spec.Name = "Keyboard With Media Keys";
  Spec.Phys = "usb-0000:00:14.0-4/input0";
  Spec.Uniq = "KB-42";
  Spec.ReportDescriptor = kTwoCollections;
  return Spec;
}

inline std::u16string Utf16(const std::string& Text) { return {Text.begin(), Text.end()}; }

// Runs the controller's messages and the read threads' synchronized calls once.
inline void Pump() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
  CheckSynchronize(2);
}

// Pumps until Done holds or Timeout has passed; returns Done().
inline bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = 10s) {
  const auto End = Clock::now() + Timeout;
  while (!Done()) {
    if (Clock::now() > End) return false;
    Pump();
  }
  return true;
}

inline double Milliseconds(Clock::duration Duration) {
  return std::chrono::duration<double, std::milli>(Duration).count();
}

// The hidraw provider active around each test, and a controller made by the test.
class VmTest : public testing::Test {
protected:
  void SetUp() override { hidraw::Provider::Instance().Activate(); }
  void TearDown() override {
    Ctl.reset();
    hidraw::Provider::Instance().Deactivate();
  }

  // Makes the controller and runs its first scan.
  void MakeController() {
    Ctl = std::make_unique<THidDeviceController>(nullptr);
    Pump();
  }

  // The controller's devices with these IDs, in list order, checked out or not.
  std::vector<THidDevice*> DevicesWithIds(uint16_t Vid, uint16_t Pid) {
    std::vector<THidDevice*> Found;
    Ctl->SetOnEnumerate(THidEnumerateEvent::Bind<&VmTest::Collect>(this));
    FCollected.clear();
    Ctl->Enumerate();
    Ctl->SetOnEnumerate({});
    for (THidDevice* Dev : FCollected)
      if (Dev->Attributes().VendorID == Vid && Dev->Attributes().ProductID == Pid) Found.push_back(Dev);
    return Found;
  }

  std::unique_ptr<THidDeviceController> Ctl;

private:
  bool Collect(THidDevice* Dev, int) {
    FCollected.push_back(Dev);
    return true;
  }
  std::vector<THidDevice*> FCollected;
};

}  // namespace vm_test
