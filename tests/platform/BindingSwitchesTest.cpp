// tests/platform/BindingSwitchesTest.cpp - the HID.dll and SetupApi.dll bindings when the library or
// one of its names is missing, on older systems, and how they ask the loader for the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/Hid.h"
#include "platform/SetupApi.h"
#include "winapi/loader/BuiltInModules.h"
#include "winapi/loader/LoaderSwitches.h"

namespace {

// Runs the HID.dll and SetupApi.dll bindings against a controllable loader that can lack a
// library, an export or the search flags, or report another system version. A test sets such a
// switch first, then calls LoadHid or LoadSetupApi, and afterwards compares the binding's use
// count and slots with what the loader recorded of loads, lookups and frees. Bindings and loader
// are shared by the whole process, so the fixture resets the loader around each test and gives
// back whatever uses a test still holds.
std::vector<std::string> EntryPoints(std::span<const platform::SlotBinding> slots) {
  std::vector<std::string> names;
  for (const platform::SlotBinding& slot : slots) names.emplace_back(slot.EntryPoint);
  return names;
}

std::vector<std::string> BoundEntryPoints(std::span<const platform::SlotBinding> slots) {
  std::vector<std::string> names;
  for (const platform::SlotBinding& slot : slots)
    if (slot.IsBound()) names.emplace_back(slot.EntryPoint);
  return names;
}

class BindingSwitches : public testing::Test {
protected:
  void SetUp() override { winapi::ResetLoader(); }
  // Uses go back before the loader is reset. A failed ASSERT returns from the test early, and a
  // missing library leaves its use counted, so more than one may be outstanding; a leftover use
  // would make the next test's load only add to the count.
  void TearDown() override {
    while (HidUseCount() > 0) UnloadHid();
    while (SetupApiUseCount() > 0) UnloadSetupApi();
    winapi::ResetLoader();
  }
  // Returns a snapshot by value, so the counts have to be fetched again after each load or unload.
  static winapi::ModuleStats Hid() { return winapi::GetModuleStats(u"HID.dll"); }
};

TEST_F(BindingSwitches, TheLibraryComesFromTheSystemDirectoryWithoutAnErrorBox) {
  // A mode unlike the one expected during the load, so that the check of GetErrorMode can tell a
  // restored mode from a leftover one. The request must show SEM_FAILCRITICALERRORS alone, so the
  // binding replaces the caller's mode instead of adding to it.
  SetErrorMode(SEM_NOOPENFILEERRORBOX);
  ASSERT_TRUE(LoadHid());
  const auto request = winapi::LastLoadRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->Name, u"HID.dll");
  EXPECT_EQ(request->Flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
  EXPECT_EQ(request->ErrorMode, static_cast<UINT>(SEM_FAILCRITICALERRORS));
  EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_NOOPENFILEERRORBOX)) << "the mode is restored";

  ASSERT_TRUE(LoadSetupApi());
  EXPECT_EQ(winapi::LastLoadRequest()->Name, u"SetupApi.dll");
  EXPECT_EQ(winapi::LastLoadRequest()->Flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
}

TEST_F(BindingSwitches, WithoutTheSearchFlagsTheLibraryIsLoadedByItsSystemDirectoryPath) {
  // The switch must be set before the load. A full path then takes over the role of the search
  // flag: no flags are passed, but the path still names the system directory.
  winapi::SetSearchFlagsUnsupported();
  ASSERT_TRUE(LoadHid());
  EXPECT_TRUE(IsHidLoaded());
  const auto request = winapi::LastLoadRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->Name, u"C:\\windows\\system32\\HID.dll") << "never the bare name";
  EXPECT_EQ(request->Flags, 0u);
  EXPECT_EQ(Hid().RealLoads, 1u);
}

