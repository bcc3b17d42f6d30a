// tests/hid/DeviceTest.cpp - THidDevice: construction and its failures, handles, check-out,
// unplugging, destruction with its replacement in the controller's list, and the timing settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Utf16.h"
#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

// Records what the device raises.
struct TRecorder {
  // Takes a THidDevice through its life against a simulated bus, and checks after each step both
  // the object and the bus's own counts of openings and open handles. TakeIn and PlugIn bring a
  // device into the controller's list; tests that need the bus id plug it themselves and pass the
  // id to TakeIn. A device has to be checked out, or marked as enumerated, before its handles can
  // be opened. Several tests delete a device directly: its destructor changes the controller's
  // list and counts, so the old pointer is dead afterwards and any replacement must be read from
  // List().
  std::vector<THidDevice*> Unplugged;
  std::vector<THidDevice*> OtherUnplugged;
  // Appends every call, repeated ones too, so the vector's size tells how often the handler fired.
  void Unplug(THidDevice* Dev) { Unplugged.push_back(Dev); }
  void OtherUnplug(THidDevice* Dev) { OtherUnplugged.push_back(Dev); }
  // Empty because the tests only bind it and compare the result with what OnData() returns.
  void Data(THidDevice*, uint8_t, const void*, uint16_t) {}
  void OtherData(THidDevice*, uint8_t, const void*, uint16_t) {}
  void DataError(THidDevice*, uint32_t) {}
};

// The recorder outlives the controller, which the fixture frees after the test: freeing it unplugs
// the lent devices and stops their read threads, which may still call the recorder's handlers.
class Device : public HidSimTest {
protected:
  // A derived class's members are destroyed before those of its base, so the controller has to be
  // gone by the end of TearDown. A recorder local to a test body would die even earlier, with the
  // controller still alive.
  TRecorder R;
};

// FAIL() records the failure and returns; it does not throw, so the catch below sees only the
// constructor's exception. The zero count shows that the refusal comes before any device is
// touched.
TEST_F(Device, CannotBeCreatedDirectly) {
  try {
    THidDevice Direct;
    FAIL() << "constructed";
  } catch (const EControllerError& E) {
    EXPECT_EQ(E.Message(), u"Direct creation of a THidDevice object is not allowed");
  }
  EXPECT_EQ(Bus().CreateFileCalls(), 0u);
}

TEST_F(Device, ConstructionReadsTheAttributesAndLeavesNoHandleOpen) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  std::unique_ptr<THidPnPInfo> Info = RecordOf(Id);
  // A successful TakeIn takes the record out of Info, so its address must be kept beforehand to
  // compare it later.
  THidPnPInfo* const Record = Info.get();
  THidDevice* Dev = Access::TakeIn(*Ctl, Info);

  EXPECT_EQ(Dev->PnPInfo(), Record) << "the device owns the record it was given";
  EXPECT_EQ(Access::Controller(*Dev), Ctl.get());
  EXPECT_EQ(Dev->Attributes().Size, sizeof(HIDD_ATTRIBUTES));
  EXPECT_EQ(Dev->Attributes().VendorID, 0x04D8);
  EXPECT_EQ(Dev->Attributes().ProductID, 0xFE12);
  EXPECT_EQ(Dev->Attributes().VersionNumber, 0x0100);
  EXPECT_TRUE(Dev->IsPluggedIn());
  EXPECT_FALSE(Dev->IsCheckedOut());
  EXPECT_TRUE(Dev->HasReadWriteAccess());
  EXPECT_EQ(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->HidOverlappedRead(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->HidOverlappedWrite(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->NumInputBuffers(), 0);
  EXPECT_EQ(Dev->NumOverlappedBuffers(), 0);
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u) << "one opening, for the attributes";
  // Asking for preparsed data would need an opening. The device is neither checked out nor
  // enumerated, so the answer is null and the count below stays at 1.
  EXPECT_EQ(Dev->PreparsedData(), nullptr) << "not accessible: nothing more is read";
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u);
}

