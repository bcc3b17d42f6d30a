// tests/app/ReplayTimelineTest.cpp - a recording's reports on one timeline on the simulated bus: the
// order and spacing of every device's reports, the start of the replay, the player's threads.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/SimulatedScene.h"
#include "app/cli/Recording.h"
#include "app/cli/ReplayTiming.h"
#include "tests/app/CliRun.h"
#include "winapi/sim/SimBus.h"

namespace {

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

std::string TempPath(const char* Name) { return testing::TempDir() + "replay-" + Name; }

// A vendor board of 1209:PID with one 4-byte input report, without report IDs, and its E: lines.
std::string Board(const std::string& Name, const char* ProductID, const std::string& Reports) {
  return "N: " + Name + "\nI: 3 1209 " + ProductID +
         "\nR: 21 06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 04 09 02 81 02 c0\n" + Reports;
}

struct TLine {
  double Seconds = 0;
  std::string Text;  // the line after its time (and its D: number)
  std::string Device;
};

// "D: 1  0.123456  01 00 00 00" or "0.123456  01 00 00 00".
std::vector<TLine> Lines(const std::string& Out) {
  std::vector<TLine> Result;
  std::istringstream Text(Out);
  for (std::string Line; std::getline(Text, Line);) {
    TLine Parsed;
    if (Line.rfind("D: ", 0) == 0) {
      const std::size_t End = Line.find("  ");
      Parsed.Device = Line.substr(3, End - 3);
      Line = Line.substr(End + 2);
    }
    const std::size_t Gap = Line.find("  ");
    Parsed.Seconds = std::stod(Line.substr(0, Gap));
    Parsed.Text = Line.substr(Gap + 2);
    Result.push_back(Parsed);
  }
  return Result;
}

class ReplayTimeline : public testing::Test {
protected:
  void SetUp() override { sim::Bus::Instance().Reset(); }
};

// The schedule of several devices is one: it starts at the recording's first report, whichever device
// sends it, keeps every gap between two reports of any devices and shortens long pauses alike for all.
TEST_F(ReplayTimeline, OneScheduleForEveryDevice) {
  const auto Recording = [](std::vector<std::vector<uint64_t>> Times) {
    std::vector<TRecording> Devices(Times.size());
    for (std::size_t D = 0; D < Times.size(); ++D)
      for (const uint64_t At : Times[D]) Devices[D].Reports.push_back({At, {static_cast<uint8_t>(D)}});
    return Devices;
  };
  struct TCase {
    std::vector<std::vector<uint64_t>> Times;
    bool Exact;
    std::vector<TScheduledReport> Expected;
    bool Shortened;
  };
  const TCase Cases[] = {
      {{{100'000, 200'000}, {900'000}}, false, {{0, 0, 0}, {100'000, 0, 1}, {800'000, 1, 0}}, false},
      {{{100'000, 200'000}, {900'000}}, true, {{100'000, 0, 0}, {200'000, 0, 1}, {900'000, 1, 0}}, false},
      // Device 1 starts the recording; a pause of 4 s between devices becomes 2 s, for both.
      {{{5'000'000, 5'500'000}, {1'000'000}}, false, {{0, 1, 0}, {2'000'000, 0, 0}, {2'500'000, 0, 1}}, true},
      // The same time on two devices: the earlier device first.
      {{{300'000}, {300'000}}, false, {{0, 0, 0}, {0, 1, 0}}, false},
      {{{}, {7'000'000}}, false, {{0, 1, 0}}, false},
  };
  for (const TCase& Case : Cases) {
    const TRecordingSchedule Schedule = RecordingSchedule(Recording(Case.Times), Case.Exact);
    ASSERT_EQ(Schedule.Reports.size(), Case.Expected.size());
    for (std::size_t I = 0; I < Case.Expected.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Schedule.Reports[I].Microseconds, Case.Expected[I].Microseconds);
      EXPECT_EQ(Schedule.Reports[I].Device, Case.Expected[I].Device);
      EXPECT_EQ(Schedule.Reports[I].Report, Case.Expected[I].Report);
    }
    EXPECT_EQ(Schedule.PausesShortened, Case.Shortened);
  }
}

// Device 0 sends at 0.10 s and 0.20 s, device 1 at 0.90 s: the replay plays them in this order, with
// the recorded gaps.
TEST_F(ReplayTimeline, ReplayKeepsTheOrderAndGapsAcrossDevices) {
  const std::string File = TempPath("two-boards.rec");
  WriteFile(File, "D: 0\n" + Board("First Board", "0003", "") + "D: 1\n" + Board("Second Board", "0005", "") +
                      "D: 0\nE: 0.100000 4 01 00 00 00\nE: 0.200000 4 02 00 00 00\n"
                      "D: 1\nE: 0.900000 4 03 00 00 00\n");
  const TCliRun Replay = RunCli({"replay", File});
  ASSERT_EQ(Replay.ExitCode, 0) << Replay.Notes;
  const std::vector<TLine> Played = Lines(Replay.Out);
  ASSERT_EQ(Played.size(), 3u) << Replay.Out;
  EXPECT_EQ(Played[0].Device + " " + Played[0].Text, "0 01 00 00 00") << Replay.Out;
  EXPECT_EQ(Played[1].Device + " " + Played[1].Text, "0 02 00 00 00") << Replay.Out;
  EXPECT_EQ(Played[2].Device + " " + Played[2].Text, "1 03 00 00 00") << Replay.Out;
  // 0.8 s between the first and the last, as recorded (a busy machine may print the first one late).
  EXPECT_GE(Played[2].Seconds - Played[0].Seconds, 0.5) << Replay.Out;
}

// A device with a collection that has no input report (an output-only one here) starts on time:
// nobody reads that collection, and the replay does not wait for a reader of it. With
// --exact-timing a report recorded at 0.1 s comes at about 0.1 s after read began.
TEST_F(ReplayTimeline, ACollectionWithoutInputReportsDelaysNothing) {
  const std::string File = TempPath("output-collection.rec");
  WriteFile(File,
            "N: Board With Lights\n"
            "I: 3 1209 0006\n"
            // Collection 1: report 1, 4 bytes in. Collection 2: report 2, 1 byte out.
            "R: 45 06 00 ff 09 01 a1 01 85 01 15 00 26 ff 00 75 08 95 04 09 02 81 02 c0 "
            "06 00 ff 09 03 a1 01 85 02 15 00 25 01 75 08 95 01 09 04 91 02 c0\n"
            "E: 0.100000 5 01 0a 0b 0c 0d\n");
  const TCliRun Read = RunCli({"read", "--simulate", "--replay", File, "--exact-timing", "1209:0006",
                               "--count", "1", "--seconds", "5"});
  ASSERT_EQ(Read.ExitCode, 0) << Read.Notes;
  const std::vector<TLine> Played = Lines(Read.Out);
  ASSERT_EQ(Played.size(), 1u) << Read.Out;
  EXPECT_EQ(Played[0].Text, "01 0a 0b 0c 0d");
  // Not 0.5 s late: a generous bound for a slow machine, far below the half second.
  EXPECT_LT(Played[0].Seconds, 0.45) << Read.Out;
}

int ThreadsOfThisProcess() {
  int Count = 0;
  if (DIR* Tasks = opendir("/proc/self/task")) {
    while (const dirent* Entry = readdir(Tasks))
      if (Entry->d_name[0] != '.') ++Count;
    closedir(Tasks);
  }
  return Count;
}

// However many devices a recording has, they play from one thread.
TEST_F(ReplayTimeline, ManyDevicesPlayFromOneThread) {
  std::vector<TRecording> Devices(40);
  for (std::size_t D = 0; D < Devices.size(); ++D) {
    Devices[D].Name = "Board " + std::to_string(D);
    Devices[D].VendorID = 0x1209;
    Devices[D].ProductID = static_cast<uint16_t>(0x0100 + D);
    Devices[D].Descriptor = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00, 0x26, 0xff,
                             0x00, 0x75, 0x08, 0x95, 0x04, 0x09, 0x02, 0x81, 0x02, 0xc0};
    Devices[D].Number = static_cast<int>(D);
    Devices[D].Reports = {{60'000'000, {1, 2, 3, 4}}};
  }
  TSimulatedScene Scene;
  const int Before = ThreadsOfThisProcess();
  const TSimulatedScene::TPlayedRecordings Played = Scene.PlayRecordings(Devices);
  EXPECT_EQ(Played.Devices.size(), Devices.size());
  EXPECT_LE(ThreadsOfThisProcess() - Before, 1);
}

}  // namespace
