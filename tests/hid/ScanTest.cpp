// tests/hid/ScanTest.cpp - the controller's lifecycle and its scans on the simulated bus: the hidden
// window and its first message, the order of the events within a scan, lent devices that vanish and
// come back, the create-error protocol and its bound, destruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl/CallbackException.h"
#include "rtl/Utf16.h"
#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

// Dispatches the messages waiting for this thread's windows, as the message loop would.
void PumpMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
}

// The events of a controller and its devices, in the order they came.
struct TEventLog {
  std::vector<std::string> Events;
  // Answers of the create-error handler; it clears the device's fault after FixAfter calls (0: never).
  bool Handled = true;
  bool Retry = false;
  int CreateErrorCalls = 0;
  int FixAfter = 0;
  sim::DeviceId FailingDevice = 0;
  // Run inside OnDeviceChange, and inside the create-error handler before it answers.
  std::function<void()> OnChange;
  std::function<void()> OnCreateError;
  // What the create-error handler saw of the last record: class, hardware IDs, description.
  std::string LastRecord;

  static std::string Pid(THidDevice* Dev) { return std::to_string(Dev->Attributes().ProductID); }
  void Arrival(THidDevice* Dev) { Events.push_back("arrival " + Pid(Dev)); }
  void Removal(THidDevice* Dev) { Events.push_back("removal " + Pid(Dev)); }
  void Unplug(THidDevice* Dev) { Events.push_back("unplug " + Pid(Dev)); }
  void OwnUnplug(THidDevice* Dev) { Events.push_back("own unplug " + Pid(Dev)); }
  void Change(TObject*) {
    Events.push_back("change");
    if (OnChange) OnChange();
  }
  void CreateError(THidDeviceController*, THidPnPInfo* Info, bool& H, bool& R) {
    Events.push_back("create error " + Utf16ToUtf8(Info->DevicePath()));
    LastRecord = RecordText(Info);
    ++CreateErrorCalls;
    if (OnCreateError) OnCreateError();
    if (FixAfter > 0 && CreateErrorCalls == FixAfter) sim::Bus::Instance().SetFaults(FailingDevice, {});
    H = Handled;
    R = Retry;
  }
  std::vector<std::string> Take() { return std::exchange(Events, {}); }

  static std::string RecordText(const THidPnPInfo* Info) {
    return Utf16ToUtf8(Info->ClassDescr()) + ", " + std::to_string(Info->HardwareID().Count()) + " IDs, " +
           Utf16ToUtf8(Info->DeviceDescr());
  }
};

// A record as read in full from the simulated bus's default properties.
const std::string kWholeRecord = "HIDClass, 3 IDs, HID-compliant device";

// Exceptions that a window procedure hands on, as the application's hook would receive them.
std::vector<std::u16string> CaughtInCallbacks;
void RecordCallbackException(TObject*) noexcept {
  try {
    throw;
  } catch (const Exception& E) {
    CaughtInCallbacks.push_back(E.Message());
  } catch (...) {
    CaughtInCallbacks.push_back(u"?");
  }
}

sim::DeviceSpec Device(uint16_t Pid) {
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.ProductID = Pid;
  return Spec;
}

sim::DeviceSpec Unopenable(uint16_t Pid) {
  sim::DeviceSpec Spec = Device(Pid);
  Spec.Faults.OpenFails = true;
  return Spec;
}

class Scan : public HidSimTest {
protected:
  void SetUp() override {
    HidSimTest::SetUp();
    CaughtInCallbacks.clear();
    FPreviousHandler = SetCallbackExceptionHandler(&RecordCallbackException);
    Ctl->SetOnArrival(THidPlugEvent::Bind<&TEventLog::Arrival>(&Log));
    Ctl->SetOnRemoval(THidPlugEvent::Bind<&TEventLog::Removal>(&Log));
    Ctl->SetOnDeviceUnplug(THidPlugEvent::Bind<&TEventLog::Unplug>(&Log));
  }
  void TearDown() override {
    HidSimTest::TearDown();
    SetCallbackExceptionHandler(FPreviousHandler);
  }