// The device starts with the controller's defaults, copied without its own range checks.
TEST_F(Device, StartsWithTheControllersDefaults) {
  Ctl->SetOnDeviceData(THidDataEvent::Bind<&TRecorder::Data>(&R));
  Ctl->SetOnDeviceUnplug(THidPlugEvent::Bind<&TRecorder::Unplug>(&R));
  Ctl->SetOnDeviceDataError(THidDataErrorEvent::Bind<&TRecorder::DataError>(&R));
  // The device's own setters would refuse both values: a sleep time must be at least 10 and a
  // polling delay at least 0. Reading 5 and -3 back shows that construction bypasses them.
  Ctl->SetDevThreadSleepTime(5);
  Ctl->SetDevPollingDelayTime(-3);
  THidDevice* Dev = PlugIn(WatchedDevice());
  ASSERT_TRUE(Dev);
  EXPECT_EQ(Dev->ThreadSleepTime(), 5);
  EXPECT_EQ(Dev->PollingDelayTime(), -3);
  EXPECT_EQ(Dev->OnData(), THidDataEvent::Bind<&TRecorder::Data>(&R));
  EXPECT_EQ(Dev->OnUnplug(), THidPlugEvent::Bind<&TRecorder::Unplug>(&R));
  EXPECT_FALSE(Dev->OnDataError().Assigned()) << "never taken from the controller at construction";
  EXPECT_EQ(Dev->Tag(), 0);
  EXPECT_EQ(Dev->ReportTypeParam(), 0u);
}

TEST_F(Device, AQueryOnlyDeviceIsCreatedAndStillIdentifies) {
  sim::DeviceSpec Spec = WatchedDevice();
  // Only the opening for reading and writing fails. Construction then falls back to a query-only
  // handle, which is enough for the attributes and, after the check-out, for the strings and
  // capabilities.
  Spec.Faults.ReadWriteOpenFails = true;
  const sim::DeviceId Id = Bus().Plug(Spec);
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  EXPECT_FALSE(Dev->HasReadWriteAccess());
  EXPECT_EQ(Dev->Attributes().ProductID, 0xFE12);
  EXPECT_EQ(Bus().Counters(Id).QueryOnlyOpens, 1u);

  ASSERT_TRUE(Dev->CheckOut());
  EXPECT_EQ(Dev->ProductName(), u"Test Board");
  EXPECT_EQ(Dev->VendorName(), u"Marvik Labs");
  // 64 data bytes and one byte for the report ID.
  EXPECT_EQ(Dev->Caps().InputReportByteLength, 65);
  EXPECT_FALSE(Dev->HasReadWriteAccess());
  EXPECT_FALSE(Dev->OpenFileEx(omhRead)) << "no query-only fallback for the overlapped handles";
  EXPECT_FALSE(Dev->OpenFileEx(omhWrite));
}

// Both failures leave the record with the caller and the controller untouched, and close what the
// construction opened.
TEST_F(Device, ConstructionFailuresLeaveTheRecordAndTheControllerAlone) {
  // The two faults stop construction at different points: one at the opening, the other after it,
  // when a handle already exists and has to be closed again.
  struct Case {
    const char* Name;
    sim::DeviceFaults Faults;
    std::u16string_view Message;
  };
  sim::DeviceFaults CannotOpen;
  CannotOpen.OpenFails = true;
  sim::DeviceFaults CannotIdentify;
  CannotIdentify.AttributesFail = true;
  for (const Case& C : {Case{"open", CannotOpen, u"Device cannot be opened"},
                        Case{"attributes", CannotIdentify, u"Device cannot be identified"}}) {
    SCOPED_TRACE(C.Name);
    PlugIn(MouseDevice());
    // The list differs each round: one mouse in the first; in the second that mouse, the device
    // made by the first round's retry, and another mouse. The failure must leave exactly these
    // entries.
    const std::vector<THidDevice*> Before = List();
    sim::DeviceSpec Spec = WatchedDevice();
    Spec.Faults = C.Faults;
    const sim::DeviceId Id = Bus().Plug(Spec);
    std::unique_ptr<THidPnPInfo> Info = RecordOf(Id);
    ASSERT_TRUE(Info);
    try {
      Access::TakeIn(*Ctl, Info);
      FAIL() << "created";
    } catch (const EControllerError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    // TakeIn gets the unique_ptr by reference and may empty it only on success. Otherwise the
    // caller could not try the same interface again, as the end of this loop does.
    ASSERT_TRUE(Info) << "the record is still the caller's";
    EXPECT_EQ(Info->DevicePath(), Bus().DevicePath(Id));
    EXPECT_EQ(List(), Before);
    EXPECT_EQ(Ctl->NumCheckedInDevices(), static_cast<int32_t>(Before.size()));
    EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);

    // The same record serves another attempt once the device behaves.
    Bus().SetFaults(Id, {});
    THidDevice* Dev = Access::TakeIn(*Ctl, Info);
    EXPECT_EQ(Dev->Attributes().VendorID, 0x04D8);
  }
}

