// tests/hid/SystemControllerTest.cpp - the controller on the system's own services and windowing: on
// Windows the system's HID.dll, SetupApi.dll and user32 (under Wine in our runs), elsewhere winapi/
// without a device provider. Whatever devices the machine has, the hidden window must receive its own
// first message and the system-wide device-change broadcast, and the lists and counters must agree.
#include <gtest/gtest.h>

#include "hid/HidControllerClass.h"

namespace {

void PumpMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
}

struct TChanges {
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

TEST(SystemController, ScansOnItsFirstMessageAndOnTheDeviceChangeBroadcast) {
  TChanges Changes;
  THidDeviceController Ctl(nullptr, nullptr, TNotifyEvent::Bind<&TChanges::Changed>(&Changes));
  GUID Expected{};
  const GUID Published = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  Expected = Published;
  EXPECT_TRUE(Ctl.HidGuid() == Expected);
  EXPECT_EQ(Changes.Count, 0) << "the constructor never scans";
  PumpMessages();
  EXPECT_EQ(Changes.Count, 1) << "the first scan ends with the device-change event";

  const int32_t Entries =
      Ctl.NumCheckedInDevices() + Ctl.NumCheckedOutDevices() + Ctl.NumUnpluggedDevices();
  EXPECT_EQ(Ctl.NumCheckedOutDevices(), 0);
  EXPECT_EQ(Ctl.NumUnpluggedDevices(), 0);
  EXPECT_EQ(Ctl.Enumerate(), Entries > 0 ? 1 : 0);
  EXPECT_EQ(Ctl.CountByID(-1, -1), 0);

  // The broadcast reaches the hidden top-level window; with nothing changed it raises nothing, and a
  // scan started by assigning another handler raises the new one (the last message was the first).
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
  PumpMessages();
  EXPECT_EQ(Changes.Count, 1);
  TChanges Other;
  Ctl.SetOnDeviceChange(TNotifyEvent::Bind<&TChanges::Changed>(&Other));
  EXPECT_EQ(Other.Count, 0) << "the broadcast's lParam 0 replaced the first message's -1";

  THidDevice* Dev = nullptr;
  for (int32_t I = 0; I < Entries; ++I) {
    ASSERT_TRUE(Ctl.CheckOut(Dev));
    EXPECT_TRUE(Dev->IsCheckedOut());
  }
  EXPECT_FALSE(Ctl.CheckOut(Dev));
  EXPECT_EQ(Ctl.NumCheckedOutDevices(), Entries);
  EXPECT_EQ(Ctl.NumCheckedInDevices(), 0);
}

}  // namespace