  // A controller made with both handlers, after the fixture's one is gone.
  void Recreate() {
    Ctl.reset();
    PumpMessages();
    Ctl = std::make_unique<THidDeviceController>(
        nullptr, THidDeviceCreateError::Bind<&TEventLog::CreateError>(&Log),
        TNotifyEvent::Bind<&TEventLog::Change>(&Log));
    Ctl->SetOnArrival(THidPlugEvent::Bind<&TEventLog::Arrival>(&Log));
    Ctl->SetOnRemoval(THidPlugEvent::Bind<&TEventLog::Removal>(&Log));
    Ctl->SetOnDeviceUnplug(THidPlugEvent::Bind<&TEventLog::Unplug>(&Log));
  }

  void ExpectCountersAddUp() const {
    EXPECT_EQ(Ctl->NumCheckedInDevices() + Ctl->NumCheckedOutDevices() + Ctl->NumUnpluggedDevices(),
              static_cast<int32_t>(List().size()));
  }

  TEventLog Log;
  TCallbackExceptionHandler FPreviousHandler = nullptr;
};

TEST(ScanWithoutServices, AControllerWithoutTheHidLibraryFindsNothingAndHasNoWindow) {
  winapi::ResetLoader();
  sim::Bus::Instance().Reset();
  sim::Bus::Instance().Activate();
  sim::Bus::Instance().Plug(WatchedDevice());
  winapi::SetModuleMissing(u"HID.dll");
  {
    THidDeviceController Ctl(nullptr);
    const GUID Hid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
    EXPECT_TRUE(Ctl.HidGuid() == Hid);
    EXPECT_EQ(THidControllerTestAccess::Window(Ctl), nullptr);
    Ctl.DeviceChange();
    PumpMessages();
    EXPECT_TRUE(THidControllerTestAccess::List(Ctl).empty());
    EXPECT_EQ(HidUseCount(), 1);
    EXPECT_EQ(SetupApiUseCount(), 1);
  }
  // Only the HID class binding is given back: the device-setup binding keeps its use.
  EXPECT_EQ(HidUseCount(), 0);
  EXPECT_EQ(SetupApiUseCount(), 1);
  UnloadSetupApi();
  sim::Bus::Instance().Reset();
  sim::Bus::Instance().Deactivate();
  winapi::ResetLoader();
}

TEST_F(Scan, TheFirstScanRunsFromTheLoopAndAlwaysEndsWithDeviceChange) {
  Recreate();
  EXPECT_NE(Access::Window(*Ctl), nullptr);
  EXPECT_TRUE(Log.Take().empty()) << "the constructor never scans";
  PumpMessages();
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"change"}) << "lParam -1, even with no device";

  // A broadcast that changes nothing raises nothing.
  PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  PumpMessages();
  EXPECT_TRUE(Log.Take().empty());

  // Other device-change notices are not acted on.
  Bus().Plug(Device(1));
  PostMessageW(Access::Window(*Ctl), WM_DEVICECHANGE, 0x8000, 0);  // DBT_DEVICEARRIVAL
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE))
    if (Msg.wParam != DBT_DEVNODES_CHANGED) DispatchMessageW(&Msg);
  EXPECT_TRUE(List().empty());
  PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  PumpMessages();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"arrival 1", "change"}));
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(Scan, AssigningAnotherDeviceChangeHandlerScansTheSameOneAndLoadingDoNot) {
  PumpMessages();  // the first message: lParam -1
  Bus().Plug(Device(1));
  Ctl->DeviceChange();  // keeps lParam -1; the device's broadcast stays queued
  ASSERT_EQ(List().size(), 1u);
  Log.Take();
  const uint32_t Opens = Bus().CreateFileCalls();
  TEventLog Other;
  Ctl->SetOnDeviceChange(TNotifyEvent::Bind<&TEventLog::Change>(&Log));
  EXPECT_GT(Bus().CreateFileCalls(), Opens) << "another handler scans";
  // The first message had lParam -1, so the rescan raises the new handler with nothing changed.
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"change"});

  const uint32_t AfterScan = Bus().CreateFileCalls();
  Ctl->SetOnDeviceChange(TNotifyEvent::Bind<&TEventLog::Change>(&Log));
  EXPECT_EQ(Bus().CreateFileCalls(), AfterScan) << "the same handler does not";

  Ctl->Loading();
  Ctl->SetOnDeviceChange(TNotifyEvent::Bind<&TEventLog::Change>(&Other));
  EXPECT_EQ(Bus().CreateFileCalls(), AfterScan) << "nor does any while loading";
  EXPECT_EQ(Ctl->OnDeviceChange(), TNotifyEvent::Bind<&TEventLog::Change>(&Other));

  Ctl->Loaded();
  Ctl->SetOnDeviceChange(nullptr);
  EXPECT_GT(Bus().CreateFileCalls(), AfterScan) << "clearing it is another handler too";
}