// The synchronous handle is opened on the path without its first "\kbd" (any case); the overlapped
// handles on the path as the record gives it. The bus holds both paths, so the test sees which one
// each opening used.
TEST_F(Device, TheFirstKbdIsRemovedForTheSynchronousHandleOnly) {
  struct Case {
    std::u16string Path, Fixed;
  };
  // The first row shows that case is ignored. The second loses only the first match and keeps
  // "\KbD". The third shows that the match is plain text and not a whole path component: "\kbdx"
  // leaves "x" joined to what stood before it.
  const Case Cases[] = {
      {u"\\\\?\\hid#vid_1&pid_1#1\\KBD", u"\\\\?\\hid#vid_1&pid_1#1"},
      {u"\\\\?\\hid#vid_2&pid_2#2\\kbd\\KbD", u"\\\\?\\hid#vid_2&pid_2#2\\KbD"},
      {u"\\\\?\\hid#vid_3&pid_3#3\\kbdx#{g}", u"\\\\?\\hid#vid_3&pid_3#3x#{g}"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Path));
    sim::DeviceSpec Keyboard = WatchedDevice();
    Keyboard.DevicePath = C.Path;
    Keyboard.ProductID = 0x1111;
    sim::DeviceSpec Fixed = WatchedDevice();
    Fixed.DevicePath = C.Fixed;
    // The two product IDs make the opened path visible: 0x2222 means the shortened path was used,
    // 0x1111 the record's own.
    Fixed.ProductID = 0x2222;
    const sim::DeviceId KeyboardId = Bus().Plug(Keyboard);
    const sim::DeviceId FixedId = Bus().Plug(Fixed);

    THidDevice* Dev = TakeIn(KeyboardId);
    ASSERT_TRUE(Dev);
    EXPECT_EQ(Dev->Attributes().ProductID, 0x2222) << "opened on the path without \\kbd";
    EXPECT_EQ(Dev->PnPInfo()->DevicePath(), C.Path) << "the record keeps the path";
    EXPECT_EQ(Bus().Counters(KeyboardId).CreateFileCalls, 0u);

    ASSERT_TRUE(Dev->CheckOut());
    // The synchronous openings so far went to this device, so only the change from here on
    // matters. The read and the write handle below must both count for KeyboardId, giving 2 there
    // and no change here.
    const uint32_t FixedOpens = Bus().Counters(FixedId).CreateFileCalls;
    EXPECT_TRUE(Dev->OpenFileEx(omhRead));
    EXPECT_TRUE(Dev->OpenFileEx(omhWrite));
    EXPECT_EQ(Bus().Counters(KeyboardId).CreateFileCalls, 2u);
    EXPECT_EQ(Bus().Counters(FixedId).CreateFileCalls, FixedOpens);
  }
}

