// tests/e2e/TesterFixture.h - the whole tester on the simulated HID bus: the real window on the
// headless backend, the real controller and devices, and a bus the test plugs devices into.
//
// The user's actions go through ui::headless; the loop runs while a test waits for what the tester
// shows. Every test starts from an empty, active bus and a fresh application and window, and ends
// with the window (and so its controllers) gone before the bus is reset.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/Main.h"
#include "app/QorWin32.h"
#include "rtl/MainThread.h"
#include "ui/Application.h"
#include "ui/Memo.h"
#include "ui/headless/Headless.h"
#include "winapi/Windows.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SampleDevices.h"
#include "winapi/sim/SimBus.h"

namespace e2e {

using Lines = std::vector<std::u16string>;
namespace hl = ui::headless;

// The tester's watched device: vendor 1240, product 65042, 64-byte input reports.
inline sim::DeviceSpec WatchedDevice(std::uint8_t InputBytes = 64) { return sim::WatchedDeviceSpec(InputBytes); }

// Another HID device, with product and vendor strings.
inline sim::DeviceSpec OtherDevice(std::uint16_t ProductID = 0x0101) {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = ProductID;
  Spec.Manufacturer = u"Other Maker";
  Spec.Product = u"Other Device";
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = sim::VendorDescriptor(8);
  return Spec;
}

// A device that gives neither product nor vendor string.
inline sim::DeviceSpec DeviceWithoutStrings() {
  sim::DeviceSpec Spec = OtherDevice(0x0202);
  Spec.Manufacturer.clear();
  Spec.Product.clear();
  Spec.LanguageIDs.clear();
  return Spec;
}

// An interface that cannot be opened at all, with fixed registry properties so that its
// create-error block is known.
inline sim::DeviceSpec LockedDevice() {
  sim::DeviceSpec Spec = OtherDevice(0x0303);
  Spec.DevicePath = u"\\\\?\\hid#vid_1209&pid_0303#locked#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  Spec.Properties[SPDRP_FRIENDLYNAME] = sim::PropertyValue::Text(u"Locked Keyboard");
  Spec.Properties[SPDRP_DRIVER] = sim::PropertyValue::Text(u"{745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\0099");
  Spec.Properties[SPDRP_LOCATION_INFORMATION] = sim::PropertyValue::Text(u"Simulated HID bus, port 99");
  Spec.Properties[SPDRP_PHYSICAL_DEVICE_OBJECT_NAME] = sim::PropertyValue::Text(u"\\Device\\00000099");
  Spec.Faults.OpenFails = true;
  return Spec;
}

// The 13 lines that "1. Create" logs for LockedDevice, the last error being LastError.
inline Lines LockedDeviceBlock(DWORD LastError = ERROR_ACCESS_DENIED) {
  Lines Block = {
      u"E: HID DeviceCreateError; Message        : \\\\?\\hid#vid_1209&pid_0303#locked#{4d1e55b2-f16f-11cf-88cb-001111000030}",
      u"E: HID DeviceCreateError; ClassDescr     : HIDClass",
      u"E: HID DeviceCreateError; ClassGUID      : {745a17a0-74d3-11d0-b6fe-00a0c90f57da}",
      u"E: HID DeviceCreateError; DeviceDescr    : HID-compliant device",
      u"E: HID DeviceCreateError; FriendlyName   : Locked Keyboard",
      u"E: HID DeviceCreateError; Mfg            : (Standard system devices)",
      u"E: HID DeviceCreateError; Driver         : {745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\0099",
      u"E: HID DeviceCreateError; Characteristics: 0x00000100",
      u"E: HID DeviceCreateError; Enumeratorname : HID",
      u"E: HID DeviceCreateError; LocationInfo   : Simulated HID bus, port 99",
      u"E: HID DeviceCreateError; PhysDevObjName : \\Device\\00000099",
      u"E: HID DeviceCreateError; Service        : HidUsb",
  };
  // The system's text ends with a line break: the memo shows an empty line after it.
  for (const std::u16string& Line :
       SplitMemoLines(u"E: GetLastError                          : " + GetHelpMsg(static_cast<int>(LastError))))
    Block.push_back(Line);
  return Block;
}

// The lines of a log text that holds the system's text for Code after Prefix.
inline Lines WithHelpMsg(const std::u16string& Prefix, DWORD Code) {
  return SplitMemoLines(Prefix + GetHelpMsg(static_cast<int>(Code)));
}

// "1. Create" pressed with the last error cleared.
inline Lines CreateLines() {
  Lines Result = {u"I: BtnCreateClick"};
  for (const std::u16string& Line : WithHelpMsg(u"E: GetLastError: ", ERROR_SUCCESS)) Result.push_back(Line);
  return Result;
}

inline Lines Concat(std::initializer_list<Lines> Parts) {
  Lines Result;
  for (const Lines& Part : Parts) Result.insert(Result.end(), Part.begin(), Part.end());
  return Result;
}

// The window, reachable from tests with the fields the log does not show.
class TTesterForm : public TFrmMain {
public:
  using TFrmMain::TFrmMain;
  using TFrmMain::FCheckOutWatched;
  using TFrmMain::FCS;
  using TFrmMain::FDevOK;
  using TFrmMain::FHidCtl;
  using TFrmMain::FKlvHid;
  using TFrmMain::FRcvBuf;
};

class TesterTest : public testing::Test {
protected:
  void SetUp() override {
    winapi::ResetLoader();
    Bus().Reset();
    Bus().Activate();
    App = std::make_unique<TApplication>(hl::Factory());
    App->Initialize();
    App->SetMainFormOnTaskBar(true);
    App->CreateForm(Form);
    FrmMain = Form;
    Form->Show();
    App->ProcessMessages();
  }

