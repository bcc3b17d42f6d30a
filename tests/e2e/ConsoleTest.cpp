// tests/e2e/ConsoleTest.cpp - the console front end on the simulated scene of --simulate, in process
// and as the program a user starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleFrontEnd.h"
#include "app/SimulatedScene.h"
#include "app/SystemDevices.h"
#include "tests/winapi/hidraw/HidrawFixture.h"
#include "winapi/Windows.h"
#include "winapi/loader/LoaderSwitches.h"

namespace {

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    const std::size_t End = Text.find('\n', Start);
    Lines.push_back(Text.substr(Start, End - Start));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Lines;
}

std::string ReadAll(std::FILE* File) {
  std::rewind(File);
  std::string Text;
  char Buffer[4096];
  std::size_t Read = 0;
  while ((Read = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Text.append(Buffer, Read);
  return Text;
}

// The session's log up to "4. ReadBuffer" on the scene: its three devices, the keyboard locked.
const std::vector<std::string> SceneSessionStart = {
    "I: BtnCreateClick",
    "E: GetLastError: The operation completed successfully.",
    "",
};

struct TSession {
  int ExitCode = -1;
  std::vector<std::string> Out;
  std::string Notes;
};

class Console : public testing::Test {
protected:
  void SetUp() override { winapi::ResetLoader(); }
  void TearDown() override { winapi::ResetLoader(); }

  static TSession Run(std::optional<int> Seconds) {
    TSession Session;
    std::FILE* Out = std::tmpfile();
    std::FILE* Notes = std::tmpfile();
    {
      TSimulatedScene Scene;
      SetLastError(ERROR_SUCCESS);
      Session.ExitCode = RunConsole({Seconds, true}, Out, Notes);
    }
    Session.Out = LinesOf(ReadAll(Out));
    Session.Notes = ReadAll(Notes);
    std::fclose(Out);
    std::fclose(Notes);
    return Session;
  }
};

// A hidraw node whose report descriptor the kernel took and the HID parser refuses (a Usage Minimum
// above its Usage Maximum): "1. Create" shows its create-error block, the system's message with the
// parser's fault and offset beside it.
TEST_F(Console, ANodeWhoseDescriptorIsRefusedNamesTheFaultInItsCreateErrorBlock) {
  hidrawtest::FakeTree Tree;
  hidrawtest::FakeHid Broken;
  Broken.HidId = "0003:00001209:0000D00B";
  Broken.Name = "Broken Mouse";
  Broken.Descriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x03,
                       0x29, 0x01, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01,
                       0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0xC0};
  Tree.Add(Broken);
  hidraw::Provider::Instance().SetRoots(Tree.Roots());
  std::FILE* Out = std::tmpfile();
  std::FILE* Notes = std::tmpfile();
  {
    TSystemDevices Devices;
    EXPECT_EQ(RunConsole({0, false}, Out, Notes), 0);
  }
  hidraw::Provider::Instance().SetRoots({});
  const std::vector<std::string> Lines = LinesOf(ReadAll(Out));
  std::fclose(Out);
  std::fclose(Notes);
  const auto Start = std::find_if(Lines.begin(), Lines.end(), [](const std::string& Line) {
    return Line.rfind("E: HID DeviceCreateError; Message        : \\\\?\\hid#vid_1209&pid_d00b#", 0) == 0;
  });
  ASSERT_GE(Lines.end() - Start, 13) << testing::PrintToString(Lines);
  EXPECT_EQ(Start[3], "E: HID DeviceCreateError; DeviceDescr    : Broken Mouse");
  EXPECT_EQ(
      Start[12],
      "E: GetLastError                          : A device attached to the system is not functioning. "
      "(report "
      "descriptor refused at offset 0x0014: a Minimum is above its Maximum, or on another page; on Windows "
      "such a device does not start)");
}

TEST_F(Console, RunsTheFourStepsAndPrintsTheLogAndEveryShownReport) {
  const TSession Session = Run(2);
  EXPECT_EQ(Session.ExitCode, 0);
  const std::vector<std::string>& Out = Session.Out;
  ASSERT_GE(Out.size(), 40u);
  EXPECT_EQ(std::vector<std::string>(Out.begin(), Out.begin() + 3), SceneSessionStart);
  // The locked keyboard's block: 13 labelled lines, the last one's system text with its line break.
  EXPECT_EQ(Out[3].rfind("E: HID DeviceCreateError; Message        : \\\\?\\hid#vid_1209&pid_0002#", 0), 0u) << Out[3];
  EXPECT_EQ(Out[15], "E: GetLastError                          : Access is denied.");
  EXPECT_EQ(Out[16], "");
  EXPECT_EQ(Out[17], "I: BtnOnDeviceChangeClick. HidCtl existing=true");
  // Its rescan meets the keyboard again.
  EXPECT_EQ(std::vector<std::string>(Out.begin() + 18, Out.begin() + 32),
            std::vector<std::string>(Out.begin() + 3, Out.begin() + 17));
  const std::vector<std::string> Steps(Out.begin() + 32, Out.begin() + 38);
  EXPECT_EQ(Steps, (std::vector<std::string>{
                       "I: KLVCheckOutByID: true",
                       "I: EnumerateStart----",
                       "I: Marvik HID Demo Board\t65042\tMarvik Labs",
                       "I: Simulated Mouse\t1\tSimulated Peripherals",
                       "I: EnumerateFinish----",
                       "I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled.",
                   }));
  // Then the reports, a few a second, each as the label shows it and in hex.
  // "Close" frees the controller, whose last rescan meets the keyboard once more; stopping the read
  // thread afterwards may still show the report it had just read.
  std::vector<std::string> Reports(Out.begin() + 38, Out.end());
  if (Reports.size() >= 2 && Reports[Reports.size() - 2].rfind("Buffer: ", 0) == 0) {
    const std::vector<std::string> Last(Reports.end() - 2, Reports.end());
    Reports.erase(Reports.end() - 2, Reports.end());
    Reports.insert(Reports.end() - 14, Last.begin(), Last.end());
  }
  ASSERT_GE(Reports.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(Reports.end() - 14, Reports.end()),
            std::vector<std::string>(Out.begin() + 3, Out.begin() + 17));
  Reports.erase(Reports.end() - 14, Reports.end());
  ASSERT_GE(Reports.size(), 4u);
  ASSERT_EQ(Reports.size() % 2, 0u);
  for (std::size_t I = 0; I < Reports.size(); I += 2) {
    SCOPED_TRACE(Reports[I]);
    EXPECT_EQ(Reports[I].rfind("Buffer: Hello from the simulated bus #", 0), 0u);
    EXPECT_EQ(Reports[I + 1].rfind("Buffer (hex): 48 65 6c 6c 6f 20 66 72 6f 6d", 0), 0u);
    EXPECT_EQ(Reports[I + 1].size(), std::string("Buffer (hex): ").size() + 64 * 3 - 1) << "64 bytes";
  }
  EXPECT_NE(Session.Notes.find("for 2 s"), std::string::npos) << Session.Notes;
  EXPECT_NE(Session.Notes.find("session ended"), std::string::npos) << Session.Notes;
}

TEST_F(Console, CtrlCEndsASessionWithoutLimitThroughClose) {
  std::thread User([] {
    // Once the session has taken Ctrl-C over, and a little later, as a user would.
    struct sigaction Current {};
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sigaction(SIGINT, nullptr, &Current);
    } while (Current.sa_handler == SIG_DFL);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(getpid(), SIGINT);
  });
  const TSession Session = Run(std::nullopt);
  User.join();
  EXPECT_EQ(Session.ExitCode, 0);
  EXPECT_NE(Session.Notes.find("until Ctrl-C"), std::string::npos) << Session.Notes;
  EXPECT_NE(Session.Notes.find("interrupted"), std::string::npos) << Session.Notes;
  ASSERT_GE(Session.Out.size(), 38u);
  EXPECT_EQ(Session.Out[37], "I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled.");
  // The handler was given back: a later Ctrl-C is the process's again.
  struct sigaction Current {};
  sigaction(SIGINT, nullptr, &Current);
  EXPECT_EQ(Current.sa_handler, SIG_DFL);
}

