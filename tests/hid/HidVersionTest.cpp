// tests/hid/HidVersionTest.cpp - THidDeviceController::HidVersion: which string block of the HID
// library's version resource gives the FileVersion, and that the library is read from the system
// directory. On the windows presets the system's own library answers (under Wine), whose version text
// is its own business; elsewhere the tests give our library the resources that systems ship.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "winapi/Windows.h"

namespace {

TEST(HidVersion, TheSystemLibraryHasAFileVersion) {
  EXPECT_FALSE(THidDeviceController::HidVersion().empty());
}

}  // namespace

// Our own version services can be given any resource.
#ifndef _WIN32
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/version/VersionSwitches.h"

namespace {

class HidVersionOfResource : public testing::Test {
protected:
  void SetUp() override { winapi::ResetLoader(); }
  void TearDown() override { winapi::ResetLoader(); }

  static void GiveLibrary(std::vector<winapi::VersionStringTable> Tables,
                          std::vector<std::pair<WORD, WORD>> Translations) {
    winapi::VersionResource Resource = winapi::DefaultHidVersionResource();
    Resource.StringTables = std::move(Tables);
    Resource.Translations = std::move(Translations);
    winapi::SetHidVersionResource(Resource);
  }
};

TEST_F(HidVersionOfResource, TheCurrentSystemsResourceGivesItsFileVersion) {
  EXPECT_EQ(THidDeviceController::HidVersion(), u"10.0.19041.1 (WinBuild.160101.0800)");
}

TEST_F(HidVersionOfResource, TheLibraryIsReadByItsSystemDirectoryPathOnly) {
  (void)THidDeviceController::HidVersion();
  WCHAR Directory[MAX_PATH];
  const UINT Length = GetSystemDirectoryW(Directory, MAX_PATH);
  const std::u16string Path = winapi::FromWBuf(Directory, Length) + u"\\HID.dll";
  const std::vector<std::u16string> Requests = winapi::VersionInfoRequests();
  ASSERT_FALSE(Requests.empty());
  for (const std::u16string& Request : Requests) EXPECT_EQ(Request, Path);
}

// Which block answers, by the blocks the resource has and the translations it names.
TEST_F(HidVersionOfResource, TheFileVersionComesFromTheFirstBlockThatHasOne) {
  struct Case {
    const char* What;
    std::vector<winapi::VersionStringTable> Tables;
    std::vector<std::pair<WORD, WORD>> Translations;
    std::u16string Expected;
  };
  const std::vector<Case> Cases = {
      {"an older system's code page 1252 block only, no translations",
       {{u"040904E4", {{u"FileVersion", u"5.1.2600.0"}}}},
       {},
       u"5.1.2600.0"},
      {"a German block that the translations name",
       {{u"040704B0", {{u"FileVersion", u"6.1.7601.17514"}}}},
       {{0x0407, 0x04B0}},
       u"6.1.7601.17514"},
      {"the Unicode block before the one the translations name",
       {{u"040704B0", {{u"FileVersion", u"german"}}}, {u"040904B0", {{u"FileVersion", u"unicode"}}}},
       {{0x0407, 0x04B0}, {0x0409, 0x04B0}},
       u"unicode"},
      {"a named block before the code page 1252 block, in the translations' order",
       {{u"040904E4", {{u"FileVersion", u"1252"}}},
        {u"0C0A04B0", {{u"FileVersion", u"spanish"}}},
        {u"040704B0", {{u"FileVersion", u"german"}}}},
       {{0x0C0A, 0x04B0}, {0x0407, 0x04B0}},
       u"spanish"},
      {"a named block without a FileVersion is passed over",
       {{u"040704B0", {{u"ProductVersion", u"6.1"}}}, {u"041D04B0", {{u"FileVersion", u"swedish"}}}},
       {{0x0407, 0x04B0}, {0x041D, 0x04B0}},
       u"swedish"},
      {"a block that nothing names is not found", {{u"040704B0", {{u"FileVersion", u"german"}}}}, {}, u""},
      {"a translation without its block", {}, {{0x0407, 0x04B0}}, u""},
      {"string tables without a FileVersion", {{u"040904B0", {{u"ProductVersion", u"10.0"}}}},
       {{0x0409, 0x04B0}}, u""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    GiveLibrary(C.Tables, C.Translations);
    EXPECT_EQ(THidDeviceController::HidVersion(), C.Expected);
  }
}

TEST_F(HidVersionOfResource, ALibraryWithoutAResourceHasNoVersion) {
  winapi::SetHidVersionResource(std::nullopt);
  EXPECT_EQ(THidDeviceController::HidVersion(), u"");
}

}  // namespace
#endif
