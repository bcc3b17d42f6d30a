// tests/app/CliReportsAndNamesTest.cpp - report IDs a device does not declare are refused alike by
// feature get and set, and what devices call themselves reaches the terminal only escaped. On the
// simulated bus.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/app/CliRun.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "tests/winapi/hidraw/HidrawFixture.h"
#include "winapi/sim/SimBus.h"

namespace {

class CliReportsAndNames : public testing::Test {
protected:
  void SetUp() override { sim::Bus::Instance().Reset(); }
};

TEST_F(CliReportsAndNames, GetAndSetRefuseAReportIdTheDeviceDoesNotDeclare) {
  struct TCase {
    std::vector<std::string_view> Args;
    int ExitCode;
    std::string Notes;  // the start of the notes
  };
  const TCase Cases[] = {
      {{"feature", "get", "--simulate", "04d8:fe12", "5"}, 2,
       "marvik-hid-tester: the device has no feature report with ID 5 (its feature report IDs: 0)\n"},
      {{"feature", "set", "--simulate", "04d8:fe12", "05 11"}, 2,
       "marvik-hid-tester: the device has no feature report with ID 5 (its feature report IDs: 0)\n"},
      {{"input", "get", "--simulate", "1209:0001", "3"}, 2,
       "marvik-hid-tester: the device has no input report with ID 3 (its input report IDs: 0)\n"},
      // A report the device declares but does not answer: the device's refusal, in words, with its
      // cause.
      {{"input", "get", "--simulate", "1209:0001", "0"}, 1,
       "marvik-hid-tester: the device gave no input report 0: the device refused the request: A device attached to "
       "the system is not functioning. (simulated device: no answer for input report 0)\n"},
  };
  for (const TCase& Case : Cases) {
    const TCliRun Result = RunCli(Case.Args);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Case.Args[0] << " " << Case.Args.back();
    EXPECT_EQ(Result.Notes.substr(0, Case.Notes.size()), Case.Notes);
    EXPECT_EQ(Result.Out, "");
  }
}

// A hidraw node (a fake sysfs tree and a FIFO) whose feature report is longer than the kernel's
// report requests carry: the refusal says why.
TEST_F(CliReportsAndNames, AFeatureReportTooLongForTheSystemSaysSo) {
  hidrawtest::FakeTree Tree;
  hidrawtest::FakeHid Hid;
  Hid.Descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                    0x96, 0xFF, 0x3F, 0x09, 0x04, 0xB1, 0x02, 0xC0};  // 16383 feature bytes, 16384 with the ID
  Tree.Add(Hid);
  hidraw::Provider& Provider = hidraw::Provider::Instance();
  Provider.SetRoots(Tree.Roots());
  const std::string Cause =
      "the system cannot pass a report of 16384 bytes to the device (The supplied user buffer is not valid for the "
      "requested operation.)\n";
  const TCliRun Get = RunCli({"feature", "get", "04d8:fe12", "0"});
  EXPECT_EQ(Get.ExitCode, 1);
  EXPECT_EQ(Get.Notes, "marvik-hid-tester: the device gave no feature report 0: " + Cause);
  const TCliRun Set = RunCli({"feature", "set", "04d8:fe12", "00 01"});
  EXPECT_EQ(Set.ExitCode, 1);
  EXPECT_NE(Set.Notes.find("marvik-hid-tester: the device did not take the feature report: " + Cause), std::string::npos)
      << Set.Notes;
  Provider.SetRoots({});
}

// A hidraw node that fails the kernel's report requests (a FIFO knows no hidraw ioctls): the
// system's message, and beside it the call that failed with the system's own text.
TEST_F(CliReportsAndNames, AFailedRequestShowsItsCauseBesideTheSystemsMessage) {
  hidrawtest::FakeTree Tree;
  hidrawtest::FakeHid Hid;
  Hid.Descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                    0x95, 0x08, 0x09, 0x04, 0xB1, 0x02, 0x09, 0x05, 0x91, 0x02, 0xC0};  // 8 feature, 8 output bytes
  Tree.Add(Hid);
  hidraw::Provider& Provider = hidraw::Provider::Instance();
  Provider.SetRoots(Tree.Roots());
  const std::string NotSupported = "The request is not supported.";
  struct TCase {
    std::vector<std::string_view> Args;
    std::string Notes;
  };
  const TCase Cases[] = {
      {{"feature", "get", "04d8:fe12", "0"},
       "marvik-hid-tester: the device gave no feature report 0: " + NotSupported +
           " (HIDIOCGFEATURE(9): Inappropriate ioctl for device (ENOTTY))\n"},
      {{"feature", "set", "04d8:fe12", "00 01"},
       "marvik-hid-tester: the device did not take the feature report: " + NotSupported +
           " (HIDIOCSFEATURE(9): Inappropriate ioctl for device (ENOTTY))\n"},
  };
  for (const TCase& Case : Cases) {
    const TCliRun Result = RunCli(Case.Args);
    EXPECT_EQ(Result.ExitCode, 1) << Case.Args[1];
    EXPECT_NE(Result.Notes.find(Case.Notes), std::string::npos) << Result.Notes;
  }
  Provider.SetRoots({});
}

TEST_F(CliReportsAndNames, DeviceNamesReachTheTerminalEscaped) {
  const std::string File = testing::TempDir() + "cli-hostile-name.rec";
  std::ofstream(File, std::ios::binary)
      << "N: Evil\x1b[31mBoard\x7f\n"
         "I: 3 1209 0007\n"
         "R: 50 05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 05 01 "
         "09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n";
  const TCliRun Text = RunCli({"list", "--simulate", "--replay", File});
  EXPECT_EQ(Text.ExitCode, 0) << Text.Notes;
  EXPECT_EQ(Text.Out.find('\x1b'), std::string::npos) << Text.Out;
  EXPECT_EQ(Text.Out.find('\x7f'), std::string::npos);
  EXPECT_NE(Text.Out.find("  1209:0007  Evil\\x1b[31mBoard\\x7f\n"), std::string::npos) << Text.Out;

  const TCliRun Json = RunCli({"list", "--simulate", "--replay", File, "--json"});
  EXPECT_EQ(Json.ExitCode, 0) << Json.Notes;
  EXPECT_NE(Json.Out.find("\"product_string\": \"Evil\\u001b[31mBoard\\u007f\""), std::string::npos) << Json.Out;
}

}  // namespace