TEST_F(BindingSwitches, TheFirstLoadLooksUpEveryNameOnceInTableOrder) {
  ASSERT_TRUE(LoadHid());
  EXPECT_EQ(Hid().RealLoads, 1u);
  // Comparing vectors checks order and repeats as well as names; the set comparison below checks
  // only which names were asked for.
  EXPECT_EQ(Hid().LookedUp, EntryPoints(HidSlots()));
  // Every export of the library is bound, but the two services the binding has its own functions for.
  std::set<std::string> exported;
  for (const winapi::Export& e : winapi::HidExports()) exported.emplace(e.Name);
  exported.erase("HidP_GetButtonCaps");
  exported.erase("HidP_GetValueCaps");
  const std::vector<std::string> lookedUp = Hid().LookedUp;
  EXPECT_EQ(std::set<std::string>(lookedUp.begin(), lookedUp.end()), exported);
}

TEST_F(BindingSwitches, ASecondLoadWhileBoundLoadsAndLooksUpNothing) {
  ASSERT_TRUE(LoadHid());
  const winapi::ModuleStats first = Hid();
  EXPECT_TRUE(LoadHid());
  EXPECT_EQ(HidUseCount(), 2);
  EXPECT_EQ(Hid().RealLoads, first.RealLoads);
  EXPECT_EQ(Hid().LoadCount, first.LoadCount);
  EXPECT_EQ(Hid().LookedUp.size(), first.LookedUp.size());

  // The count goes from 2 to 1 here and nothing is freed; the second unload takes it to 0 and
  // frees the library.
  UnloadHid();
  EXPECT_EQ(Hid().RealFrees, 0u);
  UnloadHid();
  EXPECT_EQ(Hid().RealFrees, 1u);
  EXPECT_EQ(Hid().LoadCount, 0);
}

TEST_F(BindingSwitches, AMissingLibraryLeavesTheBindingUnloadedWithItsUseCounted) {
  winapi::SetModuleMissing(u"HID.dll");
  EXPECT_FALSE(LoadHid());
  EXPECT_FALSE(IsHidLoaded());
  // Unlike a missing name, a missing library keeps the use although the load answers false, so the
  // caller still owes an UnloadHid.
  EXPECT_EQ(HidUseCount(), 1);
  EXPECT_EQ(HidModuleHandle(), nullptr);
  EXPECT_TRUE(Hid().LookedUp.empty());
  EXPECT_EQ(BoundEntryPoints(HidSlots()), std::vector<std::string>{});

  // A use taken meanwhile only counts, and does not claim the library is bound.
  EXPECT_FALSE(LoadHid());
  EXPECT_EQ(HidUseCount(), 2);
  UnloadHid();
  UnloadHid();
  EXPECT_EQ(HidUseCount(), 0);
  EXPECT_EQ(Hid().RealFrees, 0u);
}

TEST_F(BindingSwitches, AMissingNameFailsTheLoadOnlyAfterEveryLookup) {
  // The first, a middle, the last name, and an entry point that an alias slot shares.
  for (const char* missing : {"HidD_GetHidGuid", "HidP_GetCaps", "HidP_TranslateUsagesToI8042ScanCodes",
                              "HidP_GetUsages"}) {
    SCOPED_TRACE(missing);
    // Clears the missing name and the counts of the previous round. No unload is needed in
    // between, as a load failing this way takes its own use back.
    winapi::ResetLoader();
    winapi::SetExportMissing(u"HID.dll", missing);
    EXPECT_FALSE(LoadHid());
    // The full list is expected even with the first name missing, so the lookups do not stop at a
    // failure; after them the library is freed and the slots already filled are emptied.
    EXPECT_EQ(Hid().LookedUp, EntryPoints(HidSlots()));
    EXPECT_EQ(Hid().RealLoads, 1u);
    EXPECT_EQ(Hid().RealFrees, 1u);
    EXPECT_EQ(Hid().LoadCount, 0);
    EXPECT_EQ(HidUseCount(), 0);
    EXPECT_FALSE(IsHidLoaded());
    EXPECT_EQ(BoundEntryPoints(HidSlots()), std::vector<std::string>{});
  }
}

