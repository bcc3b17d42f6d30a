// tests/platform/BindingTest.cpp - the HID.dll and SetupApi.dll bindings against the libraries of the
// platform they run on: every name binds, the use count decides when the library is freed, and the
// HID interface class comes back from HID.dll.
#include <gtest/gtest.h>

#include "platform/Hid.h"
#include "platform/SetupApi.h"

namespace {

// Loads the platform's libraries and checks slot tables, use counts and module handles before,
// between and after paired loads and unloads. The counts and slots last for the whole process and
// no fixture restores them, so each test has to give back the uses it takes; the first test of
// each binding asserts that it starts at zero.
bool AllBound(std::span<const platform::SlotBinding> slots) {
  for (const platform::SlotBinding& slot : slots)
    if (!slot.IsBound()) return false;
  return true;
}

bool NoneBound(std::span<const platform::SlotBinding> slots) {
  for (const platform::SlotBinding& slot : slots)
    if (slot.IsBound()) return false;
  return true;
}

// Gives names where AllBound gives only a flag, so a failed comparison prints what did not bind.
std::vector<std::string> UnboundNames(std::span<const platform::SlotBinding> slots) {
  std::vector<std::string> names;
  for (const platform::SlotBinding& slot : slots)
    if (!slot.IsBound()) names.emplace_back(slot.EntryPoint);
  return names;
}

TEST(HidBinding, EveryNameBindsAndTheLastUnloadEmptiesEverySlot) {
  ASSERT_EQ(HidUseCount(), 0);
  ASSERT_TRUE(LoadHid());
  EXPECT_TRUE(IsHidLoaded());
  EXPECT_EQ(HidUseCount(), 1);
  EXPECT_EQ(UnboundNames(HidSlots()), std::vector<std::string>{});
  EXPECT_EQ(HidModuleHandle(), GetModuleHandleW(winapi::WStr(u"HID.dll")));
  // Each alias slot holds its target's entry point.
  EXPECT_EQ(HidP_GetButtons, HidP_GetUsages);
  EXPECT_EQ(HidP_GetButtonsEx, HidP_GetUsagesEx);
  EXPECT_EQ(HidP_SetButtons, HidP_SetUsages);
  EXPECT_EQ(HidP_UnsetButtons, HidP_UnsetUsages);
  EXPECT_EQ(HidP_MaxButtonListLength, HidP_MaxUsageListLength);

  UnloadHid();
  EXPECT_FALSE(IsHidLoaded());
  EXPECT_EQ(HidUseCount(), 0);
  EXPECT_EQ(HidModuleHandle(), nullptr);
  EXPECT_TRUE(NoneBound(HidSlots()));
  // GetModuleHandleW takes no reference of its own, so null here means the library has left the
  // process.
  EXPECT_EQ(GetModuleHandleW(winapi::WStr(u"HID.dll")), nullptr);
}

TEST(HidBinding, ASecondLoadOnlyCountsAndOnlyTheLastUnloadFrees) {
  ASSERT_TRUE(LoadHid());
  HMODULE library = HidModuleHandle();
  EXPECT_TRUE(LoadHid());
  EXPECT_EQ(HidUseCount(), 2);
  EXPECT_EQ(HidModuleHandle(), library);

  UnloadHid();
  EXPECT_TRUE(IsHidLoaded());
  EXPECT_TRUE(AllBound(HidSlots()));
  EXPECT_EQ(GetModuleHandleW(winapi::WStr(u"HID.dll")), library);

  UnloadHid();
  EXPECT_FALSE(IsHidLoaded());
  EXPECT_EQ(GetModuleHandleW(winapi::WStr(u"HID.dll")), nullptr);
}

TEST(HidBinding, HidReportsTheHidInterfaceClass) {
  ASSERT_TRUE(LoadHid());
  GUID guid{};
  HidD_GetHidGuid(&guid);
  // HidD_GetHidGuid is a slot that this unload empties, so the call must come first; the GUID is
  // already in the local.
  UnloadHid();
  const GUID expected = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  EXPECT_TRUE(guid == expected);
}

TEST(SetupApiBinding, EveryNameBindsAndTheWNamesAreTheSameSlots) {
  ASSERT_EQ(SetupApiUseCount(), 0);
  ASSERT_TRUE(LoadSetupApi());
  EXPECT_EQ(UnboundNames(SetupApiSlots()), std::vector<std::string>{});
  EXPECT_NE(SetupApiModuleHandle(), nullptr);
  // Addresses of the slots are compared, not their contents: each W name must be the same
  // variable, so replacing one replaces both.
  EXPECT_EQ(&SetupDiGetClassDevsW, &SetupDiGetClassDevs);
  EXPECT_EQ(&SetupDiGetDeviceInterfaceDetailW, &SetupDiGetDeviceInterfaceDetail);
  EXPECT_EQ(&SetupDiGetDeviceRegistryPropertyW, &SetupDiGetDeviceRegistryProperty);

  EXPECT_TRUE(LoadSetupApi());
  UnloadSetupApi();
  EXPECT_TRUE(AllBound(SetupApiSlots()));
  UnloadSetupApi();
  EXPECT_EQ(SetupApiUseCount(), 0);
  EXPECT_EQ(SetupApiModuleHandle(), nullptr);
  EXPECT_TRUE(NoneBound(SetupApiSlots()));
}

// The bound services work together as the device scan uses them: the HID class's set can be
// enumerated to its end and destroyed.
TEST(SetupApiBinding, TheHidInterfaceSetCanBeWalkedAndDestroyed) {
  ASSERT_TRUE(LoadSetupApi());
  ASSERT_TRUE(LoadHid());
  GUID hidGuid{};
  HidD_GetHidGuid(&hidGuid);
  HDEVINFO set = SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  // SetupApi checks cbSize and refuses the structure if it is not set.
  data.cbSize = sizeof(data);
  DWORD index = 0;
  while (SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, index, &data)) ++index;
  // Tells the end of the set from a failed enumeration, and must be read before another call
  // changes the last error. With no device present, index stays 0 and this still holds.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  // Destroying goes through a bound slot too, so the unloads come after it.
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  UnloadHid();
  UnloadSetupApi();
}

}  // namespace