// Create errors while collecting; unplug and removal from the end of the list backwards; arrivals in
// the order of the interfaces; the device-change event last.
TEST_F(Scan, EventsComeInTheirOrderWithinOneScan) {
  Recreate();
  const sim::DeviceId A = Bus().Plug(Device(1));
  const sim::DeviceId B = Bus().Plug(Device(2));
  PumpMessages();
  ASSERT_EQ(List().size(), 2u);
  List()[1]->SetOnUnplug(THidPlugEvent::Bind<&TEventLog::OwnUnplug>(&Log));
  Log.Take();

  Bus().Unplug(A);
  Bus().Unplug(B);
  Bus().Plug(Device(3));
  const sim::DeviceId E = Bus().Plug(Unopenable(5));
  Bus().Plug(Device(4));
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{
                            "create error " + Utf16ToUtf8(Bus().DevicePath(E)),
                            "own unplug 2", "removal 2", "unplug 1", "removal 1", "arrival 3",
                            "arrival 4", "change"}));
  ASSERT_EQ(List().size(), 2u);
  EXPECT_EQ(List()[0]->Attributes().ProductID, 3);
  EXPECT_EQ(List()[1]->Attributes().ProductID, 4);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 2);
  ExpectCountersAddUp();
}

TEST_F(Scan, AnUnchangedInterfaceKeepsItsObjectAndRecord) {
  Bus().Plug(Device(1));
  Bus().Plug(Device(2));
  Ctl->DeviceChange();
  const std::vector<THidDevice*> Before = List();
  const THidPnPInfo* Record = Before[0]->PnPInfo();
  Ctl->DeviceChange();
  EXPECT_EQ(List(), Before);
  EXPECT_EQ(List()[0]->PnPInfo(), Record);
  EXPECT_TRUE(Log.Take() == (std::vector<std::string>{"arrival 1", "arrival 2"}));
}

// An interface the list already holds is still opened at every scan, and when that fails the
// create-error handler sees its whole record, although a scan reads only the identity of an
// interface whose object it expects to drop.
TEST_F(Scan, AListedInterfaceThatCannotBeOpenedShowsItsWholeRecord) {
  Recreate();
  const sim::DeviceId Id = Bus().Plug(Device(1));
  PumpMessages();
  Log.Take();
  Bus().SetFaults(Id, {.OpenFails = true});
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"create error " + Utf16ToUtf8(Bus().DevicePath(Id)),
                                                  "unplug 1", "removal 1", "change"}));
  EXPECT_EQ(Log.LastRecord, kWholeRecord);
  EXPECT_TRUE(List().empty()) << "skipped, it counts as vanished";
}

