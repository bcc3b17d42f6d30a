// tests/vm/wine/WineTesterTest.cpp - the Windows program under Wine on the kernel's HID stack: one
// console session on a uhid device, run as a user runs it.
//
// tools/vm/wine-test runs this inside the VM with a Wine prefix, an X display, udevd, Wine's services
// and desktop running and Wine's heap checks set up, and names Wine and the program in MARVIK_WINE and
// MARVIK_WINE_PROGRAM. Bare (MARVIK_WINE_BARE=1), nothing of Wine runs before the session and there
// is no udevd: the session's start brings up Wine's services and desktop, as in a prefix fresh from
// wineboot. Wine's HID stack (winebus's hidraw bus, hidclass, HID.dll and SetupApi.dll)
// sees the uhid device as the system's own. The cases run in order on the one session: listing,
// check-out, reports, a feature and an output report from the program's subcommands, the device
// unplugged and plugged back, the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/vm/TesterProcess.h"
#include "tests/vm/VmFixture.h"
#include "uhid/InputStream.h"

namespace vm_test {
namespace {

constexpr size_t kReportBytes = 64;
constexpr uint32_t kNumberedCount = 100;
constexpr double kReportsPerSecond = 20;  // what the program under Wine in the emulated VM keeps up with
// Long enough for the steps after "4. ReadBuffer" (each subcommand is a Wine program start).
constexpr int kSessionSeconds = 150;

const std::string kReadingOn = "I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled.";
const std::string kCheckedOutTrue = "I: KLVCheckOutByID: true";
const std::string kCheckedOutFalse = "I: KLVCheckOutByID: false";

std::string Environment(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

bool Bare() { return Environment("MARVIK_WINE_BARE") == "1"; }

// The program's lines end with CR LF.
std::string WithoutCr(std::string Line) {
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return Line;
}

bool StartsWith(const std::string& Line, const std::string& Prefix) { return Line.rfind(Prefix, 0) == 0; }
bool EndsWith(const std::string& Line, const std::string& Suffix) {
  return Line.size() >= Suffix.size() && Line.compare(Line.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

std::function<bool(const std::string&)> LineIs(const std::string& Expected) {
  return [Expected](const std::string& Line) { return WithoutCr(Line) == Expected; };
}

std::string Hex(const std::vector<uint8_t>& Bytes) {
  std::string Text;
  char Byte[4];
  for (uint8_t Value : Bytes) {
    std::snprintf(Byte, sizeof Byte, Text.empty() ? "%02x" : " %02x", Value);
    Text += Byte;
  }
  return Text;
}

// The sequence number of a shown numbered report ("Buffer: #0000123 ..."); -1 for another line.
long ShownNumber(const std::string& Line) {
  if (!StartsWith(Line, "Buffer: #")) return -1;
  return std::strtol(Line.c_str() + 9, nullptr, 10);
}

// Not one of the numbered reports: sent until the session shows one, so that the read thread's
// handle is known to be open before the numbered ones start.
std::vector<uint8_t> Probe(uint32_t Number) {
  std::string Text = "probe " + std::to_string(Number) + " ";
  Text.resize(kReportBytes, '.');
  return {Text.begin(), Text.end()};
}

// A whole report of the watched device (no report IDs: ID byte 0, then 64 bytes).
std::vector<uint8_t> Pattern(uint8_t Seed) {
  std::vector<uint8_t> Report(kReportBytes + 1, 0);
  for (size_t I = 1; I < Report.size(); ++I) Report[I] = static_cast<uint8_t>(Seed + I * 7);
  return Report;
}

// Wine's heap checks write "0123:warn:heap:..." (or err) on standard error.
std::vector<std::string> HeapWarnings(const std::string& Errors) {
  std::vector<std::string> Found;
  size_t Start = 0;
  while (Start < Errors.size()) {
    size_t End = Errors.find('\n', Start);
    if (End == std::string::npos) End = Errors.size();
    const std::string Line = Errors.substr(Start, End - Start);
    if (Line.find(":warn:heap:") != std::string::npos || Line.find(":err:heap:") != std::string::npos)
      Found.push_back(Line);
    Start = End + 1;
  }
  return Found;
}

class WineTester : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Wine = Environment("MARVIK_WINE");
    Program = Environment("MARVIK_WINE_PROGRAM");
    Device = std::make_unique<uhid::Device>(WatchedSpec());
    Session = std::make_unique<TTesterProcess>(
        std::vector<std::string>{Wine, Program, "--console", "--seconds", std::to_string(kSessionSeconds)});
    // The first start of a program in the VM loads much of Wine from the host's disk.
    ReadingLine = Session->WaitForLine(LineIs(kReadingOn), 0, 300s);
  }
  static void TearDownTestSuite() {
    Session.reset();
    Device.reset();
  }

  void SetUp() override {
    ASSERT_FALSE(Wine.empty() || Program.empty()) << "run through tools/vm/wine-test";
    ASSERT_GE(ReadingLine, 0) << "the session did not start reading; output:\n"
                              << testing::PrintToString(Session->Lines()) << "\nerrors:\n" << Session->Errors();
  }

  // A subcommand of the program, under Wine beside the session; its exit code, or -1.
  static int RunSubcommand(const std::vector<std::string>& Arguments, std::string& Errors) {
    std::vector<std::string> Argv = {Wine, Program};
    Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
    TTesterProcess Command(Argv);
    const std::optional<int> Exit = Command.WaitExit(180s);
    Errors = Command.Errors();
    AllErrors += Errors;
    return Exit.value_or(-1);
  }

  static std::vector<std::string> SessionLines() {
    std::vector<std::string> Lines = Session->Lines();
    std::transform(Lines.begin(), Lines.end(), Lines.begin(), WithoutCr);
    return Lines;
  }

  static inline std::string Wine, Program;
  static inline std::unique_ptr<uhid::Device> Device;
  static inline std::unique_ptr<TTesterProcess> Session;
  static inline int ReadingLine = -1;
  static inline std::string AllErrors;  // of the subcommands
};

// The uhid device has no USB parent: winebus names "hidraw" its maker. Wine adds a mouse and a
// keyboard of its own.
TEST_F(WineTester, EnumerateListsTheUhidDeviceAndWinesOwnTwo) {
  const std::vector<std::string> Lines = SessionLines();
  const auto Start = std::find(Lines.begin(), Lines.end(), "I: EnumerateStart----");
  const auto Finish = std::find(Start, Lines.end(), "I: EnumerateFinish----");
  ASSERT_NE(Finish, Lines.end()) << testing::PrintToString(Lines);
  std::vector<std::string> Listed(Start + 1, Finish);
  std::sort(Listed.begin(), Listed.end());
  ASSERT_EQ(Listed.size(), 3u) << testing::PrintToString(Listed);
  EXPECT_EQ(Listed[0], "I: " + WatchedSpec().Name + "\t65042\thidraw");
  EXPECT_TRUE(StartsWith(Listed[1], "I: Wine HID keyboard\t") && EndsWith(Listed[1], "\tThe Wine Project")) << Listed[1];
  EXPECT_TRUE(StartsWith(Listed[2], "I: Wine HID mouse\t") && EndsWith(Listed[2], "\tThe Wine Project")) << Listed[2];
}

TEST_F(WineTester, TheWatchedDeviceIsCheckedOutBeforeReadingStarts) {
  const std::vector<std::string> Lines = SessionLines();
  const auto CheckedOut = std::find(Lines.begin(), Lines.end(), kCheckedOutTrue);
  EXPECT_LT(CheckedOut - Lines.begin(), ReadingLine) << testing::PrintToString(Lines);
}

// Reports sent before the read thread has opened its handle are not kept for it, as on Windows: the
// numbered reports start once a probe has come through.
TEST_F(WineTester, NumberedReportsAreShownOnceEachInOrderByteExact) {
  bool ProbeShown = false;
  for (uint32_t Number = 0; Number < 400 && !ProbeShown; ++Number) {
    Device->SendInput(Probe(Number));
    ProbeShown = Session->WaitForLine([](const std::string& L) { return StartsWith(L, "Buffer: probe "); }, 0, 250ms) >= 0;
  }
  ASSERT_TRUE(ProbeShown) << "no report came through; errors:\n" << Session->Errors();

  uhid::InputStream Stream(*Device, [](uint32_t Sequence) { return uhid::NumberedReport(Sequence, kReportBytes); },
                           kReportsPerSecond, kNumberedCount);
  ASSERT_TRUE(Stream.WaitDone(60s));
  ASSERT_EQ(Stream.Sent(), kNumberedCount);
  // Its hex line is the last line the session writes for it.
  const std::string LastHex = "Buffer (hex): " + Hex(uhid::NumberedReport(kNumberedCount - 1, kReportBytes));
  EXPECT_GE(Session->WaitForLine(LineIs(LastHex), 0, 60s), 0) << "the last report was not shown";

  const std::vector<std::string> Lines = SessionLines();
  uint32_t Next = 0;
  size_t Shown = 0;
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (ShownNumber(Lines[I]) < 0) continue;
    ++Shown;
    if (Next >= kNumberedCount) continue;
    const std::vector<uint8_t> Expected = uhid::NumberedReport(Next, kReportBytes);
    const std::string Text = "Buffer: " + std::string(Expected.begin(), Expected.end());
    if (Lines[I] != Text || I + 1 >= Lines.size() || Lines[I + 1] != "Buffer (hex): " + Hex(Expected)) {
      ADD_FAILURE() << "expected report " << Next << ", the session shows:\n"
                    << Lines[I] << "\n" << (I + 1 < Lines.size() ? Lines[I + 1] : "");
      break;
    }
    ++Next;
  }
  std::printf("wine_console: rate=%.0f sent=%u shown=%zu in_order=%u\n", kReportsPerSecond, Stream.Sent(), Shown, Next);
  EXPECT_EQ(Next, kNumberedCount) << "reports shown in order before the first one missing or wrong";
  EXPECT_EQ(Shown, kNumberedCount) << "every report once";
}

// The console session sends none itself: the subcommands send them through the same device code,
// beside the running session.
TEST_F(WineTester, AFeatureReportAndAnOutputReportReachTheDevice) {
  const std::vector<uint8_t> Feature = Pattern(0x11);
  const std::vector<uint8_t> Output = Pattern(0x80);
  std::string Errors;
  ASSERT_EQ(RunSubcommand({"feature", "set", "04d8:fe12", Hex(Feature)}, Errors), 0) << Errors;
  ASSERT_EQ(RunSubcommand({"output", "04d8:fe12", Hex(Output)}, Errors), 0) << Errors;

  const std::vector<uhid::Report> SetReports = Device->TakeSetReports();
  ASSERT_EQ(SetReports.size(), 1u);
  EXPECT_EQ(SetReports[0].Type, uhid::ReportType::Feature);
  EXPECT_EQ(SetReports[0].Number, 0);
  EXPECT_EQ(Hex(SetReports[0].Data), Hex(Feature));
  // The kernel passes an output on to the device after the write has returned.
  std::vector<uhid::Report> Outputs = Device->TakeOutput();
  for (int Wait = 0; Outputs.empty() && Wait < 50; ++Wait) {
    std::this_thread::sleep_for(100ms);
    Outputs = Device->TakeOutput();
  }
  ASSERT_EQ(Outputs.size(), 1u);
  EXPECT_EQ(Hex(Outputs[0].Data), Hex(Output));
}

// winebus hears of the hidraw node going and coming from udevd; each change reaches the session as a
// device-change broadcast to the controller's hidden window, and the session rescans. After the device
// is back the session checks it out again; reading it would need "4. ReadBuffer" again, which the
// console does not press.
TEST_F(WineTester, TheDeviceUnpluggedAndPluggedBackIsNoticedAndCheckedOutAgain) {
  // Without udevd, Wine 8.0's winebus scans /dev itself: it misses some removals and never makes a
  // device of a node that comes back.
  if (Bare()) GTEST_SKIP() << "winebus without udevd does not follow a device plugged back";
  const size_t Mark = Session->Lines().size();
  const auto SinceMark = [Mark] {
    const std::vector<std::string> Lines = SessionLines();
    return testing::PrintToString(std::vector<std::string>(Lines.begin() + std::min(Mark, Lines.size()), Lines.end()));
  };
  Device->Destroy();
  const int Gone = Session->WaitForLine(LineIs(kCheckedOutFalse), Mark, 60s);
  ASSERT_GE(Gone, 0) << "the removal was not noticed; the session wrote " << SinceMark() << "; Wine's messages:\n"
                     << Session->Errors();
  Device->Create();
  EXPECT_GE(Session->WaitForLine(LineIs(kCheckedOutTrue), static_cast<size_t>(Gone), 60s), 0)
      << "the device's return was not noticed; the session wrote " << SinceMark() << "; Wine's messages:\n"
      << Session->Errors();
}

// POSIX lets a read return less than it asked for before the end of the file, and network and FUSE file
// systems do so at their transfer size. Wine's loader reads each section of a program whose sections do
// not start on a page of the file with one read and leaves what that did not fill zero; such a program
// then died at its first call into the zeroed part. The program copied into a folder where every read
// of more than 500 KiB returns 500 KiB (ShortReads.c, preloaded into Wine) starts as from anywhere else.
TEST_F(WineTester, TheProgramStartsFromAFileSystemWhoseReadsComeBackShort) {
  const std::filesystem::path Folder = "/tmp/short-reads";
  std::filesystem::create_directories(Folder);
  const std::filesystem::path Copy = Folder / std::filesystem::path(Program).filename();
  std::filesystem::copy_file(Program, Copy, std::filesystem::copy_options::overwrite_existing);
  const bool Wine64 = EndsWith(Wine, "64");
  const std::filesystem::path Library = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                        (Wine64 ? "short-reads-x86_64.so" : "short-reads-i386.so");
  ASSERT_TRUE(std::filesystem::exists(Library)) << Library;

  TTesterProcess List({"/usr/bin/env", "LD_PRELOAD=" + Library.string(), Wine, Copy.string(), "list",
                       "04d8:fe12", "--brief"});
  const std::optional<int> Exit = List.WaitExit(180s);
  EXPECT_EQ(Exit, 0) << "output:\n"
                     << testing::PrintToString(List.Lines()) << "\nWine's messages:\n"
                     << List.Errors();
  const std::vector<std::string> Lines = List.Lines();
  const auto Listed = [](const std::string& Line) { return Line.find("04d8:fe12") != std::string::npos; };
  EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(), Listed)) << testing::PrintToString(Lines);
}

TEST_F(WineTester, TheSessionEndsWithExitCode0AndNoHeapWarning) {
  EXPECT_EQ(Session->WaitExit(std::chrono::seconds(kSessionSeconds + 120)), 0) << Session->Errors();
  EXPECT_NE(Session->Errors().find("session ended"), std::string::npos) << Session->Errors();
  EXPECT_EQ(HeapWarnings(Session->Errors() + AllErrors), std::vector<std::string>{});
  for (const std::string& Line : SessionLines())
    EXPECT_TRUE(!StartsWith(Line, "E: ") || StartsWith(Line, "E: GetLastError: ")) << "an error in the session: " << Line;
}

}  // namespace
}  // namespace vm_test
