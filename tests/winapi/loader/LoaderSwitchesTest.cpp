// tests/winapi/loader/LoaderSwitchesTest.cpp - the loader's test switches, and the parts of its
// contract that only our loader can be asked about: load statistics, search flags, stale handles.
#include <gtest/gtest.h>

#include <string>

#include "winapi/Windows.h"
#include "winapi/loader/LoaderSwitches.h"

namespace {

using winapi::WStr;

// Drives the loader through the Win32 calls a program would make and checks the outcome against
// the winapi switches and statistics, which a real system does not offer. Loaded modules,
// missing-module and missing-export marks, the reported system version and the error mode are
// state that outlives a single call, so the fixture resets the loader around each test. Within a
// test the usual path is to set a switch, make a Win32 call, then compare its result, the last
// error and the module's counters.
class LoaderSwitches : public testing::Test {
protected:
  void SetUp() override { winapi::ResetLoader(); }
  void TearDown() override { winapi::ResetLoader(); }
};

// The handle carries a load count that many tests never give back; the reset in TearDown clears
// it. The last error is left as the loader set it, so callers can check it right after.
HMODULE Load(const std::u16string& name, DWORD flags = 0) {
  return LoadLibraryExW(WStr(name), nullptr, flags);
}

TEST_F(LoaderSwitches, StatisticsCountRealLoadsAndFreesOnly) {
  HMODULE hid = Load(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  EXPECT_EQ(Load(u"hid"), hid);
  // Two loads brought the count to 2 and this free takes it to 1, so the module stays loaded: one
  // real load, no real free.
  FreeLibrary(hid);
  winapi::ModuleStats stats = winapi::GetModuleStats(u"HID.dll");
  EXPECT_EQ(stats.LoadCount, 1);
  EXPECT_EQ(stats.RealLoads, 1u);
  EXPECT_EQ(stats.RealFrees, 0u);

  // The count goes from 1 to 0 here, which is a real free, and the load that follows is the second
  // real one. The statistics add up over both lifetimes, while LoadCount covers only the current
  // one.
  FreeLibrary(hid);
  ASSERT_NE(Load(u"HID.dll"), nullptr);
  stats = winapi::GetModuleStats(u"hid");
  EXPECT_EQ(stats.LoadCount, 1);
  EXPECT_EQ(stats.RealLoads, 2u);
  EXPECT_EQ(stats.RealFrees, 1u);
}

TEST_F(LoaderSwitches, Kernel32StaysLoadedWhateverIsFreed) {
  HMODULE kernel32 = GetModuleHandleW(WStr(u"kernel32"));
  ASSERT_NE(kernel32, nullptr);
  EXPECT_EQ(Load(u"kernel32.dll"), kernel32);
  // Three frees stand against a single Load. Each must still report success, and the count must
  // end at 1 instead of dropping to 0 or below.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(kernel32));
  EXPECT_EQ(GetModuleHandleW(WStr(u"kernel32")), kernel32);
  EXPECT_NE(GetProcAddress(kernel32, "CancelIo"), nullptr);
  EXPECT_EQ(winapi::GetModuleStats(u"kernel32.dll").LoadCount, 1);
  // A null name yields the handle of the process's own module, and freeing that one reports
  // success too.
  EXPECT_TRUE(FreeLibrary(GetModuleHandleW(nullptr)));
}

TEST_F(LoaderSwitches, AMissingModuleCannotBeLoadedButALoadedCopyStays) {
  winapi::SetModuleMissing(u"HID.dll");
  // Clearing the last error first means that the expected code can only come from the call under
  // test.
  SetLastError(0);
  EXPECT_EQ(Load(u"HID.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(winapi::GetModuleStats(u"HID.dll").RealLoads, 0u);
  EXPECT_NE(Load(u"SetupApi.dll"), nullptr) << "only the named module is missing";

  winapi::SetModuleMissing(u"HID.dll", false);
  HMODULE hid = Load(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  // The mark only affects finding a module that is not loaded yet. HID.dll is already loaded here,
  // so the load by name returns the same handle and its exports still resolve.
  winapi::SetModuleMissing(u"HID.dll");
  EXPECT_EQ(Load(u"HID.dll"), hid);
  EXPECT_NE(GetProcAddress(hid, "HidD_GetAttributes"), nullptr);
}

TEST_F(LoaderSwitches, AMissingExportIsNotFoundAndTheOthersAre) {
  HMODULE hid = Load(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  // The export is hidden after the module was loaded, so the mark has to be consulted at each
  // lookup and not just at load time.
  winapi::SetExportMissing(u"HID.dll", "HidD_GetAttributes");
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(hid, "HidD_GetAttributes"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(hid, "HidD_GetHidGuid"), nullptr);

  winapi::SetExportMissing(u"HID.dll", "HidD_GetAttributes", false);
  EXPECT_NE(GetProcAddress(hid, "HidD_GetAttributes"), nullptr);
}

TEST_F(LoaderSwitches, LookupsAreRecordedInOrderWhetherFoundOrNot) {
  HMODULE setupApi = Load(u"SetupApi.dll");
  ASSERT_NE(setupApi, nullptr);
  // The returned addresses are ignored on purpose, since only the record counts. The comparison
  // below is exact: an extra, absent or reordered name fails it.
  GetProcAddress(setupApi, "SetupDiGetClassDevsW");
  GetProcAddress(setupApi, "SetupDiGetClassDevsA");
  GetProcAddress(setupApi, "SetupDiDestroyDeviceInfoList");
  EXPECT_EQ(winapi::GetModuleStats(u"SetupApi.dll").LookedUp,
            (std::vector<std::string>{"SetupDiGetClassDevsW", "SetupDiGetClassDevsA",
                                      "SetupDiDestroyDeviceInfoList"}));
}

TEST_F(LoaderSwitches, TheChosenVersionIsReported) {
  for (const winapi::OsVersion version : {winapi::OsVersion{5, 0, 2195, VER_PLATFORM_WIN32_NT},
                                          winapi::OsVersion{4, 0, 1381, VER_PLATFORM_WIN32_NT},
                                          winapi::OsVersion{4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS}}) {
    // Each version replaces the one before it, with no reset in between.
    winapi::SetOsVersion(version);
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // GetVersionExW is declared for the shorter structure and tells the extended one by its size
    // field, hence the cast and the need to set the size first.
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    EXPECT_EQ(info.dwMajorVersion, version.Major);
    EXPECT_EQ(info.dwMinorVersion, version.Minor);
    EXPECT_EQ(info.dwBuildNumber, version.Build);
    EXPECT_EQ(info.dwPlatformId, version.PlatformId);
  }
  // Without a chosen version the loader reports 10.0, so the reset must drop the last entry of the
  // list above.
  winapi::ResetLoader();
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);

  // The plain structure has 276 bytes and the extended one 284, so 277 matches neither and the
  // call must fail.
  info.dwOSVersionInfoSize = sizeof(info) + 1;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(LoaderSwitches, TheLastLoadRequestIsRecordedWithTheErrorModeInForce) {
  EXPECT_FALSE(winapi::LastLoadRequest().has_value());
  SetErrorMode(SEM_FAILCRITICALERRORS);
  Load(u"nosuch.dll", LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The mode is put back before the request is read, so the check below passes only if the mode
  // was captured during the load.
  SetErrorMode(0);
  const auto request = winapi::LastLoadRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->Name, u"nosuch.dll");
  EXPECT_EQ(request->Flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
  EXPECT_EQ(request->ErrorMode, static_cast<UINT>(SEM_FAILCRITICALERRORS));
}

TEST_F(LoaderSwitches, ResetUnloadsAndForgetsEverything) {
  // One change of each kind is made first, so that the reset has something to undo in every area
  // checked below.
  ASSERT_NE(Load(u"HID.dll"), nullptr);
  winapi::SetModuleMissing(u"SetupApi.dll");
  winapi::SetExportMissing(u"kernel32.dll", "CancelIo");
  winapi::SetOsVersion({5, 0, 2195, VER_PLATFORM_WIN32_NT});
  SetErrorMode(SEM_FAILCRITICALERRORS);

  winapi::ResetLoader();
  EXPECT_FALSE(winapi::LastLoadRequest().has_value());
  EXPECT_EQ(GetModuleHandleW(WStr(u"HID.dll")), nullptr);
  const winapi::ModuleStats stats = winapi::GetModuleStats(u"HID.dll");
  EXPECT_EQ(stats.LoadCount, 0);
  EXPECT_EQ(stats.RealLoads, 0u);
  EXPECT_TRUE(stats.LookedUp.empty());
  // This succeeds only if the reset removed the missing mark set above; the next line does the
  // same for the hidden export.
  EXPECT_NE(Load(u"SetupApi.dll"), nullptr);
  EXPECT_NE(GetProcAddress(GetModuleHandleW(WStr(u"kernel32")), "CancelIo"), nullptr);
  EXPECT_EQ(GetErrorMode(), 0u);
}

TEST_F(LoaderSwitches, SwitchesRefuseModulesThatAreNotBuiltIn) {
  EXPECT_THROW(winapi::SetModuleMissing(u"user32.dll"), std::invalid_argument);
  // The file name matches a built-in module, but the directory does not, so the full path has to
  // count.
  EXPECT_THROW(winapi::GetModuleStats(u"C:\\elsewhere\\hid.dll"), std::invalid_argument);
}

// A search that leaves out the system directory cannot find a system module that is not loaded.
TEST_F(LoaderSwitches, SearchFlagsDecideWhetherTheSystemDirectoryIsSearched) {
  struct Case {
    DWORD Flags;
    bool Found;
  };
  // Found is true where the flags leave the system directory in the search: no flags at all, the
  // SYSTEM32 flags, and DEFAULT_DIRS, which includes it. The application, load and user
  // directories alone do not reach it.
  for (const Case c : {Case{0, true}, Case{LOAD_LIBRARY_SEARCH_SYSTEM32, true},
                       Case{LOAD_LIBRARY_SEARCH_DEFAULT_DIRS, true},
                       Case{LOAD_LIBRARY_SEARCH_SYSTEM32_NO_FORWARDER, true},
                       Case{LOAD_LIBRARY_SEARCH_APPLICATION_DIR, false},
                       Case{LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS, false},
                       Case{LOAD_WITH_ALTERED_SEARCH_PATH, true},
                       Case{LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES, true}}) {
    SCOPED_TRACE(c.Flags);
    // A copy left loaded by the previous case would be found by name whatever the flags are, and
    // the cases expecting a failure would break.
    winapi::ResetLoader();
    HMODULE hid = Load(u"HID.dll", c.Flags);
    EXPECT_EQ(hid != nullptr, c.Found);
    if (!c.Found) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
  }
  // A full path into the system directory needs no search, and a loaded module is found by name.
  winapi::ResetLoader();
  HMODULE hid = Load(u"C:\\windows\\system32\\HID.dll", LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  ASSERT_NE(hid, nullptr);
  // The same name and flag failed in the table above; it works now only because the module is
  // already loaded.
  EXPECT_EQ(Load(u"HID.dll", LOAD_LIBRARY_SEARCH_APPLICATION_DIR), hid);
}

TEST_F(LoaderSwitches, BadLoadArgumentsAreRefused) {
  // Its address merely serves as a non-null second argument, a reserved parameter that must be
  // null.
  int file = 0;
  for (HMODULE result : {LoadLibraryExW(WStr(u"HID.dll"), &file, 0),
                         LoadLibraryExW(WStr(u"HID.dll"), nullptr, 0x80000000u),
                         LoadLibraryExW(WStr(u"HID.dll"), nullptr,
                                        LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_SEARCH_SYSTEM32),
                         LoadLibraryW(nullptr)}) {
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Arguments are checked before anything is loaded, so refused calls leave no trace in the
  // statistics.
  EXPECT_EQ(winapi::GetModuleStats(u"HID.dll").RealLoads, 0u);
}

TEST_F(LoaderSwitches, AHandleOfAnUnloadedModuleIsRefused) {
  HMODULE hid = Load(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  ASSERT_TRUE(FreeLibrary(hid));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(hid, "HidD_GetHidGuid"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The refused lookup left the same error code behind, so it has to be cleared again for the next
  // check to mean anything.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(hid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(nullptr));
  // Only the first free counts; the refused ones, for the stale and the null handle, add nothing.
  EXPECT_EQ(winapi::GetModuleStats(u"HID.dll").RealFrees, 1u);
}

TEST_F(LoaderSwitches, OrdinalsAndTheProcessModuleExportNothing) {
  HMODULE hid = Load(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  SetLastError(0);
  // GetProcAddress takes a pointer value that fits in 16 bits as an ordinal and not as a string,
  // so this asks for ordinal 1.
  EXPECT_EQ(GetProcAddress(hid, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  SetLastError(0);
  // The process module is a valid handle, so the error names the missing export and not a missing
  // module, even though HID.dll is loaded at this point.
  EXPECT_EQ(GetProcAddress(GetModuleHandleW(nullptr), "HidD_GetHidGuid"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

}  // namespace