// The create-error handler of a later interface empties the list by a scan of its own, so the object
// made for the first interface, which was expected to be a duplicate, arrives after all.
TEST_F(Scan, AnObjectThatIsNotDroppedAfterAllArrivesWithItsWholeRecord) {
  Recreate();
  const sim::DeviceId Listed = Bus().Plug(Device(1));
  PumpMessages();
  ASSERT_EQ(List().size(), 1u);
  Log.Take();
  const sim::DeviceId Failing = Bus().Plug(Unopenable(2));
  Log.OnCreateError = [&] {
    Log.OnCreateError = nullptr;
    Bus().Unplug(Listed);
    Ctl->DeviceChange();
    EXPECT_TRUE(List().empty());
  };
  Ctl->DeviceChange();
  ASSERT_EQ(List().size(), 1u);
  EXPECT_TRUE(List()[0]->IsPluggedIn());
  EXPECT_EQ(TEventLog::RecordText(List()[0]->PnPInfo()), kWholeRecord);
  const std::string CreateError = "create error " + Utf16ToUtf8(Bus().DevicePath(Failing));
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{CreateError, CreateError, "unplug 1", "removal 1", "change",
                                                  "arrival 1", "change"}));
}

TEST_F(Scan, ALentDeviceThatVanishesStaysUnpluggedUntilItIsCheckedIn) {
  Recreate();
  const sim::DeviceId Id = Bus().Plug(Device(1));
  PumpMessages();
  THidDevice* Lent = nullptr;
  ASSERT_TRUE(Ctl->CheckOut(Lent));
  Lent->SetOnUnplug(THidPlugEvent::Bind<&TEventLog::OwnUnplug>(&Log));
  Log.Take();

  Bus().Unplug(Id);
  PumpMessages();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"own unplug 1", "removal 1", "change"}));
  ASSERT_EQ(List().size(), 1u);
  EXPECT_FALSE(Lent->IsPluggedIn());
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 1);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
  ExpectCountersAddUp();

  // Every later scan raises its removal again (its own unplug handler fired once and is gone).
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"removal 1", "change"}));

  // Back while the old object is lent: a second object arrives beside it.
  Bus().Plug(Device(1));
  PumpMessages();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"removal 1", "arrival 1", "change"}));
  ASSERT_EQ(List().size(), 2u);
  EXPECT_EQ(List()[0], Lent);
  EXPECT_TRUE(List()[1]->IsPluggedIn());
  ExpectCountersAddUp();

  Ctl->CheckIn(Lent);
  EXPECT_EQ(Lent, nullptr);
  ASSERT_EQ(List().size(), 1u);
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 0);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 1);
}

TEST_F(Scan, WhenTheDeviceSetFailsEveryEntryCountsAsVanished) {
  Bus().Plug(Device(1));
  Ctl->DeviceChange();
  Log.Take();
  Bus().SetClassDevsFails(true);
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"unplug 1", "removal 1"}));
  EXPECT_TRUE(List().empty());
  Bus().SetClassDevsFails(false);
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"arrival 1"}) << "taken in again as new";
}

TEST_F(Scan, AnInterfaceWhoseDetailCannotBeReadIsMissing) {
  sim::DeviceSpec Spec = Device(2);
  Spec.Faults.InterfaceDetailFails = true;
  Bus().Plug(Device(1));
  Bus().Plug(Spec);
  Ctl->DeviceChange();
  ASSERT_EQ(List().size(), 1u);
  EXPECT_EQ(List()[0]->Attributes().ProductID, 1);
}