// ---- the program ----

struct TProgramRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

TProgramRun RunProgram(const std::string& Arguments) {
  const std::string ErrFile = testing::TempDir() + "marvik-e2e-stderr.txt";
  const std::string Command = std::string(MARVIK_TESTER_PATH) + " " + Arguments + " 2>" + ErrFile;
  TProgramRun Run;
  std::FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) return Run;
  Run.Out = ReadAll(Pipe);
  const int Status = pclose(Pipe);
  Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  if (std::FILE* Err = std::fopen(ErrFile.c_str(), "r")) {
    Run.Err = ReadAll(Err);
    std::fclose(Err);
  }
  return Run;
}

TEST(Program, ConsoleSimulateSecondsPrintsTheSessionAndExits0) {
  const TProgramRun Run = RunProgram("--console --simulate --seconds 1");
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const std::vector<std::string> Out = LinesOf(Run.Out);
  ASSERT_GE(Out.size(), 38u) << Run.Out;
  EXPECT_EQ(Out[0], "I: BtnCreateClick");
  EXPECT_EQ(Out[37], "I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled.");
  EXPECT_NE(Run.Out.find("Buffer: Hello from the simulated bus #"), std::string::npos);
}

// Every report the read thread hands over becomes the console's lines, also one whose caption is
// the same as the last one's (a mouse's reports start with a zero byte: the label shows nothing).
TEST(Program, ConsoleShowsEveryReportOfARecordingIncludingRepeatedCaptions) {
  const std::string File = testing::TempDir() + "marvik-e2e-mouse.rec";
  if (std::FILE* Rec = std::fopen(File.c_str(), "w")) {
    std::fputs("N: Recorded Mouse\n"
               "I: 3 1209 0003\n"
               "R: 50 05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 "
               "05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n"
               "E: 0.500000 3 00 05 fe\n"
               "E: 0.508000 3 00 0c fb\n"
               "E: 0.700000 3 01 00 00\n"
               "E: 0.820000 3 00 00 00\n",
               Rec);
    std::fclose(Rec);
  }
  const TProgramRun Run = RunProgram("--console --simulate --replay " + File + " --device 1209:0003 --seconds 2");
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  // Each report as the label shows it, then its bytes.
  std::vector<std::string> Bytes;
  int Captions = 0;
  for (const std::string& Line : LinesOf(Run.Out)) {
    if (Line.rfind("Buffer (hex): ", 0) == 0)
      Bytes.push_back(Line.substr(14));
    else if (Line.rfind("Buffer: ", 0) == 0)
      ++Captions;
  }
  EXPECT_EQ(Captions, 4) << Run.Out;
  EXPECT_EQ(Bytes, (std::vector<std::string>{"00 05 fe", "00 0c fb", "01 00 00", "00 00 00"}))
      << Run.Out;
}