TEST_F(BindingSwitches, NewerServicesStayUnboundOnOlderSystemsWithoutFailing) {
  const std::vector<std::string> xp = {"HidD_GetInputReport", "HidD_SetOutputReport"};
  const std::vector<std::string> all = {"HidD_GetInputReport", "HidD_SetOutputReport",
                                        "HidP_GetExtendedAttributes", "HidP_InitializeReportForID"};
  struct Case {
    winapi::OsVersion System;
    std::vector<std::string> Unbound;
  };
  // 5.1 binds everything, 5.0 leaves the two names of xp unbound and 4.0 all four. The last case
  // pairs 6.0 with the Windows 9x platform id: the number alone would pass, so the platform must
  // count too.
  for (const Case& c : {Case{{10, 0, 19045, VER_PLATFORM_WIN32_NT}, {}},
                        Case{{5, 1, 2600, VER_PLATFORM_WIN32_NT}, {}},
                        Case{{5, 0, 2195, VER_PLATFORM_WIN32_NT}, xp},
                        Case{{4, 0, 1381, VER_PLATFORM_WIN32_NT}, all},
                        Case{{4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS}, all},
                        Case{{6, 0, 0, VER_PLATFORM_WIN32_WINDOWS}, all}}) {
    SCOPED_TRACE(std::to_string(c.System.Major) + "." + std::to_string(c.System.Minor) + " platform " +
                 std::to_string(c.System.PlatformId));
    winapi::ResetLoader();
    winapi::SetOsVersion(c.System);
    // Names that are not looked up cannot fail the binding even when the library lacks them.
    for (const std::string& name : c.Unbound) winapi::SetExportMissing(u"HID.dll", name);

    ASSERT_TRUE(LoadHid());
    std::vector<std::string> unbound;
    for (const platform::SlotBinding& slot : HidSlots())
      if (!slot.IsBound()) unbound.emplace_back(slot.EntryPoint);
    EXPECT_EQ(unbound, c.Unbound);
    const std::vector<std::string> lookedUp = Hid().LookedUp;
    for (const std::string& name : c.Unbound)
      EXPECT_EQ(std::count(lookedUp.begin(), lookedUp.end(), name), 0) << name;
    // Needed before the next round: with a use outstanding, LoadHid would only count and the slots
    // would keep the previous system's binding.
    UnloadHid();
  }
}

NTSTATUS WINAPI RecordButtonCaps(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE, PHIDP_BUTTON_CAPS, PUSHORT,
                                 PHIDP_PREPARSED_DATA);
NTSTATUS WINAPI RecordValueCaps(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE, PHIDP_VALUE_CAPS, PUSHORT,
                                PHIDP_PREPARSED_DATA);

// Holds the arguments of the latest recorder call only. Caps is untyped so that button and value
// buffers fit the same field.
struct CapsCall {
  HIDP_REPORT_TYPE ReportType;
  USAGE UsagePage;
  USHORT LinkCollection;
  USAGE Usage;
  void* Caps;
  PUSHORT Length;
  PHIDP_PREPARSED_DATA PreparsedData;
} lastCall;

NTSTATUS WINAPI RecordButtonCaps(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                 USAGE usage, PHIDP_BUTTON_CAPS caps, PUSHORT length,
                                 PHIDP_PREPARSED_DATA preparsedData) {
  lastCall = {reportType, usagePage, linkCollection, usage, caps, length, preparsedData};
  // Differs from the status RecordValueCaps returns, so the caller's result shows which recorder
  // ran and that the status comes through unchanged.
  return HIDP_STATUS_BUFFER_TOO_SMALL;
}