// Without a handler, or with Handled left false, the failure ends the scan: nothing changes and no
// event comes; a message-driven scan hands it to the callback hook and takes the next broadcast.
TEST_F(Scan, AnUnhandledCreateErrorEndsTheScanWithNothingChanged) {
  Bus().Plug(Device(1));
  Ctl->DeviceChange();
  Log.Take();
  const sim::DeviceId Bad = Bus().Plug(Unopenable(2));
  Bus().Plug(Device(3));

  try {
    Ctl->DeviceChange();
    ADD_FAILURE() << "no exception";
  } catch (const EControllerError& E) {
    EXPECT_EQ(E.Message(), u"Device cannot be opened");
  }
  EXPECT_TRUE(Log.Take().empty());
  EXPECT_EQ(List().size(), 1u);
  EXPECT_EQ(Bus().Counters(Bad).OpenHandles, 0u);

  PumpMessages();  // the first message and the three broadcasts
  EXPECT_EQ(CaughtInCallbacks, std::vector<std::u16string>(4, u"Device cannot be opened"))
      << "each message scans and fails; the flag is cleared every time";
  EXPECT_FALSE(Access::InDeviceChange(*Ctl));
  EXPECT_EQ(List().size(), 1u);

  Log.Handled = false;
  Ctl->SetOnDeviceCreateError(THidDeviceCreateError::Bind<&TEventLog::CreateError>(&Log));
  EXPECT_THROW(Ctl->DeviceChange(), EControllerError);
  EXPECT_EQ(Log.Take().size(), 1u) << "only the create-error event";
  EXPECT_EQ(List().size(), 1u);

  // Handled: the interface is skipped, the scan goes on, and the next scan asks again.
  Log.Handled = true;
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"create error " + Utf16ToUtf8(Bus().DevicePath(Bad)),
                                                  "arrival 3"}));
  Ctl->DeviceChange();
  EXPECT_EQ(Log.Take().size(), 1u);
  ExpectCountersAddUp();
}

TEST_F(Scan, RetriesRunAtOnceUntilTheFirstSuccessAndAreBounded) {
  Ctl->SetOnDeviceCreateError(THidDeviceCreateError::Bind<&TEventLog::CreateError>(&Log));
  Log.Retry = true;
  Log.FailingDevice = Bus().Plug(Unopenable(7));
  Log.FixAfter = 3;
  Ctl->DeviceChange();
  EXPECT_EQ(Log.CreateErrorCalls, 3);
  ASSERT_EQ(List().size(), 1u) << "the fourth attempt succeeded";
  EXPECT_EQ(List()[0]->Attributes().ProductID, 7);

  // A handler that always asks again is answered by skipping after the last allowed attempt.
  Log.CreateErrorCalls = 0;
  Log.FixAfter = 0;
  Bus().Plug(Unopenable(8));
  Ctl->DeviceChange();
  EXPECT_EQ(Log.CreateErrorCalls, THidDeviceController::MaxCreateAttempts);
  EXPECT_EQ(List().size(), 1u);
}

// A device-change message dispatched while a message-driven scan runs is not acted on: a handler
// that pumps messages sees no nested scan.
TEST_F(Scan, ABroadcastDuringAMessageDrivenScanIsIgnored) {
  Recreate();
  int Nested = 0;
  Log.OnChange = [&] {
    if (Nested++ > 0) return;
    EXPECT_TRUE(Access::InDeviceChange(*Ctl));
    Bus().Plug(Device(9));
    PumpMessages();
  };
  PumpMessages();
  EXPECT_EQ(Nested, 1);
  EXPECT_TRUE(List().empty()) << "the nested broadcast found the scan running";
  Log.OnChange = nullptr;
  PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  PumpMessages();
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(Scan, DestructionRescansOnceUnplugsTheLentDevicesAndFreesAll) {
  Recreate();
  Bus().Plug(Device(1));
  Bus().Plug(Device(2));
  PumpMessages();
  THidDevice* Lent = nullptr;
  ASSERT_TRUE(Ctl->CheckOutByIndex(Lent, 1));
  Lent->SetOnUnplug(THidPlugEvent::Bind<&TEventLog::OwnUnplug>(&Log));
  Bus().Plug(Device(3));  // its broadcast is never dispatched
  Log.Take();
  const int32_t HidUses = HidUseCount();
  Ctl.reset();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"arrival 3", "own unplug 2"}))
      << "the rescan raises arrivals but not the cleared device-change handler; the controller's "
         "unplug handler is cleared before the lent device is unplugged";
  EXPECT_EQ(HidUseCount(), HidUses - 1);
  PumpMessages();  // the window is gone with its messages
}

}  // namespace
}  // namespace hid_test
