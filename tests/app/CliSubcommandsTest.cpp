// tests/app/CliSubcommandsTest.cpp - the subcommands on the simulated bus, in process, and the
// program's exit codes. Linux build: the simulated bus exists where winapi/ is ours.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "tests/app/CliRun.h"
#include "app/ConsoleFrontEnd.h"
#include "app/SimulatedScene.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/Recording.h"
#include "app/cli/ReplayTiming.h"
#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SimBus.h"

namespace {

std::string ReadFile(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  std::ostringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

void WriteFile(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

// Runs a subcommand as the program does, with its output and notes captured.
int CountOf(const std::string& Text, const std::string& Part) {
  int Count = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++Count;
  return Count;
}

class CliSubcommands : public testing::Test {
protected:
  void SetUp() override { sim::Bus::Instance().Reset(); }
  std::string TempPath(const char* Name) { return testing::TempDir() + "cli-" + Name; }
};

TEST_F(CliSubcommands, ListShowsEveryInterfaceOfTheScene) {
  const TCliRun Text = RunCli({"list", "--simulate"});
  EXPECT_EQ(Text.ExitCode, 0);
  EXPECT_NE(Text.Out.find("#1  04d8:fe12  Marvik HID Demo Board\n"), std::string::npos) << Text.Out;
  EXPECT_NE(Text.Out.find("    usage         0001:0002  Generic Desktop: Mouse\n"), std::string::npos);
  EXPECT_NE(Text.Out.find("    reports       input 65, output 65, feature 65 bytes"), std::string::npos);
  EXPECT_NE(Text.Out.find("    usb.ids       Microchip Technology, Inc.\n"), std::string::npos);
  EXPECT_NE(Text.Out.find("    cannot open   Access is denied.\n"), std::string::npos);

  const TCliRun Json = RunCli({"list", "--simulate", "--json"});
  EXPECT_EQ(Json.ExitCode, 0);
  EXPECT_EQ(CountOf(Json.Out, "\"index\": "), 3);
  EXPECT_NE(Json.Out.find("\"vendor_id\": 1240, \"product_id\": 65042, \"serial_number\": \"SIM-0001\", \"release_number\": 256"), std::string::npos)
      << Json.Out;
  EXPECT_NE(Json.Out.find("\"usage_page\": 65280, \"usage\": 1,"), std::string::npos);
  EXPECT_NE(Json.Out.find("\"open_error\": \"Access is denied.\""), std::string::npos);
  EXPECT_EQ(Json.Out.front(), '[');
}

TEST_F(CliSubcommands, DescriptorDecodesTheMouseThenItsCaps) {
  const TCliRun Result = RunCli({"descriptor", "--simulate", "1209:0001"});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Notes;
  EXPECT_NE(Result.Out.find("Report descriptor of 1209:0001 Simulated Mouse, 50 bytes:\n"), std::string::npos) << Result.Out;
  EXPECT_NE(Result.Out.find("0022  09 30               Usage (X)\n"), std::string::npos);
  EXPECT_NE(Result.Out.find("  Input: 1 button caps, 2 value caps, 5 data indices\n"), std::string::npos);
  EXPECT_NE(Result.Out.find("    1  Physical  Generic Desktop: Pointer  (parent 0)\n"), std::string::npos);

  const TCliRun Raw = RunCli({"descriptor", "--simulate", "--raw", "04d8:fe12:ff00:0001"});
  EXPECT_EQ(Raw.Out, "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 40 09 02 81 02 95 40 09 03 91 02 09 04 b1 02 c0\n");
}

TEST_F(CliSubcommands, DevicesThatCannotBeUsedSayWhy) {
  struct TCase {
    std::vector<std::string_view> Args;
    int ExitCode;
    const char* Notes;
  };
  const std::string TooLong(66 * 2, '0');
  const TCase Cases[] = {
      {{"descriptor", "--simulate", "abcd:0001"}, 1, "marvik-hid-tester: no HID device matches abcd:0001\n"},
      {{"read", "--simulate", "1209:0002", "--count", "1"}, 1,
       "marvik-hid-tester: the HID device 1209:0002 cannot be opened: Access is denied.\n"},
      {{"feature", "get", "--simulate", "1209:0001", "0"}, 1, "marvik-hid-tester: the device has no feature report\n"},
      {{"output", "--simulate", "04d8:fe12", TooLong}, 2,
       "marvik-hid-tester: the report has 66 bytes, the device's output reports have 65 (report ID byte included)\n"},
      {{"list", "--simulate", "--replay", "/nonexistent/x.rec"}, 2,
       "marvik-hid-tester: cannot read the recording /nonexistent/x.rec: No such file or directory\n"},
  };
  for (const TCase& Case : Cases) {
    const TCliRun Result = RunCli(Case.Args);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Case.Args[0];
    EXPECT_EQ(Result.Notes, Case.Notes);
  }
}

TEST_F(CliSubcommands, ReportsGoToAndComeFromTheDevice) {
  const TCliRun Set = RunCli({"feature", "set", "--simulate", "04d8:fe12", "00 11 22"});
  EXPECT_EQ(Set.ExitCode, 0) << Set.Notes;
  EXPECT_EQ(Set.Notes, "marvik-hid-tester: 3 bytes given, padded with zeros to the feature report's 65 bytes\n");
  // Each subcommand has a scene of its own: get reads the demo board's feature report as it starts.
  const TCliRun Get = RunCli({"feature", "get", "--simulate", "04d8:fe12", "0"});
  EXPECT_EQ(Get.ExitCode, 0) << Get.Notes;
  // The demo board has no report IDs: its 64 bytes, without the ID byte the system puts in front.
  std::string Zeros = "00";
  for (int I = 0; I < 63; ++I) Zeros += " 00";
  EXPECT_EQ(Get.Out, Zeros + "\n");

  const TCliRun Output = RunCli({"output", "--simulate", "04d8:fe12", "00", "48 69"});
  EXPECT_EQ(Output.ExitCode, 0) << Output.Notes;
}

TEST_F(CliSubcommands, ReadStopsAfterCountWithTimeStamps) {
  const TCliRun Result = RunCli({"read", "--simulate", "04d8:fe12", "--count", "2", "--decode"});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Notes;
  EXPECT_EQ(CountOf(Result.Out, "  48 65 6c 6c 6f"), 2) << Result.Out;
  EXPECT_EQ(CountOf(Result.Out, "    Vendor Specific 0xff00: Usage 0x0002 = 64 x 8 bits: 48 65"), 2);
  EXPECT_NE(Result.Out.find("\"Hello from the simulated bus #"), std::string::npos);
  EXPECT_EQ(Result.Out[1], '.');  // "0.123456  ..."
}

// Unplugged while read reads it, the device is waited for; plugged in again, it is read on.
TEST_F(CliSubcommands, ReadFollowsTheDeviceThroughUnplugAndPlug) {
  std::thread Plugger([] {
    using namespace std::chrono_literals;
    sim::Bus& Bus = sim::Bus::Instance();
    std::this_thread::sleep_for(700ms);  // the scene's demo board has sent a few reports by now
    for (const sim::DeviceId Id : Bus.Devices())
      if (Bus.DevicePath(Id).find(u"vid_04d8") != std::u16string::npos) Bus.Unplug(Id);
    std::this_thread::sleep_for(300ms);
    sim::DeviceSpec Spec;
    Spec.VendorID = 0x04D8;
    Spec.ProductID = 0xFE12;
    Spec.Product = u"Back again";
    Spec.ReportDescriptor = sim::VendorDescriptor();
    const sim::DeviceId Back = Bus.Plug(Spec);
    const std::vector<uint8_t> Report = {0x00, 'b', 'a', 'c', 'k'};
    for (int I = 0; I < 30; ++I) {
      std::this_thread::sleep_for(100ms);
      Bus.SendInput(Back, Report);
    }
  });
  const TCliRun Result = RunCli({"read", "--simulate", "04d8:fe12", "--count", "8", "--seconds", "10"});
  Plugger.join();
  EXPECT_EQ(Result.ExitCode, 0) << Result.Notes;
  EXPECT_GE(CountOf(Result.Out, "  48 65 6c 6c 6f"), 1) << Result.Out;
  EXPECT_GE(CountOf(Result.Out, "  62 61 63 6b 00"), 3) << Result.Out;
  EXPECT_NE(Result.Notes.find("marvik-hid-tester: 04d8:fe12 was unplugged; waiting for it to come back (Ctrl-C ends)\n"
                              "marvik-hid-tester: 04d8:fe12 is back\n"),
            std::string::npos)
      << Result.Notes;
}

// The mouse of a recording made by the HID tools' recorder replays, and read --decode names its
// buttons and values.
TEST_F(CliSubcommands, AToolsRecordingReplaysAndDecodes) {
  const std::string File = TempPath("tools-mouse.rec");
  WriteFile(File,
            "# recorded by the Linux HID tools (written by hand from the format)\n"
            "N: Recorded Mouse\n"
            "P: usb-0000:00:14.0-2/input0\n"
            "I: 3 1209 0001\n"
            "R: 50 05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n"
            "E: 000000.300000 3 05 05 fb\n"
            "E: 000000.400000 3 00 80 7f\n");
  // The scene's own mouse is 1209:0001#1; the recorded one comes after it.
  const TCliRun Read = RunCli({"read", "--simulate", "--replay", File, "1209:0001#2", "--decode", "--count", "2", "--seconds", "5"});
  EXPECT_EQ(Read.ExitCode, 0) << Read.Notes;
  EXPECT_NE(Read.Out.find("  05 05 fb\n"
                          "    Button: Button 1, Button 3\n"
                          "    Generic Desktop: Y = -5 (logical -127..127)\n"
                          "    Generic Desktop: X = 5 (logical -127..127)\n"),
            std::string::npos)
      << Read.Out;
  EXPECT_NE(Read.Out.find("    Button: none on\n"), std::string::npos);
  EXPECT_NE(Read.Out.find("X = -128 (logical -127..127)"), std::string::npos);

  const TCliRun Replay = RunCli({"replay", File});
  EXPECT_EQ(Replay.ExitCode, 0) << Replay.Notes;
  EXPECT_EQ(CountOf(Replay.Out, "\n"), 2) << Replay.Out;
  EXPECT_NE(Replay.Out.find("  05 05 fb\n"), std::string::npos);
}

// A recorded device with two top-level collections is two interfaces on the bus, as the system
// presents it, and each report reaches the collection that declares its ID.
TEST_F(CliSubcommands, ARecordingWithTwoCollectionsReplaysAsTwoInterfaces) {
  const std::string File = TempPath("two-collections.rec");
  WriteFile(File,
            "N: Keyboard With Media Keys\n"
            "I: 3 1209 0004\n"
            "R: 50 05 01 09 06 a1 01 85 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 c0 "
            "05 0c 09 01 a1 01 85 02 15 00 26 ff 03 19 00 2a ff 03 75 10 95 01 81 00 c0\n"
            "E: 0.300000 2 01 02\n"
            "E: 0.400000 3 02 e9 00\n");
  const TCliRun List = RunCli({"list", "--simulate", "--replay", File, "--json"});
  EXPECT_NE(List.Out.find("\"product_string\": \"Keyboard With Media Keys\", \"usage_page\": 1, \"usage\": 6,"), std::string::npos) << List.Out;
  EXPECT_NE(List.Out.find("\"product_string\": \"Keyboard With Media Keys\", \"usage_page\": 12, \"usage\": 1,"), std::string::npos);

  const TCliRun Consumer = RunCli({"read", "--simulate", "--replay", File, "1209:0004:000c:0001", "--count", "1", "--seconds", "5"});
  EXPECT_EQ(Consumer.ExitCode, 0) << Consumer.Notes;
  EXPECT_NE(Consumer.Out.find("  02 e9 00\n"), std::string::npos) << Consumer.Out;
  EXPECT_EQ(Consumer.Out.find("  01 02"), std::string::npos);
  const TCliRun Keyboard = RunCli({"read", "--simulate", "--replay", File, "1209:0004:0001:0006", "--count", "1", "--seconds", "5"});
  EXPECT_NE(Keyboard.Out.find("  01 02\n"), std::string::npos) << Keyboard.Out;
}

// record, replay, record the replay: the same descriptor and reports, with the same spacing in time.
TEST_F(CliSubcommands, RecordReplayRecordRoundTrip) {
  const std::string First = TempPath("first.rec");
  const std::string Second = TempPath("second.rec");
  const TCliRun Recorded = RunCli({"record", "--simulate", "04d8:fe12", First, "--seconds", "2"});
  ASSERT_EQ(Recorded.ExitCode, 0) << Recorded.Notes;
  // Standard error is a file here: no count rewritten in place, one line at the end.
  EXPECT_EQ(CountOf(Recorded.Notes, "\r"), 0) << Recorded.Notes;
  EXPECT_EQ(CountOf(Recorded.Notes, " recorded"), 1) << Recorded.Notes;
  const TCliRun Again = RunCli({"record", "--simulate", "--replay", First, "04d8:fe12#2", Second, "--seconds", "3"});
  ASSERT_EQ(Again.ExitCode, 0) << Again.Notes;

  const TParsedRecording A = ParseRecording(ReadFile(First));
  const TParsedRecording B = ParseRecording(ReadFile(Second));
  ASSERT_EQ(A.Error, "");
  ASSERT_EQ(B.Error, "");
  ASSERT_EQ(A.Devices.size(), 1u);
  ASSERT_EQ(B.Devices.size(), 1u);
  const TRecording& RecA = A.Devices.front();
  const TRecording& RecB = B.Devices.front();
  EXPECT_EQ(RecA.Name, RecB.Name);
  EXPECT_EQ(RecA.VendorID, RecB.VendorID);
  EXPECT_EQ(RecA.ProductID, RecB.ProductID);
  EXPECT_EQ(RecA.Descriptor, RecB.Descriptor);
  ASSERT_GE(RecA.Reports.size(), 6u);  // four reports a second for 2 s
  ASSERT_EQ(RecA.Reports.size(), RecB.Reports.size());
  // The spacing of consecutive reports, not their offsets from the first: a late report on a busy
  // machine shifts every time after it, yet the replay keeps to the recorded intervals. The
  // tolerance is what a loaded sanitizer build needs and still far below the 250 ms spacing.
  const auto Interval = [](const TRecording& R, std::size_t I) {
    return static_cast<int64_t>(R.Reports[I].Microseconds) - static_cast<int64_t>(R.Reports[I - 1].Microseconds);
  };
  EXPECT_EQ(RecA.Reports[0].Bytes, RecB.Reports[0].Bytes);
  for (std::size_t I = 1; I < RecA.Reports.size(); ++I) {
    EXPECT_EQ(RecA.Reports[I].Bytes, RecB.Reports[I].Bytes) << I;
    EXPECT_NEAR(Interval(RecA, I), Interval(RecB, I), 150'000) << I;  // 150 ms
  }
}

TEST_F(CliSubcommands, ARecordingThatCannotBeWrittenIsAnError) {
  const TCliRun Result = RunCli({"record", "--simulate", "04d8:fe12", "/nonexistent/dir/x.rec", "--seconds", "1"});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Notes, "marvik-hid-tester: cannot create /nonexistent/dir/x.rec: No such file or directory\n");
}

// --console --simulate --replay FILE --device DEVICE: the window's session watches the recorded
// device and shows its reports.
TEST_F(CliSubcommands, TheConsoleWatchesTheNamedDeviceOfARecording) {
  TRecording Recording;
  Recording.Name = "Recorded Board";
  Recording.VendorID = 0x1209;
  Recording.ProductID = 0x0003;
  Recording.Descriptor = sim::VendorDescriptor(4);
  Recording.Reports = {{300'000, {'a', 'b', 'c', 0}}, {400'000, {'x', 'y', 0, 0}}};
  TSimulatedScene Scene;
  Scene.PlayRecording(Recording);
  const std::optional<TDeviceSelector> Selector = ParseDeviceSelector("1209:0003");
  TConsoleOptions Options;
  Options.Seconds = 1;
  Options.Simulated = true;
  Options.CheckOutWatched = [&Selector](THidDeviceController& Controller, THidDevice*& HidDev) {
    return CheckOutSelected(Controller, *Selector, HidDev);
  };
  std::FILE* Out = std::tmpfile();
  std::FILE* Notes = std::tmpfile();
  EXPECT_EQ(RunConsole(Options, Out, Notes), 0);
  const std::string Log = ReadAll(Out);
  std::fclose(Out);
  std::fclose(Notes);
  EXPECT_NE(Log.find("I: KLVCheckOutByID: true\n"), std::string::npos) << Log;
  EXPECT_NE(Log.find("Buffer: abc\nBuffer (hex): 61 62 63 00\nBuffer: xy\nBuffer (hex): 78 79 00 00\n"), std::string::npos) << Log;
  // The demo board, whose reports say hello, is not the watched device now.
  EXPECT_EQ(Log.find("Buffer: Hello"), std::string::npos);
}

// The console's stream shows a device's control bytes, in its reports and in its strings, escaped as
// the subcommands show them; its log's own tabs and the backslashes of device paths stay.
TEST_F(CliSubcommands, TheConsoleShowsADevicesControlBytesEscaped) {
  TRecording Recording;
  Recording.Name =
      "Evil \x1b]0;owned\x07 \x1b[31mRed\x7f \xc2\x9b"
      "2J";
  Recording.VendorID = 0x1209;
  Recording.ProductID = 0x0003;
  Recording.Descriptor = sim::VendorDescriptor(4);
  Recording.Reports = {{300'000, {0x1b, '[', '2', 'J'}}, {400'000, {'a', 0x07, '\t', 0x7f}}};
  TSimulatedScene Scene;
  Scene.PlayRecording(Recording);
  const std::optional<TDeviceSelector> Selector = ParseDeviceSelector("1209:0003");
  TConsoleOptions Options;
  Options.Seconds = 1;
  Options.Simulated = true;
  Options.CheckOutWatched = [&Selector](THidDeviceController& Controller, THidDevice*& HidDev) {
    return CheckOutSelected(Controller, *Selector, HidDev);
  };
  std::FILE* Out = std::tmpfile();
  std::FILE* Notes = std::tmpfile();
  EXPECT_EQ(RunConsole(Options, Out, Notes), 0);
  const std::string Log = ReadAll(Out);
  std::fclose(Out);
  std::fclose(Notes);
  for (const char C : Log) {
    const auto Byte = static_cast<unsigned char>(C);
    EXPECT_TRUE(C == '\n' || C == '\t' || (Byte >= 0x20 && Byte != 0x7F)) << "byte " << int{Byte} << " in\n"
                                                                          << Log;
  }
  EXPECT_EQ(Log.find("\xc2\x9b"), std::string::npos) << Log;
  EXPECT_NE(Log.find("\nI: Evil \\x1b]0;owned\\x07 \\x1b[31mRed\\x7f \\xc2\\x9b2J\t3\t"), std::string::npos)
      << Log;
  EXPECT_NE(Log.find("\nBuffer: \\x1b[2J\nBuffer (hex): 1b 5b 32 4a\nBuffer: a\\x07\\x09\\x7f\nBuffer (hex): "
                     "61 07 09 7f\n"),
            std::string::npos)
      << Log;
  // The log's own lines as they were: the tabs of the enumeration, the path's backslashes.
  EXPECT_NE(Log.find("\nI: Marvik HID Demo Board\t65042\tMarvik Labs\n"), std::string::npos) << Log;
  EXPECT_NE(Log.find("Message        : \\\\?\\hid#vid_1209&pid_0002#"), std::string::npos) << Log;
}

// A vendor device of 1209:0003 with a 4-byte input report, and its reports.
std::string FourByteBoard(const std::string& Name, const std::string& Reports) {
  return "N: " + Name + "\n"
         "I: 3 1209 0003\n"
         "R: 21 06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 04 09 02 81 02 c0\n" + Reports;
}

// E: lines from Seconds on, one every Step microseconds.
std::string EveryMicroseconds(int Count, uint64_t Step, uint64_t From = 0) {
  std::string Lines;
  char Line[64];
  for (int I = 0; I < Count; ++I) {
    const uint64_t At = From + static_cast<uint64_t>(I) * Step;
    std::snprintf(Line, sizeof Line, "E: %llu.%06llu 4 %02x %02x 00 00\n", static_cast<unsigned long long>(At / 1'000'000),
                  static_cast<unsigned long long>(At % 1'000'000), I & 0xFF, (I >> 8) & 0xFF);
    Lines += Line;
  }
  return Lines;
}

// What record writes to a terminal: its notes with the pseudo-terminal's Out in raw mode, as a
// terminal would show them (the count rewritten in place with '\r').
std::string RecordNotesOnATerminal(std::vector<std::string_view> Args) {
  const int Master = posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return "no pseudo-terminal";
  const int Slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
  termios Mode{};
  tcgetattr(Slave, &Mode);
  cfmakeraw(&Mode);
  tcsetattr(Slave, TCSANOW, &Mode);
  std::FILE* Notes = fdopen(Slave, "w");
  std::FILE* Out = std::tmpfile();
  const TParsedCommandLine Parsed = ParseCommandLine(Args);
  EXPECT_EQ(RunCliCommand(*Parsed.Options.Subcommand, Out, Notes), 0);
  std::fclose(Out);
  std::fclose(Notes);
  std::string Text;
  char Buffer[4096];
  fcntl(Master, F_SETFL, O_NONBLOCK);
  for (ssize_t Got; (Got = read(Master, Buffer, sizeof Buffer)) > 0;)
    Text.append(Buffer, static_cast<std::size_t>(Got));
  close(Master);
  return Text;
}

// record's count of the reports: a terminal sees it live, rewritten in place; a log (a file, a pipe)
// gets no '\r' lines ten times a second but one line at the end; one report is "1 report".
TEST_F(CliSubcommands, RecordCountsLiveOnATerminalAndOnceInALog) {
  const std::string File = TempPath("one-report.rec");
  WriteFile(File, FourByteBoard("One Report Board", "E: 0.100000 4 01 00 00 00\n"));
  const std::string Out = TempPath("one-report-out.rec");
  const TCliRun Log = RunCli({"record", "--simulate", "--replay", File, "1209:0003", Out, "--seconds", "1"});
  ASSERT_EQ(Log.ExitCode, 0) << Log.Notes;
  EXPECT_EQ(Log.Notes, "marvik-hid-tester: recording 1209:0003 to " + Out +
                           " for 1 s (Ctrl-C ends it sooner)\n"
                           "marvik-hid-tester: 1 report recorded to " +
                           Out + "\n");

  const std::string Terminal =
      RecordNotesOnATerminal({"record", "--simulate", "--replay", File, "1209:0003", Out, "--seconds", "1"});
  EXPECT_EQ(Terminal.rfind("marvik-hid-tester: recording 1209:0003 to " + Out +
                               " for 1 s (Ctrl-C ends it sooner)\n"
                               "\rmarvik-hid-tester: 0 reports recorded\r",
                           0),
            0u)
      << Terminal;
  EXPECT_GE(CountOf(Terminal, "\rmarvik-hid-tester: 1 report recorded"), 2) << Terminal;
  EXPECT_EQ(Terminal.substr(Terminal.find_last_of('\r')),
            "\rmarvik-hid-tester: 1 report recorded \nmarvik-hid-tester: 1 report recorded to " + Out + "\n")
      << Terminal;
}

// A device sending every 100 us is recorded until the time is up: the stream ends (and with it the
// reports) before the file closes, so every report counted is in the file and none is written after.
TEST_F(CliSubcommands, RecordingAFastDeviceEndsWithEveryReportInTheFile) {
  const std::string Fast = TempPath("fast.rec");
  WriteFile(Fast, FourByteBoard("Fast Board", EveryMicroseconds(40'000, 100)));
  for (int Run = 0; Run < 3; ++Run) {
    const std::string Out = TempPath("fast-out.rec");
    const TCliRun Result = RunCli({"record", "--simulate", "--replay", Fast, "1209:0003", Out, "--seconds", "1"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Notes;
    const TParsedRecording Recorded = ParseRecording(ReadFile(Out));
    ASSERT_EQ(Recorded.Error, "") << Run;
    const std::size_t Lines = Recorded.Devices.front().Reports.size();
    EXPECT_GT(Lines, 0u);
    EXPECT_NE(Result.Notes.find("marvik-hid-tester: " + std::to_string(Lines) + " reports recorded to " + Out + "\n"),
              std::string::npos)
        << Result.Notes;
  }
}

// read, record and replay of a device with two top-level collections take the reports of both, in
// one stream; a selector with the usage takes the one collection.
TEST_F(CliSubcommands, EveryCollectionOfTheDeviceIsReadInOneStream) {
  const std::string File = TempPath("two-collections-stream.rec");
  WriteFile(File,
            "N: Keyboard With Media Keys\n"
            "I: 3 1209 0004\n"
            "R: 50 05 01 09 06 a1 01 85 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 c0 "
            "05 0c 09 01 a1 01 85 02 15 00 26 ff 03 19 00 2a ff 03 75 10 95 01 81 00 c0\n"
            "E: 0.300000 3 02 e9 00\n"
            "E: 0.400000 2 01 02\n"
            "E: 0.500000 3 02 ea 00\n");
  const TCliRun Read = RunCli({"read", "--simulate", "--replay", File, "1209:0004", "--count", "3", "--seconds", "10"});
  EXPECT_EQ(Read.ExitCode, 0) << Read.Notes;
  const std::size_t First = Read.Out.find("  02 e9 00\n"), Second = Read.Out.find("  01 02\n"), Third = Read.Out.find("  02 ea 00\n");
  EXPECT_TRUE(First < Second && Second < Third && Third != std::string::npos) << Read.Out;

  const std::string Recorded = TempPath("two-collections-recorded.rec");
  const TCliRun Record = RunCli({"record", "--simulate", "--replay", File, "1209:0004", Recorded, "--seconds", "2"});
  EXPECT_EQ(Record.ExitCode, 0) << Record.Notes;
  const TParsedRecording Parsed = ParseRecording(ReadFile(Recorded));
  ASSERT_EQ(Parsed.Error, "");
  std::vector<std::vector<uint8_t>> Bytes;
  for (const TRecordedReport& Report : Parsed.Devices.front().Reports) Bytes.push_back(Report.Bytes);
  EXPECT_EQ(Bytes, (std::vector<std::vector<uint8_t>>{{0x02, 0xe9, 0x00}, {0x01, 0x02}, {0x02, 0xea, 0x00}}));

  const TCliRun Replay = RunCli({"replay", File});
  EXPECT_EQ(Replay.ExitCode, 0) << Replay.Notes;
  EXPECT_EQ(CountOf(Replay.Out, "\n"), 3) << Replay.Out;
  EXPECT_EQ(Replay.Notes.find("came back"), std::string::npos) << Replay.Notes;
}

// Reports that do not come back fail the replay: twenty thousand sent at the same moment overflow the
// reader's input buffers.
TEST_F(CliSubcommands, AReplayWhoseReportsDoNotAllComeBackFails) {
  const std::string File = TempPath("burst.rec");
  // Far more at one instant than the reader's ring holds: how many come back depends on how the
  // machine schedules the two sides, but whatever did not must fail the replay and be told, and a
  // replay that got every report back succeeds.
  WriteFile(File, FourByteBoard("Burst Board", EveryMicroseconds(20'000, 0, 300'000)));
  const TCliRun Replay = RunCli({"replay", File});
  if (CountOf(Replay.Out, "\n") < 20'000) {
    EXPECT_EQ(Replay.ExitCode, 1) << Replay.Notes;
    EXPECT_NE(Replay.Notes.find(" of 20000 reports came back\n"), std::string::npos) << Replay.Notes;
  } else {
    EXPECT_EQ(Replay.ExitCode, 0) << Replay.Notes;
    EXPECT_EQ(Replay.Notes.find("came back"), std::string::npos) << Replay.Notes;
  }
}

// Each report goes as recorded to the collection that has its ID. What cannot is said before the
// replay, once per report ID, and counted at its end: an ID no collection declares is not sent; a
// length other than the descriptor's is cut or padded by the bus, as the system hands out whole
// reports.
TEST_F(CliSubcommands, ReportsThatCannotGoAsRecordedAreNamed) {
  const std::string File = TempPath("odd-lengths.rec");
  WriteFile(File,
            "N: Keyboard With Media Keys\n"
            "I: 3 1209 0004\n"
            "R: 50 05 01 09 06 a1 01 85 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 c0 "
            "05 0c 09 01 a1 01 85 02 15 00 26 ff 03 19 00 2a ff 03 75 10 95 01 81 00 c0\n"
            "E: 0.100000 2 01 02\n"
            "E: 0.200000 4 01 03 04 05\n"
            "E: 0.300000 4 01 06 07 08\n"
            "E: 0.400000 1 02\n"
            "E: 0.500000 2 09 01\n"
            "E: 0.600000 2 09 02\n");
  const TCliRun Replay = RunCli({"replay", File});
  EXPECT_EQ(Replay.ExitCode, 0) << Replay.Notes;
  const std::vector<std::string> Out = [&] {
    std::vector<std::string> Lines;
    std::istringstream Text(Replay.Out);
    for (std::string Line; std::getline(Text, Line);) Lines.push_back(Line.substr(Line.find("  ") + 2));
    return Lines;
  }();
  EXPECT_EQ(Out, (std::vector<std::string>{"01 02", "01 03", "01 06", "02 00 00"}));
  struct TCase {
    const char* Note;
  };
  const TCase Notes[] = {
      {"marvik-hid-tester: report 2 (E: at 0.200000 s) with report ID 1 has 4 bytes where the descriptor's input report "
       "has 2: the simulated bus cuts such reports to 2 bytes, as the system hands out whole reports\n"},
      {"marvik-hid-tester: report 4 (E: at 0.400000 s) with report ID 2 has 1 byte where the descriptor's input report "
       "has 3: the simulated bus pads such reports with zeros to 3 bytes, as the system hands out whole reports\n"},
      {"marvik-hid-tester: report 5 (E: at 0.500000 s) has report ID 9, for which the descriptor declares no input "
       "report: reports with this ID are not sent\n"},
      {"marvik-hid-tester: 2 reports with report ID 1 cut to 2 bytes\n"},
      {"marvik-hid-tester: 1 report with report ID 2 padded with zeros to 3 bytes\n"},
      {"marvik-hid-tester: 2 reports with report ID 9 not sent\n"},
  };
  for (const TCase& Case : Notes) EXPECT_EQ(CountOf(Replay.Notes, Case.Note), 1) << Case.Note << Replay.Notes;
  EXPECT_EQ(Replay.Notes.find("came back"), std::string::npos) << Replay.Notes;
}

// A pen tablet's vendor collection (056A:0318): input report 177 has 41 bytes beside reports 16 and 13
// of 64. The system's buffer holds 64 for each; read, replay, record and the console show each report
// at its own length, and the replay has nothing to say about reports sent as declared. The descriptor
// is a real device's, from the test data of the hidreport project (MIT licence).
TEST_F(CliSubcommands, ReportsOfOneCollectionKeepTheirOwnLengths) {
  const std::string File = TempPath("tablet.rec");
  const auto Report = [](unsigned Id, std::size_t Length, unsigned First) {
    std::string Text;
    char Byte[8];
    for (std::size_t I = 0; I < Length; ++I) {
      std::snprintf(Byte, sizeof Byte, " %02x", I == 0 ? Id : static_cast<unsigned>((First + I) & 0xff));
      Text += Byte;
    }
    return std::to_string(Length) + Text;
  };
  WriteFile(File, "N: Tablet Vendor Collection\n"
                  "I: 3 056a 0318\n"
                  "R: 117 06 0d ff 09 01 a1 01 85 10 a1 00 06 00 ff 09 01 15 00 26 ff 00 75 08 95 3f 81 02 c0 09 01 85 11 95 3f b1 02 09 01 85 02 95 01 b1 02 09 01 85 cc 95 02 b1 02 09 01 85 b0 95 01 b1 02 09 01 85 b1 95 28 81 02 09 01 85 07 95 06 b1 02 09 01 85 08 95 04 b1 02 09 01 85 0a 95 01 b1 02 09 01 85 0b 95 01 b1 02 09 01 85 0c 95 01 b1 02 09 01 85 0d 95 3f 81 02 c0\n"
                  "E: 0.100000 " + Report(0xb1, 41, 0x10) + "\n"
                  "E: 0.200000 " + Report(0x10, 64, 0x20) + "\n"
                  "E: 0.300000 " + Report(0x0d, 64, 0x30) + "\n");
  const auto Printed = [&](unsigned Id, std::size_t Length, unsigned First) {
    std::string Hex = Report(Id, Length, First);
    return "  " + Hex.substr(Hex.find(' ') + 1) + "\n";
  };
  const std::string Expected[] = {Printed(0xb1, 41, 0x10), Printed(0x10, 64, 0x20), Printed(0x0d, 64, 0x30)};

  const TCliRun Replay = RunCli({"replay", File});
  EXPECT_EQ(Replay.ExitCode, 0) << Replay.Notes;
  for (const std::string& Line : Expected) EXPECT_EQ(CountOf(Replay.Out, Line), 1) << Line << Replay.Out;
  EXPECT_EQ(Replay.Notes.find("pad"), std::string::npos) << Replay.Notes;

  const TCliRun Read = RunCli({"read", "--simulate", "--replay", File, "056a:0318", "--count", "3", "--seconds", "5"});
  EXPECT_EQ(Read.ExitCode, 0) << Read.Notes;
  for (const std::string& Line : Expected) EXPECT_EQ(CountOf(Read.Out, Line), 1) << Line << Read.Out;

  const std::string Recorded = TempPath("tablet-again.rec");
  const TCliRun Record = RunCli({"record", "--simulate", "--replay", File, "056a:0318", Recorded, "--seconds", "2"});
  ASSERT_EQ(Record.ExitCode, 0) << Record.Notes;
  const TParsedRecording Again = ParseRecording(ReadFile(Recorded));
  const TParsedRecording Original = ParseRecording(ReadFile(File));
  ASSERT_EQ(Again.Devices.size(), 1u) << Again.Error;
  ASSERT_EQ(Original.Devices.size(), 1u) << Original.Error;
  ASSERT_EQ(Again.Devices[0].Reports.size(), 3u);
  for (std::size_t I = 0; I < 3; ++I)
    EXPECT_EQ(Again.Devices[0].Reports[I].Bytes, Original.Devices[0].Reports[I].Bytes) << I;
}

// Every device of a recording with D: lines plays, its lines after its number; --replay-device
// picks one.
TEST_F(CliSubcommands, EveryDeviceOfARecordingPlays) {
  const std::string File = TempPath("two-devices.rec");
  WriteFile(File, "D: 1\n" + FourByteBoard("First Board", "E: 0.100000 4 01 00 00 00\n") + "D: 2\n" +
                      FourByteBoard("Second Board", "E: 0.100000 4 02 00 00 00\nE: 0.200000 4 03 00 00 00\n"));
  const TCliRun Both = RunCli({"replay", File});
  EXPECT_EQ(Both.ExitCode, 0) << Both.Notes;
  EXPECT_EQ(CountOf(Both.Out, "D: 1  "), 1) << Both.Out;
  EXPECT_EQ(CountOf(Both.Out, "D: 2  "), 2);
  // The board has no report IDs: each report is printed as recorded, without an ID byte.
  EXPECT_NE(Both.Out.find("  01 00 00 00\n"), std::string::npos);
  EXPECT_NE(Both.Out.find("  03 00 00 00\n"), std::string::npos);

  struct TCase {
    std::vector<std::string_view> Args;
    int ExitCode;
    const char* Out;
    const char* Notes;
  };
  const TCase Cases[] = {
      {{"replay", File, "--replay-device", "2"}, 0, "  02 00 00 00\n", "replaying 2 reports of Second Board"},
      {{"read", "--simulate", "--replay", File, "--replay-device", "1", "1209:0003", "--count", "1", "--seconds", "5"}, 0,
       "  01 00 00 00\n", "reading 1209:0003"},
      {{"replay", File, "--replay-device", "7"}, 2, "", "has no device 7 (its D: lines: 1, 2)\n"},
  };
  for (const TCase& Case : Cases) {
    const TCliRun Result = RunCli(Case.Args);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Notes;
    EXPECT_NE(Result.Out.find(Case.Out), std::string::npos) << Result.Out;
    EXPECT_NE(Result.Notes.find(Case.Notes), std::string::npos) << Result.Notes;
    EXPECT_EQ(Result.Out.find("D: "), std::string::npos) << "one device plays: no numbers";
  }
}

// By default a replay starts at the first report and shortens pauses over 2 s to 2 s, and says so;
// --exact-timing keeps the recorded times. The schedule is checked as computed; the replays only
// where no machine can be too fast or too slow for them.
TEST_F(CliSubcommands, ReplayTimingStartsAtTheFirstReportAndShortensLongPauses) {
  const std::vector<TRecordedReport> Reports = {{5'000'000, {1}}, {5'100'000, {2}}, {15'100'000, {3}}, {15'200'000, {4}}};
  EXPECT_EQ(ReplaySchedule(Reports, false).Microseconds, (std::vector<uint64_t>{0, 100'000, 2'100'000, 2'200'000}));
  EXPECT_TRUE(ReplaySchedule(Reports, false).PausesShortened);
  EXPECT_EQ(ReplaySchedule(Reports, true).Microseconds, (std::vector<uint64_t>{5'000'000, 5'100'000, 15'100'000, 15'200'000}));
  EXPECT_FALSE(ReplaySchedule(Reports, true).PausesShortened);
  EXPECT_FALSE(ReplaySchedule({{7'000'000, {1}}, {9'000'000, {2}}}, false).PausesShortened);

  const std::string File = TempPath("late.rec");
  WriteFile(File, FourByteBoard("Late Board", "E: 1.500000 4 01 00 00 00\nE: 4.000000 4 02 00 00 00\n"));
  const TCliRun Default = RunCli({"replay", File});
  EXPECT_EQ(Default.ExitCode, 0) << Default.Notes;
  EXPECT_EQ(CountOf(Default.Notes, "pauses over 2 s between the recording's reports are shortened to 2 s"), 1) << Default.Notes;
  const TCliRun Exact = RunCli({"replay", File, "--exact-timing"});
  EXPECT_EQ(Exact.ExitCode, 0) << Exact.Notes;
  EXPECT_EQ(Exact.Notes.find("shortened"), std::string::npos);
  // The exact replay's first report cannot come before its recorded 1.5 s.
  EXPECT_GE(std::stod(Exact.Out.substr(0, Exact.Out.find(' '))), 1.5) << Exact.Out;
}

// A time beyond the clock's reach is a deadline at the clock's end, never one in the past.
TEST(ReplayDeadline, SaturatesInsteadOfOverflowing) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point Start = Clock::now();
  struct TCase {
    uint64_t Microseconds;
    Clock::time_point Deadline;
  };
  const TCase Cases[] = {
      {0, Start},
      {1'500'000, Start + std::chrono::microseconds(1'500'000)},
      {1'000'000'000'000'000ull, Start + std::chrono::seconds(1'000'000'000)},
      {UINT64_MAX / 2, Clock::time_point::max()},
      {UINT64_MAX, Clock::time_point::max()},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ReplayDeadline(Start, Case.Microseconds), Case.Deadline) << Case.Microseconds;
}

// Text from a recording reaches the terminal with its control characters shown, not obeyed.
TEST_F(CliSubcommands, ARecordingsNameCannotDriveTheTerminal) {
  const std::string File = TempPath("escape.rec");
  WriteFile(File, FourByteBoard("Evil \x1b[31mRed\x1b[0m Board", "E: 0.100000 4 01 00 00 00\n"));
  const TCliRun Replay = RunCli({"replay", File});
  EXPECT_EQ(Replay.ExitCode, 0) << Replay.Notes;
  EXPECT_NE(Replay.Notes.find("replaying 1 reports of Evil "), std::string::npos) << Replay.Notes;
  EXPECT_EQ(Replay.Notes.find('\x1b'), std::string::npos) << Replay.Notes;
}

// record writes a device's name with control bytes in a form that cannot drive a terminal (cat of
// the recording), and that form reads back as the name's bytes.
TEST_F(CliSubcommands, RecordKeepsANameWithControlBytesSafeAndWhole) {
  const std::string Name = "Bell\x07 Esc\x1b[2J Del\x7f \\x41";
  const std::string File = TempPath("control-name.rec");
  // The backslash escaped as a recording keeps one.
  WriteFile(File, FourByteBoard("Bell\x07 Esc\x1b[2J Del\x7f \\\\x41", "E: 0.100000 4 01 00 00 00\n"));
  const std::string Recorded = TempPath("control-name-out.rec");
  const TCliRun Record =
      RunCli({"record", "--simulate", "--replay", File, "1209:0003", Recorded, "--seconds", "1"});
  ASSERT_EQ(Record.ExitCode, 0) << Record.Notes;
  const std::string Text = ReadFile(Recorded);
  EXPECT_NE(Text.find("\nN: Bell\\x07 Esc\\x1b[2J Del\\x7f \\\\x41\n"), std::string::npos) << Text;
  for (const char C : Text)
    EXPECT_TRUE(C == '\n' || (static_cast<unsigned char>(C) >= 0x20 && C != 0x7F)) << Text;
  const TParsedRecording Parsed = ParseRecording(Text);
  ASSERT_EQ(Parsed.Error, "");
  EXPECT_EQ(Parsed.Devices.at(0).Name, Name);
}

// The program itself: exit codes and where the messages go.
TEST(CliProgram, ExitCodes) {
  struct TCase {
    std::string Args;
    int ExitCode;
  };
  const TCase Cases[] = {{"list --simulate", 0}, {"list --bogus", 2}, {"read --simulate 0:0 --count 1", 1}, {"--help", 0}};
  for (const TCase& Case : Cases) {
    const std::string Command = std::string(MARVIK_TESTER_PATH) + " " + Case.Args + " >/dev/null 2>&1";
    const int Status = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Status)) << Case.Args;
    EXPECT_EQ(WEXITSTATUS(Status), Case.ExitCode) << Case.Args;
  }
}

}  // namespace