NTSTATUS WINAPI RecordValueCaps(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                USAGE usage, PHIDP_VALUE_CAPS caps, PUSHORT length,
                                PHIDP_PREPARSED_DATA preparsedData) {
  lastCall = {reportType, usagePage, linkCollection, usage, caps, length, preparsedData};
  return HIDP_STATUS_USAGE_NOT_FOUND;
}

TEST_F(BindingSwitches, ButtonAndValueCapsAreTheSpecificServicesForAnyUsage) {
  ASSERT_TRUE(LoadHid());
  // Has to follow LoadHid, which fills the slots itself; the unload in TearDown empties them
  // again.
  HidP_GetSpecificButtonCaps = &RecordButtonCaps;
  HidP_GetSpecificValueCaps = &RecordValueCaps;
  auto* preparsed = reinterpret_cast<PHIDP_PREPARSED_DATA>(&lastCall);
  HIDP_BUTTON_CAPS buttons[2];
  HIDP_VALUE_CAPS values[2];
  USHORT length = 2;

  EXPECT_EQ(HidP_GetButtonCaps(HidP_Feature, buttons, &length, preparsed), HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(lastCall.ReportType, HidP_Feature);
  EXPECT_EQ(lastCall.UsagePage, 0);
  EXPECT_EQ(lastCall.LinkCollection, 0);
  EXPECT_EQ(lastCall.Usage, 0);
  EXPECT_EQ(lastCall.Caps, buttons);
  EXPECT_EQ(lastCall.Length, &length);
  EXPECT_EQ(lastCall.PreparsedData, preparsed);

  // Keeps the first call's record from satisfying the second round of checks.
  lastCall = {};
  EXPECT_EQ(HidP_GetValueCaps(HidP_Output, values, &length, preparsed), HIDP_STATUS_USAGE_NOT_FOUND);
  EXPECT_EQ(lastCall.ReportType, HidP_Output);
  EXPECT_EQ(lastCall.UsagePage, 0);
  EXPECT_EQ(lastCall.LinkCollection, 0);
  EXPECT_EQ(lastCall.Usage, 0);
  EXPECT_EQ(lastCall.Caps, values);
  EXPECT_EQ(lastCall.Length, &length);
  EXPECT_EQ(lastCall.PreparsedData, preparsed);
}

TEST_F(BindingSwitches, SetupApiFailsAsAWholeOnAnyMissingName) {
  // Each slot's name is tried in turn, as none is optional here. A missing name gives the use
  // back, while a missing library keeps it.
  for (const std::string& missing : EntryPoints(SetupApiSlots())) {
    SCOPED_TRACE(missing);
    winapi::ResetLoader();
    winapi::SetExportMissing(u"SetupApi.dll", missing);
    EXPECT_FALSE(LoadSetupApi());
    EXPECT_EQ(SetupApiUseCount(), 0);
    EXPECT_EQ(SetupApiModuleHandle(), nullptr);
    EXPECT_EQ(winapi::GetModuleStats(u"SetupApi.dll").LookedUp, EntryPoints(SetupApiSlots()));
    EXPECT_EQ(winapi::GetModuleStats(u"SetupApi.dll").RealFrees, 1u);
    EXPECT_EQ(BoundEntryPoints(SetupApiSlots()), std::vector<std::string>{});
  }
}

// With SetupApi.dll missing, its use stays counted (the device code gives it back only once HID.dll is
// bound); a later use must not answer true over empty slots, or the device code would call them.
TEST_F(BindingSwitches, AUseAfterAFailedSetupApiLoadIsNotReportedAsBound) {
  winapi::SetModuleMissing(u"SetupApi.dll");
  EXPECT_FALSE(LoadSetupApi());
  EXPECT_EQ(SetupApiUseCount(), 1);
  EXPECT_FALSE(LoadSetupApi());
  EXPECT_EQ(SetupDiGetClassDevs, nullptr);
  EXPECT_EQ(SetupApiUseCount(), 2);
}

}  // namespace