TEST(Program, ConsoleWithoutSimulateRunsOnAMachineWithoutDevices) {
  const TProgramRun Run = RunProgram("--console --seconds 0");
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const std::vector<std::string> Out = LinesOf(Run.Out);
  ASSERT_GE(Out.size(), 2u) << Run.Out;
  const std::vector<std::string> After(Out.end() - 5, Out.end());
  EXPECT_EQ(After, (std::vector<std::string>{"I: BtnOnDeviceChangeClick. HidCtl existing=true", "I: KLVCheckOutByID: false",
                                             "I: EnumerateStart----", "I: EnumerateFinish----",
                                             "I: ReadBufferClick; FDevOK=false. ReadBuffer=Disabled."}));
}

TEST(Program, BadArgumentsSayWhyOnStandardErrorAndExit2) {
  const TProgramRun Run = RunProgram("--simulated");
  EXPECT_EQ(Run.ExitCode, 2);
  EXPECT_EQ(Run.Out, "");
  // One line that names the argument, then where the help is.
  EXPECT_EQ(Run.Err, "marvik-hid-tester: unknown argument '--simulated'\n"
                     "Try 'marvik-hid-tester --help' for more information.\n");
}

TEST(Program, HelpAndVersionPrintAndExit0) {
  const TProgramRun Help = RunProgram("--help");
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_NE(Help.Out.find("Usage: marvik-hid-tester [OPTIONS] [SUBCOMMAND]\n"), std::string::npos) << Help.Out;
  const TProgramRun Version = RunProgram("--version");
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_EQ(Version.Out.rfind("marvik-hid-tester ", 0), 0u) << Version.Out;
}

}  // namespace