// Walks through the access rule in both states, then through what stays open when access ends. A
// refused opening must not even reach the bus, which is why the CreateFile count is compared too.
TEST_F(Device, HandlesOpenOnlyWhileTheDeviceIsAccessible) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  EXPECT_FALSE(Dev->OpenFile());
  EXPECT_FALSE(Dev->OpenFileEx(omhRead));
  EXPECT_FALSE(Dev->OpenFileEx(omhWrite));
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u) << "nothing tried beyond the construction";

  // Inside a callback of the controller the device is accessible without being checked out.
  Access::SetEnumerated(*Dev, true);
  EXPECT_TRUE(Dev->OpenFile());
  EXPECT_GT(Dev->NumInputBuffers(), 0) << "read back from the driver";
  EXPECT_TRUE(Dev->OpenFileEx(omhRead));
  EXPECT_GT(Dev->NumOverlappedBuffers(), 0);
  EXPECT_TRUE(Dev->OpenFileEx(omhWrite));
  // One synchronous handle and two overlapped ones, for reading and for writing.
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 3u);
  EXPECT_TRUE(Dev->OpenFile()) << "an open handle is kept, not opened again";
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 3u);
  Access::SetEnumerated(*Dev, false);

  // Handles left open: the synchronous one still counts, the overlapped ones do not.
  EXPECT_TRUE(Dev->OpenFile());
  // The overlapped openings check access first, so they refuse although their handles still exist;
  // the check of HidOverlappedRead below shows that refusing does not close them.
  EXPECT_FALSE(Dev->OpenFileEx(omhRead));
  EXPECT_FALSE(Dev->OpenFileEx(omhWrite));
  EXPECT_NE(Dev->HidOverlappedRead(), INVALID_HANDLE_VALUE);

  Dev->CloseFile();
  EXPECT_EQ(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->NumInputBuffers(), 0);
  Dev->CloseFileEx(omhRead);
  EXPECT_EQ(Dev->HidOverlappedRead(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->NumOverlappedBuffers(), 0);
  Dev->CloseFileEx(omhWrite);
  EXPECT_EQ(Dev->HidOverlappedWrite(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
  Dev->CloseFile();  // closing a closed handle only resets
  // Compare the same call before CloseFile, which returned true: without access OpenFile only
  // confirms a handle that is already open and never makes a new one.
  EXPECT_FALSE(Dev->OpenFile());
}

TEST_F(Device, UnplugClosesEverythingAndFiresItsHandlerOnce) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  ASSERT_TRUE(Dev->CheckOut());
  Dev->SetOnUnplug(THidPlugEvent::Bind<&TRecorder::Unplug>(&R));
  ASSERT_TRUE(Dev->OpenFile());
  ASSERT_TRUE(Dev->OpenFileEx(omhRead));
  ASSERT_TRUE(Dev->OpenFileEx(omhWrite));

  // All three handles are open at this point, so the zero count after it covers the synchronous
  // and both overlapped ones.
  Access::DoUnplug(*Dev);
  EXPECT_FALSE(Dev->IsPluggedIn());
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
  EXPECT_EQ(Dev->NumInputBuffers(), 0);
  EXPECT_EQ(Dev->NumOverlappedBuffers(), 0);
  EXPECT_EQ(R.Unplugged, std::vector<THidDevice*>{Dev});
  // The handler slot is emptied by the unplug, so the second DoUnplug below has nothing to call.
  EXPECT_FALSE(Dev->OnUnplug().Assigned());
  EXPECT_FALSE(Dev->OpenFile()) << "no longer accessible";
  EXPECT_EQ(Dev->PnPInfo()->DevicePath(), Bus().DevicePath(Id)) << "the record stays readable";

  // Taken after the refused OpenFile, so that any opening tried by the second unplug would show.
  const uint32_t Calls = Bus().Counters(Id).CreateFileCalls;
  Access::DoUnplug(*Dev);
  EXPECT_EQ(R.Unplugged.size(), 1u) << "a second unplug calls nothing";
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls);
}

TEST_F(Device, CheckOutMovesOneCountAndRefusesWhatCannotBeLent) {
  PlugIn(MouseDevice());
  THidDevice* Dev = PlugIn(WatchedDevice());
  ASSERT_TRUE(Dev);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 2);
  ASSERT_TRUE(Dev->CheckOut());
  EXPECT_TRUE(Dev->IsCheckedOut());
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 1);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 1);

  // Already checked out.
  EXPECT_FALSE(Dev->CheckOut());
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 1);

  // Unplugged.
  THidDevice* Gone = PlugIn(WatchedDevice());
  // DoUnplug changes the device but not the controller's counters, so Gone stays in the checked-in
  // count until a recount.
  Access::DoUnplug(*Gone);
  EXPECT_FALSE(Gone->CheckOut());
  EXPECT_FALSE(Gone->IsCheckedOut());

  // Without a controller.
  THidDevice* Orphan = PlugIn(MouseDevice());
  // CheckOut has to adjust the controller's counters, so a device without a controller is refused
  // even though it is plugged in.
  Access::ClearController(*Orphan);
  EXPECT_FALSE(Orphan->CheckOut());
  // The mouse, Gone and Orphan; Dev is the one checked out. None of the three refusals moved a
  // count.
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 3);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 1);
}

