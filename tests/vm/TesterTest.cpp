// tests/vm/TesterTest.cpp - the tester program's console session on real HID devices: every report of
// a device sending 1000 a second shown once, in order and byte-exact; the watched device unplugged
// and plugged back, and another device plugged in, while the session runs; the create-error block
// for a node the user may not open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/vm/TesterProcess.h"
#include "tests/vm/VmFixture.h"
#include "uhid/InputStream.h"

namespace vm_test {
namespace {

const std::string kTester = MARVIK_TESTER_PATH;
const std::string kReadingOn = "I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled.";
const std::string kCheckedOutTrue = "I: KLVCheckOutByID: true";
const std::string kCheckedOutFalse = "I: KLVCheckOutByID: false";
constexpr size_t kReportBytes = 64;

std::string Hex(const std::vector<uint8_t>& Bytes) {
  std::string Text;
  char Byte[4];
  for (uint8_t Value : Bytes) {
    std::snprintf(Byte, sizeof Byte, Text.empty() ? "%02x" : " %02x", Value);
    Text += Byte;
  }
  return Text;
}

std::string Shown(const std::vector<uint8_t>& Report) { return "Buffer: " + std::string(Report.begin(), Report.end()); }

bool Is(const std::string& Line, const std::string& Expected) { return Line == Expected; }
bool StartsWith(const std::string& Line, const std::string& Prefix) { return Line.rfind(Prefix, 0) == 0; }

// The sequence number of a shown numbered report ("Buffer: #0000123 ..."); -1 for another line.
long ShownNumber(const std::string& Line) {
  if (!StartsWith(Line, "Buffer: #")) return -1;
  return std::strtol(Line.c_str() + 9, nullptr, 10);
}

// A report that is not one of the numbered ones, sent until the session shows one: then the read
// thread's file is open and every later report is queued for it.
std::vector<uint8_t> Probe(uint32_t Number) {
  std::string Text = "probe " + std::to_string(Number) + " ";
  Text.resize(kReportBytes, '.');
  return {Text.begin(), Text.end()};
}

bool WaitUntilReading(TTesterProcess& Tester, uhid::Device& Device) {
  if (Tester.WaitForLine([](const std::string& L) { return Is(L, kReadingOn); }, 0, 60s) < 0) return false;
  for (uint32_t Number = 0; Number < 3000; ++Number) {
    Device.SendInput(Probe(Number));
    if (Tester.WaitForLine([](const std::string& L) { return StartsWith(L, "Buffer: probe "); }, 0, 20ms) >= 0)
      return true;
  }
  return false;
}

// Sends 200 probes at 200 a second and waits until the last is shown. Under emulation the first pass
// through the read path and the console translates its code, a stall of its own that says nothing of
// the rate the session keeps up.
bool WarmUp(TTesterProcess& Tester, uhid::Device& Device) {
  for (uint32_t Number = 0; Number < 200; ++Number) {
    Device.SendInput(Probe(100000 + Number));
    std::this_thread::sleep_for(5ms);
  }
  const std::string Last = Shown(Probe(100199));
  return Tester.WaitForLine([&](const std::string& L) { return L == Last; }, 0, 30s) >= 0;
}

class Tester : public testing::Test {};

// How the numbered reports 0 .. Count-1 were shown: how many of them in order before the first one
// missing or wrong (with what was shown in its place), and how many lines showed one of them.
struct TShownRun {
  uint32_t InOrder = 0;
  size_t Shown = 0;
  std::string FirstWrong;
};

TShownRun ShownRun(const std::vector<std::string>& Lines, uint32_t Count) {
  TShownRun Run;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const long Number = ShownNumber(Lines[I]);
    if (Number < 0 || Number >= static_cast<long>(Count)) continue;
    ++Run.Shown;
    if (!Run.FirstWrong.empty()) continue;
    const std::vector<uint8_t> Expected = uhid::NumberedReport(Run.InOrder, kReportBytes);
    const std::string Hex = I + 1 < Lines.size() ? Lines[I + 1] : "";
    if (Lines[I] == Shown(Expected) && Hex == "Buffer (hex): " + vm_test::Hex(Expected))
      ++Run.InOrder;
    else
      Run.FirstWrong = Lines[I] + "\n" + Hex;
  }
  return Run;
}

// The device keeps its own clock, as a real one does: a session that falls behind it loses reports
// from its ring of 32.
TEST_F(Tester, ConsoleShowsEveryReportOfA1000PerSecondDeviceOnceInOrderByteExact) {
  constexpr uint32_t Count = 1000;
  uhid::Device Device(WatchedSpec());
  TTesterProcess Session({kTester, "--console", "--seconds", "300"});
  ASSERT_TRUE(WaitUntilReading(Session, Device)) << Session.Errors();
  ASSERT_TRUE(WarmUp(Session, Device)) << Session.Errors();

  uhid::InputStream Stream(Device, [](uint32_t Sequence) { return uhid::NumberedReport(Sequence, kReportBytes); }, 1000,
                           Count, /*OwnClock=*/true);
  ASSERT_TRUE(Stream.WaitDone(30s));
  EXPECT_EQ(Stream.Sent(), Count);
  // The ring keeps the newest reports: the last one is shown unless the session stopped reading.
  const std::string Last = Shown(uhid::NumberedReport(Count - 1, kReportBytes));
  Session.WaitForLine([&](const std::string& L) { return L == Last; }, 0, 30s);
  Session.Interrupt();
  EXPECT_EQ(Session.WaitExit(60s), 0) << Session.Errors();

  const TShownRun Run = ShownRun(Session.Lines(), Count);
  std::printf("vm_console: rate=1000 sent=%u shown=%zu in_order=%u device_most_late_ms=%.1f\n", Stream.Sent(),
              Run.Shown, Run.InOrder, std::chrono::duration<double, std::milli>(Stream.MostLate()).count());
  EXPECT_EQ(Run.InOrder, Count) << "reports shown in order before the first one missing or wrong; in its place:\n"
                                << Run.FirstWrong;
  EXPECT_EQ(Run.Shown, Count) << "every report once";
}

// The console session cannot press "4. ReadBuffer" again: after the watched device came back it is
// checked out again but not read, as in the window. Another device plugged in meanwhile does not stop
// the reading.
TEST_F(Tester, WatchedDeviceUnpluggedAndReplugged3TimesWhileReadingThenACleanExit) {
  uhid::Device Device(WatchedSpec());
  TTesterProcess Session({kTester, "--console", "--seconds", "300"});
  ASSERT_TRUE(WaitUntilReading(Session, Device)) << Session.Errors();
  uhid::InputStream Stream(Device, [](uint32_t Sequence) { return uhid::NumberedReport(Sequence, kReportBytes); }, 50,
                           1000000);
  auto ShownFrom = [&](uint32_t Number) {
    return [Number](const std::string& L) { return ShownNumber(L) >= static_cast<long>(Number); };
  };
  ASSERT_GE(Session.WaitForLine(ShownFrom(0), 0, 30s), 0) << "no numbered report shown";

  // Another device arrives: the session checks the watched one out anew and goes on reading.
  size_t Mark = Session.Lines().size();
  uhid::DeviceSpec OtherSpec = NumberedSpec();
  uhid::Device Other(OtherSpec);
  const int Rechecked = Session.WaitForLine([](const std::string& L) { return Is(L, kCheckedOutTrue); }, Mark, 30s);
  ASSERT_GE(Rechecked, 0) << "the arrival of another device was not noticed";
  const uint32_t AfterArrival = Stream.Sent() + Stream.Refused();
  EXPECT_GE(Session.WaitForLine(ShownFrom(AfterArrival), static_cast<size_t>(Rechecked), 30s), 0)
      << "reading stopped when another device arrived";

  for (int Round = 1; Round <= 3; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    Mark = Session.Lines().size();
    Device.Destroy();
    const int Gone = Session.WaitForLine([](const std::string& L) { return Is(L, kCheckedOutFalse); }, Mark, 30s);
    ASSERT_GE(Gone, 0) << "the removal was not noticed";
    Device.Create();
    ASSERT_GE(Session.WaitForLine([](const std::string& L) { return Is(L, kCheckedOutTrue); }, static_cast<size_t>(Gone), 30s), 0)
        << "the device's return was not noticed";
  }
  Stream.Stop();
  Session.Interrupt();
  EXPECT_EQ(Session.WaitExit(60s), 0) << Session.Errors();
  EXPECT_NE(Session.Errors().find("session ended"), std::string::npos) << Session.Errors();
  // "1. Create" logs the last error as it found it: the one "E: " line of a session without errors.
  for (const std::string& Line : Session.Lines())
    EXPECT_TRUE(!StartsWith(Line, "E: ") || Line == "E: GetLastError: The operation completed successfully.")
        << "an error in the session: " << Line;
}

// The hidraw nodes are root's (0600): a user's session cannot open the device and "1. Create" shows
// its create-error block, with the device's registry properties and the system's text for the error.
TEST_F(Tester, ANodeTheUserCannotOpenGivesTheCreateErrorBlock) {
  const uhid::DeviceSpec Spec = WatchedSpec();
  uhid::Device Device(Spec);
  struct stat Node {};
  ASSERT_EQ(stat(Device.HidrawNode().c_str(), &Node), 0);
  ASSERT_EQ(Node.st_mode & 07777, 0600u) << "the kernel's nodes are root's alone";
  ASSERT_EQ(Node.st_uid, 0u);
  TTesterProcess Session({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", kTester,
                          "--console", "--seconds", "0"});
  ASSERT_EQ(Session.WaitExit(60s), 0) << Session.Errors();
  const std::vector<std::string> Lines = Session.Lines();
  const int Start = Session.WaitForLine([](const std::string& L) { return StartsWith(L, "E: HID DeviceCreateError; Message"); }, 0, 0s);
  ASSERT_GE(Start, 0) << "no create-error block in:\n" << testing::PrintToString(Lines);
  ASSERT_GE(Lines.size(), static_cast<size_t>(Start) + 13);
  const std::vector<std::string> Block(Lines.begin() + Start, Lines.begin() + Start + 13);
  const std::string Label = "E: HID DeviceCreateError; ";
  EXPECT_TRUE(StartsWith(Block[0], Label + "Message        : \\\\?\\hid#vid_04d8&pid_fe12#")) << Block[0];
  EXPECT_EQ(Block[1], Label + "ClassDescr     : HIDClass");
  EXPECT_EQ(Block[2], Label + "ClassGUID      : {745a17a0-74d3-11d0-b6fe-00a0c90f57da}");
  EXPECT_EQ(Block[3], Label + "DeviceDescr    : " + Spec.Name);
  EXPECT_EQ(Block[4], Label + "FriendlyName   : ");
  EXPECT_EQ(Block[5], Label + "Mfg            : (Standard system devices)");
  EXPECT_TRUE(StartsWith(Block[6], Label + "Driver         : {745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\")) << Block[6];
  EXPECT_EQ(Block[7], Label + "Characteristics: 0x00000100");
  EXPECT_EQ(Block[8], Label + "Enumeratorname : HID");
  EXPECT_EQ(Block[9], Label + "LocationInfo   : " + Spec.Phys);
  EXPECT_TRUE(StartsWith(Block[10], Label + "PhysDevObjName : \\Device\\")) << Block[10];
  EXPECT_EQ(Block[11], Label + "Service        : HidUsb");
  // The system's message, then the host's call and reason (the open, or the permission check that
  // answers for an open that takes long).
  EXPECT_TRUE(StartsWith(Block[12], "E: GetLastError                          : Access is denied. (")) << Block[12];
  EXPECT_NE(Block[12].find("(/dev/hidraw"), std::string::npos) << Block[12];
  EXPECT_TRUE(Block[12].ends_with("): Permission denied (EACCES))")) << Block[12];
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), kCheckedOutFalse), Lines.end());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "I: ReadBufferClick; FDevOK=false. ReadBuffer=Disabled."), Lines.end());
}

}  // namespace
}  // namespace vm_test
