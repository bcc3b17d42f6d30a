// tests/vm/CliUhidTest.cpp - replay --uhid on the real kernel: the recorded device becomes a device of
// the machine, which list shows, descriptor reads from sysfs and read --decode decodes, each from a
// program of its own, and list --watch sees come and go; a device of two collections read in the
// order it sent its reports. Runs as root in the VM of tools/vm, where
// /dev/uhid exists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/vm/TesterCommand.h"

namespace {

using vm_test::Tester;

using namespace std::chrono_literals;

// A mouse without report IDs: three buttons, X and Y. Its reports start after two seconds, so that
// the readers below have found the device by then, and go on for sixteen, five a second: programs
// start slowly in the emulated VM.
std::string MouseRecording() {
  std::string Text =
      "# a mouse, written by hand in the Linux HID tools' recording format\n"
      "N: Replayed Mouse\n"
      "I: 3 1209 0003\n"
      "P: usb-0000:00:14.0-9/input0\n"
      "R: 50 05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 "
      "05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n";
  for (int I = 0; I < 80; ++I) {
    char Line[64];
    std::snprintf(Line, sizeof Line, "E: %d.%06d 3 01 05 fb\n", 2 + I / 5, (I % 5) * 200000);
    Text += Line;
  }
  return Text;
}

TEST(CliUhid, AReplayedDeviceIsListedDescribedAndDecodedByOtherPrograms) {
  const std::string File = "/tmp/replayed-mouse.rec";
  std::ofstream(File) << MouseRecording();

  const pid_t Replay = fork();
  ASSERT_GE(Replay, 0);
  if (Replay == 0) {
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, STDOUT_FILENO);
    execl(MARVIK_TESTER_PATH, MARVIK_TESTER_PATH, "replay", "--uhid", File.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // list, as any program on the machine sees it, once the kernel has made the hidraw node.
  std::string List;
  int Code = -1;
  for (auto Deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < Deadline;) {
    List = Tester("list --json", Code);
    if (List.find("\"vendor_id\": 4617, \"product_id\": 3,") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(Code, 0);
  EXPECT_NE(List.find("\"vendor_id\": 4617, \"product_id\": 3,"), std::string::npos) << List;
  EXPECT_NE(List.find("\"product_string\": \"Replayed Mouse\""), std::string::npos) << List;
  EXPECT_NE(List.find("\"usage_page\": 1, \"usage\": 2,"), std::string::npos) << List;

  const std::string Raw = Tester("descriptor 1209:0003 --raw", Code);
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(Raw,
            "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 "
            "05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n");

  // The names come from the USB ID database where the machine has it (the VM's /var, where Debian
  // keeps the file, is empty): the values are the same either way.
  const std::string Read = Tester("read 1209:0003 --decode --count 3 --seconds 20", Code);
  EXPECT_EQ(Code, 0);
  const std::size_t Report = Read.find("  01 05 fb\n    ");
  ASSERT_NE(Report, std::string::npos) << Read;
  // The report's lines: the buttons on, then Y and X (named, or numbered 0x0031 and 0x0030).
  std::string Decoded = Read.substr(Report);
  Decoded = Decoded.substr(0, Decoded.find("\n", Decoded.find("= 5 (logical") + 1) + 1);
  EXPECT_NE(Decoded.find("Button 1"), std::string::npos) << Decoded;
  EXPECT_NE(Decoded.find("= -5 (logical -127..127)\n"), std::string::npos) << Decoded;
  EXPECT_NE(Decoded.find("= 5 (logical -127..127)\n"), std::string::npos) << Decoded;
  EXPECT_EQ(Decoded.find("Button 2"), std::string::npos) << Decoded;

  // Recorded again from the kernel's device: the same identity, descriptor and reports.
  EXPECT_EQ(Tester("record 1209:0003 /tmp/again.rec --seconds 1", Code), "");
  EXPECT_EQ(Code, 0);
  std::ifstream AgainFile("/tmp/again.rec");
  std::stringstream Again;
  Again << AgainFile.rdbuf();
  EXPECT_NE(Again.str().find("\nN: Replayed Mouse\nI: 3 1209 0003\nP: usb-0000:00:14.0-9/input0\nR: 50 05 01 09 02 "),
            std::string::npos)
      << Again.str();
  EXPECT_NE(Again.str().find(" 3 01 05 fb\n"), std::string::npos) << Again.str();

  // The replay ends by itself after its last report; the device goes with it.
  int Status = 0;
  for (auto Deadline = std::chrono::steady_clock::now() + 40s;
       waitpid(Replay, &Status, WNOHANG) == 0 && std::chrono::steady_clock::now() < Deadline;)
    std::this_thread::sleep_for(100ms);
  if (waitpid(Replay, &Status, WNOHANG) == 0) {
    kill(Replay, SIGKILL);
    waitpid(Replay, &Status, 0);
    FAIL() << "the replay did not end";
  }
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Tester("list --json", Code).find("\"product_id\": 3,"), std::string::npos);
}

// list --watch, a program of its own, sees a uhid device arrive and leave as the kernel makes and
// removes its hidraw node, and ends at Ctrl-C.
TEST(CliUhid, ListWatchSeesAUhidDeviceArriveAndLeave) {
  const std::string File = "/tmp/watched-mouse.rec";
  std::string Recording = MouseRecording();
  Recording.replace(Recording.find("I: 3 1209 0003"), 14, "I: 3 1209 0005");
  std::ofstream(File) << Recording;
  const std::string Events = "/tmp/watch-events.json";

  const pid_t Watch = fork();
  ASSERT_GE(Watch, 0);
  if (Watch == 0) {
    const int Out = open(Events.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(Out, STDOUT_FILENO);
    execl(MARVIK_TESTER_PATH, MARVIK_TESTER_PATH, "list", "--watch", "--json", "1209:0005", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The watcher has its first scan behind it once it has said so; the device comes after that.
  std::this_thread::sleep_for(3s);
  int Code = -1;
  Tester("replay --uhid " + File + " >/dev/null", Code);
  EXPECT_EQ(Code, 0);
  // The removal reaches the watcher through inotify and its next scan.
  std::string Text;
  for (auto Deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < Deadline;) {
    std::ifstream In(Events);
    std::ostringstream All;
    All << In.rdbuf();
    Text = All.str();
    if (Text.find("\"event\": \"removed\"") != std::string::npos) break;
    std::this_thread::sleep_for(200ms);
  }
  kill(Watch, SIGINT);
  int Status = 0;
  waitpid(Watch, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "Ctrl-C ends the watch";
  const std::size_t Arrived = Text.find("\"event\": \"arrived\", \"device\": {\"path\": ");
  const std::size_t Removed = Text.find("\"event\": \"removed\", \"device\": {\"path\": ");
  ASSERT_NE(Arrived, std::string::npos) << Text;
  ASSERT_NE(Removed, std::string::npos) << Text;
  EXPECT_LT(Arrived, Removed);
  EXPECT_EQ(Text.find("\"event\": \"present\""), std::string::npos) << "no such device before the replay: " << Text;
  EXPECT_NE(Text.find("\"product_id\": 5, \"serial_number\": "), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"product_string\": \"Replayed Mouse\""), std::string::npos) << Text;
  // One object a line, each beginning with its time.
  EXPECT_EQ(Text.rfind("{\"time\": \"", 0), 0u) << Text;
}


// A touch screen's two top-level collections, report 1 (4 data bytes) in one and report 4 (2) in the
// other, alternating in uneven runs 100 us apart: bursts of 50 every half second from the second
// second on, the first data byte counting every report. read takes them from the kernel's one node
// through the two interfaces, in the order the device sent them.
TEST(CliUhid, ReportsOfTwoCollectionsAreReadInTheOrderSent) {
  std::string Text = "N: Two Collections\nI: 3 04f3 000c\nP: usb-0000:00:14.0-9/input0\n"
                     "R: 46 06 00 ff 09 01 a1 01 85 01 15 00 26 ff 00 75 08 95 04 09 02 81 02 c0 06 00 ff 09 03 "
                     "a1 01 85 04 15 00 26 ff 00 75 08 95 02 09 04 81 02 c0\n";
  for (int I = 0; I < 1600; ++I) {
    const int Micros = (2 + I / 100) * 1000000 + (I % 100) / 50 * 500000 + (I % 50) * 100;
    char Line[64];
    if ((I % 7) % 3 == 1)
      std::snprintf(Line, sizeof Line, "E: %d.%06d 3 04 %02x b4\n", Micros / 1000000, Micros % 1000000, I % 256);
    else
      std::snprintf(Line, sizeof Line, "E: %d.%06d 5 01 %02x a1 a1 a1\n", Micros / 1000000, Micros % 1000000,
                    I % 256);
    Text += Line;
  }
  const std::string File = "/tmp/two-collections.rec";
  std::ofstream(File) << Text;
  const pid_t Replay = fork();
  ASSERT_GE(Replay, 0);
  if (Replay == 0) {
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, STDOUT_FILENO);
    execl(MARVIK_TESTER_PATH, MARVIK_TESTER_PATH, "replay", "--uhid", File.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int Code = -1;
  for (auto Deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < Deadline;) {
    if (Tester("list --json", Code).find("\"product_id\": 12,") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  const std::string Read = Tester("read 04f3:000c --count 600 --seconds 20", Code);
  EXPECT_EQ(Code, 0);
  kill(Replay, SIGINT);
  int Status = 0;
  waitpid(Replay, &Status, 0);

  // Each line: the time, then the report; every count follows the one before.
  std::istringstream Lines(Read);
  std::string Line;
  int Reports = 0, Previous = -1;
  double PreviousTime = 0;
  while (std::getline(Lines, Line)) {
    double Time = 0;
    unsigned Id = 0, Count = 0;
    ASSERT_EQ(std::sscanf(Line.c_str(), "%lf %x %x", &Time, &Id, &Count), 3) << Line;
    EXPECT_TRUE(Id == 1 || Id == 4) << Line;
    if (Previous >= 0) {
      EXPECT_EQ(static_cast<int>(Count), (Previous + 1) % 256) << "after " << Previous << ": " << Line;
    }
    EXPECT_GE(Time, PreviousTime) << Line;
    Previous = static_cast<int>(Count);
    PreviousTime = Time;
    ++Reports;
  }
  EXPECT_EQ(Reports, 600);
}

}  // namespace