// Freeing a lent device gives the controller a fresh, checked-in object for the same interface at
// the same place, which keeps the handlers and timing of the old one and nothing else.
TEST_F(Device, FreeingACheckedOutDeviceReplacesItAtTheSameIndex) {
  // A mouse on each side puts the device at index 1, so a replacement appended at the end or put
  // at the front would be noticed.
  PlugIn(MouseDevice());
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  PlugIn(MouseDevice());
  ASSERT_TRUE(Dev);
  ASSERT_TRUE(Dev->CheckOut());
  Dev->SetOnData(THidDataEvent::Bind<&TRecorder::Data>(&R));
  Dev->SetOnUnplug(THidPlugEvent::Bind<&TRecorder::Unplug>(&R));
  Dev->SetOnDataError(THidDataErrorEvent::Bind<&TRecorder::DataError>(&R));
  Dev->SetPollingDelayTime(250);
  Dev->SetThreadSleepTime(40);
  Dev->SetTag(7);
  Dev->SetUsageParam(3);
  // Reading the strings and the preparsed data and opening a handle makes the old object hold more
  // than a new one does when it is deleted.
  ASSERT_EQ(Dev->ProductName(), u"Test Board");
  ASSERT_NE(Dev->PreparsedData(), nullptr);
  ASSERT_TRUE(Dev->OpenFile());
  // Dev cannot be read after the delete, so the record's address is saved now. It is only compared
  // later, which shows that the record was passed on and not rebuilt.
  THidPnPInfo* const Record = Dev->PnPInfo();
  ASSERT_EQ(Ctl->NumCheckedOutDevices(), 1);
  ASSERT_EQ(Ctl->NumCheckedInDevices(), 2);

  // The destructor itself builds the replacement, so list, counts and record are already in their
  // new state when delete returns.
  delete Dev;

  ASSERT_EQ(List().size(), 3u);
  THidDevice* Fresh = List()[1];
  // Only null is ruled out. A comparison with Dev would prove nothing, since the new object may be
  // given the address just freed.
  EXPECT_NE(Fresh, nullptr);
  EXPECT_EQ(Fresh->PnPInfo(), Record) << "the record moved to the replacement";
  EXPECT_EQ(Access::Controller(*Fresh), Ctl.get());
  EXPECT_TRUE(Fresh->IsPluggedIn());
  EXPECT_FALSE(Fresh->IsCheckedOut());
  EXPECT_EQ(Fresh->OnData(), THidDataEvent::Bind<&TRecorder::Data>(&R));
  EXPECT_EQ(Fresh->OnUnplug(), THidPlugEvent::Bind<&TRecorder::Unplug>(&R));
  EXPECT_EQ(Fresh->PollingDelayTime(), 250);
  EXPECT_EQ(Fresh->ThreadSleepTime(), 40);
  // The data error handler is the exception among the handlers: it is not carried over, just as a
  // new device does not take it from the controller.
  EXPECT_FALSE(Fresh->OnDataError().Assigned());
  EXPECT_EQ(Fresh->Tag(), 0);
  EXPECT_EQ(Fresh->UsageParam(), 0);
  EXPECT_EQ(Fresh->HidFileHandle(), INVALID_HANDLE_VALUE);
  // The lent entry became a checked-in one, so the counts go from 1 and 2 to 0 and 3 while the
  // list keeps its three entries.
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 3);
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u) << "the old object's handle is closed";
  EXPECT_TRUE(R.Unplugged.empty()) << "freeing is not unplugging";

  // The replacement is lent again like any checked-in device.
  EXPECT_TRUE(Fresh->CheckOut());
  EXPECT_EQ(Fresh->ProductName(), u"Test Board");
}

TEST_F(Device, FreeingACheckedInDeviceReplacesItWithoutMovingACount) {
  THidDevice* Dev = PlugIn(WatchedDevice());
  PlugIn(MouseDevice());
  ASSERT_TRUE(Dev);
  delete Dev;
  ASSERT_EQ(List().size(), 2u);
  EXPECT_NE(List()[0], nullptr);
  EXPECT_EQ(List()[0]->Attributes().ProductID, 0xFE12);
  // The deleted device and its replacement are both checked in, so the count must end where it
  // began, at 2.
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 2);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
}

