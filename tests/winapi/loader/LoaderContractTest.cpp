// tests/winapi/loader/LoaderContractTest.cpp - the Win32 loader contract our modules rely on: module
// names, load counts, export lookup, error codes, error mode and version. Runs against our loader and,
// on the windows preset, against the system's.
#include <gtest/gtest.h>

#include <string>

#include "winapi/Windows.h"

namespace {

using winapi::WStr;

// Unlike Take, this records nothing, so the test that calls it must free each load itself.
HMODULE Load(const std::u16string& name) { return LoadLibraryW(WStr(name)); }

// Gives back every load a test took on a module, so that the next test finds it unloaded.
class LoaderContract : public testing::Test {
protected:
  void TearDown() override {
    // A module taken several times is in the list several times, and each entry pays back one load
    // count.
    for (HMODULE module : taken_) FreeLibrary(module);
  }
  HMODULE Take(const std::u16string& name, DWORD flags = 0) {
    HMODULE module = LoadLibraryExW(WStr(name), nullptr, flags);
    // Failed loads are left out, as they took no count.
    if (module) taken_.push_back(module);
    return module;
  }

private:
  std::vector<HMODULE> taken_;
};

TEST_F(LoaderContract, Kernel32IsAlwaysLoadedAndExportsCancelIo) {
  HMODULE kernel32 = GetModuleHandleW(WStr(u"kernel32.dll"));
  ASSERT_NE(kernel32, nullptr);
  EXPECT_NE(GetProcAddress(kernel32, "CancelIo"), nullptr);
  // A null name means the program's own module, which must differ from kernel32.
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(GetModuleHandleW(nullptr), kernel32);
}

TEST_F(LoaderContract, EveryFormOfAModuleNameNamesTheSameModule) {
  HMODULE hid = Take(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  // A name without an extension gets .dll added, so hid and a path ending in HID both lead to
  // hid.dll. Case does not matter.
  for (const std::u16string name : {u"hid", u"HID", u"hid.DLL", u"Hid.Dll",
                                    u"C:\\windows\\system32\\hid.dll", u"C:\\WINDOWS\\System32\\HID"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // Each pass adds a load, so with the first one TearDown frees this module 7 times.
    EXPECT_EQ(Take(name), hid);
    // Looking a handle up does not raise the load count, so there is nothing to give back.
    EXPECT_EQ(GetModuleHandleW(WStr(name)), hid);
  }
}

TEST_F(LoaderContract, OnlyTheLastFreeUnloads) {
  // The counting below only works from zero: two loads make 2, the first free leaves 1 and the
  // module stays, the second reaches 0 and unloads it.
  ASSERT_EQ(GetModuleHandleW(WStr(u"SetupApi.dll")), nullptr) << "loaded before the test";
  HMODULE first = Load(u"SetupApi.dll");
  HMODULE second = Load(u"setupapi");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleW(WStr(u"SetupApi.dll")), first);
  EXPECT_TRUE(FreeLibrary(second));
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(WStr(u"SetupApi.dll")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(LoaderContract, ModulesThatDoNotExistAreNotFound) {
  // A trailing dot says that the name has no extension, so hid. is not completed to hid.dll. A
  // full path is taken as written and not reduced to its file name.
  for (const std::u16string name : {u"nosuchmodule.dll", u"hid.", u"hidd.dll",
                                    u"C:\\nowhere\\hid.dll"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    SetLastError(0);
    EXPECT_EQ(Take(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
}

TEST_F(LoaderContract, TheSystemDirectorySearchFindsTheSystemModules) {
  EXPECT_NE(Take(u"HID.dll", LOAD_LIBRARY_SEARCH_SYSTEM32), nullptr);
  EXPECT_NE(Take(u"SetupApi.dll", LOAD_LIBRARY_SEARCH_SYSTEM32), nullptr);
  EXPECT_NE(Take(u"kernel32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32), nullptr);
}

TEST_F(LoaderContract, ExportsAreFoundByTheirExactNameOnly) {
  HMODULE hid = Take(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  EXPECT_NE(GetProcAddress(hid, "HidD_GetHidGuid"), nullptr);
  EXPECT_NE(GetProcAddress(hid, "HidP_GetUsages"), nullptr);
  // HidP_GetButtons is a name of the binding, not of the library; names are case-sensitive.
  for (const char* name : {"HidP_GetButtons", "hidd_gethidguid", "HidD_GetHidGuidW", ""}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(hid, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
}

TEST_F(LoaderContract, HidReportsTheHidInterfaceClass) {
  HMODULE hid = Take(u"HID.dll");
  ASSERT_NE(hid, nullptr);
  const FARPROC entry = GetProcAddress(hid, "HidD_GetHidGuid");
  // The calling convention and signature must match the export exactly, as nothing checks them
  // after the cast.
  auto getHidGuid = reinterpret_cast<void(WINAPI*)(LPGUID)>(reinterpret_cast<void (*)()>(entry));
  ASSERT_NE(getHidGuid, nullptr);
  GUID guid{};
  getHidGuid(&guid);
  const GUID expected = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  EXPECT_TRUE(guid == expected);
}

TEST_F(LoaderContract, SetErrorModeReturnsThePreviousMode) {
  // The error mode belongs to the whole process, so it is saved here and put back below for the
  // other tests.
  const UINT original = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(GetErrorMode() & SEM_FAILCRITICALERRORS, static_cast<UINT>(SEM_FAILCRITICALERRORS));
  // Only the one bit is compared, because the previous mode may have others set.
  EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX) & SEM_FAILCRITICALERRORS,
            static_cast<UINT>(SEM_FAILCRITICALERRORS));
  SetErrorMode(original);
  EXPECT_EQ(GetErrorMode(), original);
}

TEST_F(LoaderContract, VersionIsAnNtSystemInEitherRecord) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_GE(info.dwMajorVersion, 5u);

  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  // The extended record begins with the same fields as the plain one, and dwOSVersionInfoSize
  // tells the function which of the two it was given.
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, info.dwMajorVersion);
  EXPECT_EQ(ex.dwMinorVersion, info.dwMinorVersion);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  OSVERSIONINFOW wrong{};
  // Two bytes short of the plain record, so the size fits neither form and the call must refuse
  // it.
  wrong.dwOSVersionInfoSize = sizeof(wrong) - 2;
  EXPECT_FALSE(GetVersionExW(&wrong));
}

}  // namespace
