// tests/hid/ControllerTest.cpp - THidDeviceController's data: defaults, handler slots, the defaults
// it passes on to its devices, and the freeing of its devices when it is destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

struct TRecorder {
  std::vector<THidDevice*> Unplugged;
  void Unplug(THidDevice* Dev) { Unplugged.push_back(Dev); }
  void OwnUnplug(THidDevice* Dev) { Unplugged.push_back(Dev); }
  void Data(THidDevice*, uint8_t, const void*, uint16_t) {}
  void OtherData(THidDevice*, uint8_t, const void*, uint16_t) {}
  void OwnData(THidDevice*, uint8_t, const void*, uint16_t) {}
  void DataError(THidDevice*, uint32_t) {}
  void Changed(TObject*) {}
  void CreateError(THidDeviceController*, THidPnPInfo*, bool&, bool&) {}
};

using Controller = HidSimTest;

TEST_F(Controller, StartsWithItsDefaults) {
  EXPECT_EQ(Ctl->DevPollingDelayTime(), 0);
  EXPECT_EQ(Ctl->DevThreadSleepTime(), 100);
  EXPECT_EQ(Ctl->Version(), u"1.0.35");
  Ctl->SetVersion(u"2.0");
  EXPECT_EQ(Ctl->Version(), u"1.0.35") << "assigning the version changes nothing visible";
  const GUID Hid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  EXPECT_TRUE(Ctl->HidGuid() == Hid);
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 0);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
  EXPECT_EQ(Ctl->NumUnpluggedDevices(), 0);
  EXPECT_FALSE(Ctl->OnArrival().Assigned());
  EXPECT_FALSE(Ctl->OnDeviceChange().Assigned());
  EXPECT_FALSE(Ctl->OnDeviceCreateError().Assigned());
  EXPECT_FALSE(Ctl->OnDeviceData().Assigned());
  EXPECT_FALSE(Ctl->OnDeviceUnplug().Assigned());
  EXPECT_TRUE(Access::List(*Ctl).empty());
}

TEST_F(Controller, TheSecondConstructorStoresBothHandlersAndOwnsNothingYet) {
  TRecorder R;
  TComponent Owner(nullptr);
  auto* Owned = new THidDeviceController(&Owner, THidDeviceCreateError::Bind<&TRecorder::CreateError>(&R),
                                         TNotifyEvent::Bind<&TRecorder::Changed>(&R));
  EXPECT_EQ(Owned->Owner(), &Owner);
  EXPECT_EQ(Owned->OnDeviceChange(), TNotifyEvent::Bind<&TRecorder::Changed>(&R));
  EXPECT_EQ(Owned->OnDeviceCreateError(), THidDeviceCreateError::Bind<&TRecorder::CreateError>(&R));
  EXPECT_TRUE(Access::List(*Owned).empty()) << "nothing is scanned by the constructor";
  // The owner frees it.
}

// A change reaches the devices that still follow the old default; a device whose own value differs,
// or refused the controller's value, keeps its own from then on.
TEST_F(Controller, TimingDefaultsReachTheDevicesThatFollowThem) {
  THidDevice* Follower = PlugIn(WatchedDevice());
  THidDevice* Own = PlugInCheckedOut(WatchedDevice());
  ASSERT_TRUE(Follower && Own);
  Own->SetPollingDelayTime(50);
  Own->SetThreadSleepTime(200);

  Ctl->SetDevPollingDelayTime(20);
  Ctl->SetDevThreadSleepTime(30);
  EXPECT_EQ(Follower->PollingDelayTime(), 20);
  EXPECT_EQ(Follower->ThreadSleepTime(), 30);
  EXPECT_EQ(Own->PollingDelayTime(), 50);
  EXPECT_EQ(Own->ThreadSleepTime(), 200);

  // Outside the device's range: the controller holds it, the device keeps its value and stops
  // following.
  Ctl->SetDevThreadSleepTime(5);
  EXPECT_EQ(Ctl->DevThreadSleepTime(), 5);
  EXPECT_EQ(Follower->ThreadSleepTime(), 30);
  Ctl->SetDevThreadSleepTime(60);
  EXPECT_EQ(Follower->ThreadSleepTime(), 30);
}

TEST_F(Controller, HandlerDefaultsReachOnlyDevicesWithThePreviousOne) {
  TRecorder R;
  const THidDataEvent Data = THidDataEvent::Bind<&TRecorder::Data>(&R);
  const THidDataEvent OtherData = THidDataEvent::Bind<&TRecorder::OtherData>(&R);
  const THidDataEvent OwnData = THidDataEvent::Bind<&TRecorder::OwnData>(&R);
  const THidPlugEvent Unplug = THidPlugEvent::Bind<&TRecorder::Unplug>(&R);
  const THidPlugEvent OwnUnplug = THidPlugEvent::Bind<&TRecorder::OwnUnplug>(&R);
  const THidDataErrorEvent DataError = THidDataErrorEvent::Bind<&TRecorder::DataError>(&R);

  Ctl->SetOnDeviceData(Data);
  Ctl->SetOnDeviceUnplug(Unplug);
  THidDevice* Follower = PlugInCheckedOut(WatchedDevice());
  THidDevice* Own = PlugIn(WatchedDevice());
  ASSERT_TRUE(Follower && Own);
  Own->SetOnData(OwnData);
  Own->SetOnUnplug(OwnUnplug);

  Ctl->SetOnDeviceData(OtherData);
  Ctl->SetOnDeviceUnplug(nullptr);
  Ctl->SetOnDeviceDataError(DataError);
  EXPECT_EQ(Follower->OnData(), OtherData) << "checked out or not";
  EXPECT_FALSE(Follower->OnUnplug().Assigned());
  EXPECT_EQ(Follower->OnDataError(), DataError);
  EXPECT_EQ(Own->OnData(), OwnData);
  EXPECT_EQ(Own->OnUnplug(), OwnUnplug);
  EXPECT_EQ(Own->OnDataError(), DataError) << "it had the previous (unassigned) one";
}

// Lent devices are unplugged before they are freed; the controller's own unplug handler is cleared
// first, so only a handler set on the device itself fires.
TEST_F(Controller, DestructionUnplugsLentDevicesAndFreesAll) {
  TRecorder R;
  Ctl->SetOnDeviceUnplug(THidPlugEvent::Bind<&TRecorder::Unplug>(&R));
  THidDevice* LentOwn = PlugInCheckedOut(WatchedDevice());
  PlugInCheckedOut(WatchedDevice());  // keeps the controller's handler
  PlugIn(MouseDevice());
  ASSERT_TRUE(LentOwn);
  LentOwn->SetOnUnplug(THidPlugEvent::Bind<&TRecorder::OwnUnplug>(&R));
  const sim::DeviceId Id = Bus().Devices()[0];
  ASSERT_TRUE(LentOwn->OpenFile());
  ASSERT_EQ(Bus().Counters(Id).OpenHandles, 1u);

  Ctl.reset();

  EXPECT_EQ(R.Unplugged, std::vector<THidDevice*>{LentOwn});
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
}

}  // namespace
}  // namespace hid_test