TEST_F(Device, FreeingAnUnpluggedCheckedOutDeviceRemovesItsEntry) {
  PlugIn(MouseDevice());
  THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
  PlugIn(MouseDevice());
  ASSERT_TRUE(Dev);
  Access::DoUnplug(*Dev);
  // The unplug alone leaves the counters as they were; the recount moves the device from checked
  // out to unplugged. The delete must then lower the unplugged count and not the checked-out one.
  Access::Recount(*Ctl);
  ASSERT_EQ(Ctl->NumUnpluggedDevices(), 1);
  ASSERT_EQ(Ctl->NumCheckedOutDevices(), 0);
  // The neighbours are remembered by pointer: the entry must vanish without a replacement, and the
  // other two must stay the same objects in the same order.
  const std::vector<THidDevice*> Others = {List()[0], List()[2]};

  delete Dev;

  EXPECT_EQ(List(), Others);
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 0);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 2);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
}

// When no replacement can be made, the entry goes all the same, and so does the count the device
// was in: the three counters still add up to the number of entries.
TEST_F(Device, AReplacementThatCannotBeMadeRemovesTheEntry) {
  const sim::DeviceId LentId = Bus().Plug(WatchedDevice());
  const sim::DeviceId KeptId = Bus().Plug(WatchedDevice());
  THidDevice* Lent = TakeIn(LentId);
  THidDevice* Kept = TakeIn(KeptId);
  THidDevice* Other = PlugIn(MouseDevice());
  ASSERT_TRUE(Lent && Kept && Other);
  // One device is lent and the other stays checked in, so the two deletes test the loss from each
  // counter separately.
  ASSERT_TRUE(Lent->CheckOut());
  sim::DeviceFaults Faults;
  Faults.AttributesFail = true;
  // Set only after both devices exist, since the same fault would have made TakeIn throw. During
  // the delete it makes the replacement's construction fail, and that exception must not leave the
  // destructor.
  Bus().SetFaults(LentId, Faults);
  Bus().SetFaults(KeptId, Faults);

  delete Lent;
  EXPECT_EQ(List(), (std::vector<THidDevice*>{Kept, Other}));
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
  // Kept and the mouse; deleting the lent device lowers only the checked-out count.
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 2);
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 0);

  delete Kept;
  EXPECT_EQ(List(), std::vector<THidDevice*>{Other});
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 1);
  // Covers the failed replacements too: each was opened before its attributes could not be read,
  // and that handle must be closed as well.
  EXPECT_EQ(Bus().Counters(LentId).OpenHandles + Bus().Counters(KeptId).OpenHandles, 0u);
}

// The polling delay accepts 0 to 10000, the sleep time 10 to 10000. A value outside is ignored,
// not clamped: 10001 leaves the polling delay at 0 and does not set it to 10000.
TEST_F(Device, TimingSettingsKeepToTheirRanges) {
  THidDevice* Dev = PlugIn(WatchedDevice());
  ASSERT_TRUE(Dev);
  struct Case {
    int32_t Value;
    int32_t Polling, Sleep;  // what each setting reads afterwards, from 0 and 100
  };
  // 9 and 10 stand on either side of the sleep time's lower limit, 10000 and 10001 on either side
  // of the upper one both settings share; 0 and -1 do the same for the polling delay.
  for (const Case& C : {Case{-1, 0, 100}, Case{0, 0, 100}, Case{5, 5, 100}, Case{9, 9, 100},
                        Case{10, 10, 10}, Case{10000, 10000, 10000}, Case{10001, 0, 100},
                        Case{20000, 0, 100}}) {
    SCOPED_TRACE(C.Value);
    // Both start values are in range and so always accepted. Without this reset a refused value
    // would read back as the previous case's result, not as 0 and 100.
    Dev->SetPollingDelayTime(0);
    Dev->SetThreadSleepTime(100);
    Dev->SetPollingDelayTime(C.Value);
    Dev->SetThreadSleepTime(C.Value);
    EXPECT_EQ(Dev->PollingDelayTime(), C.Polling);
    EXPECT_EQ(Dev->ThreadSleepTime(), C.Sleep);
  }
}

}  // namespace
}  // namespace hid_test
