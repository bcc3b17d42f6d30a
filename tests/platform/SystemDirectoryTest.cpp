// tests/platform/SystemDirectoryTest.cpp - the binding loads HID.dll from the system directory even
// when a HID.dll lies beside the program (the build puts a decoy there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "platform/Hid.h"

namespace {

std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

std::wstring ModuleFileName(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, length);
}

TEST(SystemDirectory, TheDecoyBesideTheProgramIsNotTheOneBound) {
  const std::wstring program = ModuleFileName(nullptr);
  const std::wstring decoy = program.substr(0, program.find_last_of(L'\\') + 1) + L"HID.dll";
  ASSERT_NE(GetFileAttributesW(decoy.c_str()), INVALID_FILE_ATTRIBUTES) << "the decoy is missing";

  ASSERT_TRUE(LoadHid());
  GUID guid{};
  HidD_GetHidGuid(&guid);
  const std::wstring bound = ModuleFileName(HidModuleHandle());
  UnloadHid();

  const GUID hidClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  EXPECT_TRUE(guid == hidClass);
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(Lower(bound), Lower(std::wstring(system, length) + L"\\hid.dll"));
}

// The plain search order starts beside the program: there the decoy is what a name finds, which is why
// the binding must not load by the plain search.
TEST(SystemDirectory, ThePlainSearchWouldHaveFoundTheDecoy) {
  HMODULE decoy = LoadLibraryW(L"HID.dll");
  ASSERT_NE(decoy, nullptr);
  auto getHidGuid = reinterpret_cast<THidD_GetHidGuid>(
      reinterpret_cast<void (*)()>(GetProcAddress(decoy, "HidD_GetHidGuid")));
  ASSERT_NE(getHidGuid, nullptr);
  GUID guid{};
  getHidGuid(&guid);
  FreeLibrary(decoy);
  EXPECT_EQ(guid.Data1, 0x0BADF00Du);
}

}  // namespace