  void TearDown() override {
    App.reset();
    Bus().Reset();
    Bus().Deactivate();
    winapi::ResetLoader();
  }

  static sim::Bus& Bus() { return sim::Bus::Instance(); }

  // The user's presses. "1. Create" is pressed with the last error cleared, so that its line is
  // known; the loop then runs, as it does after every action of a user.
  void Press1() {
    SetLastError(ERROR_SUCCESS);
    Press(*Form->BtnCreate);
  }
  void Press2() { Press(*Form->BtnOnDeviceChange); }
  void Press3() { Press(*Form->BtnEnumerate); }
  void Press4() { Press(*Form->BtnReadBuffer); }
  void Press(TButton& Button) {
    hl::Click(Button);
    Settle();
  }

  // Runs the loop until the work waiting now (and what it causes at once) is done.
  void Settle() {
    for (int I = 0; I < 5; ++I) {
      App->ProcessMessages();
      CheckSynchronize(2);
    }
  }

  // Runs the loop until Done holds or five seconds have passed; returns Done().
  bool RunUntil(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > Deadline) return false;
      App->ProcessMessages();
      CheckSynchronize(5);
    }
    return true;
  }

  // Runs the loop until the log has at least Count lines.
  bool RunUntilLogHas(std::size_t Count) {
    return RunUntil([&] { return Log().size() >= Count; });
  }

  // The watched device sends Data (after the report-ID byte 0); the loop runs until the label shows
  // Expected.
  // Sends once the device's read thread has a read pending (a report sent before its handle is open
  // is not queued for it), then runs until the label shows it.
  bool SendAndShow(sim::DeviceId Device, const std::vector<std::uint8_t>& Data, const std::u16string& Expected) {
    if (!RunUntil([&] { return Bus().PendingReads(Device) > 0; })) return false;
    std::vector<std::uint8_t> Report{0};
    Report.insert(Report.end(), Data.begin(), Data.end());
    Bus().SendInput(Device, Report);
    return RunUntil([&] { return Caption() == Expected; });
  }

  [[nodiscard]] Lines Log() const { return static_cast<const TMemoStrings&>(Form->MmoDev->Lines()).Items(); }
  // Log lines from Start on.
  [[nodiscard]] Lines LogFrom(std::size_t Start) const {
    Lines All = Log();
    return Start >= All.size() ? Lines{} : Lines(All.begin() + static_cast<std::ptrdiff_t>(Start), All.end());
  }
  [[nodiscard]] std::u16string Caption() const { return hl::ShownCaption(*Form->LblBuffer); }

  std::unique_ptr<TApplication> App;
  TTesterForm* Form = nullptr;
};

inline std::vector<std::uint8_t> Text(const std::string& S) { return {S.begin(), S.end()}; }

}  // namespace e2e
