// tests/app/RecordProgressTest.cpp - record's running count on a terminal and in a log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/cli/RecordProgress.h"

namespace {

using namespace std::chrono_literals;

// Rewinding is what lets the stream switch from writing to reading. Reading on to end of file
// leaves the position there, so a test can call this midway and keep appending.
std::string Written(std::FILE* File) {
  std::rewind(File);
  std::string Text;
  char Buffer[1024];
  for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0;) Text.append(Buffer, Got);
  return Text;
}

TEST(RecordProgress, ALogGetsALineAMinuteAndNothingBetween) {
  std::FILE* Log = std::tmpfile();
  const auto Start = TRecordProgress::TClock::now();
  TRecordProgress Progress(Log, false, Start);
  // Times are passed in, so no test sleeps; the last of these updates falls at 59.9 s, just short
  // of the first minute.
  for (int Tenth = 1; Tenth < 600; ++Tenth) Progress.Update(Tenth, Start + Tenth * 100ms);
  EXPECT_EQ(Written(Log), "");
  Progress.Update(600, Start + 60s);
  Progress.Update(601, Start + 61s);
  Progress.Update(1199, Start + 1min + 59s);
  Progress.Update(1200, Start + 2min);
  // A round that comes late tells the minutes it has reached, once.
  Progress.Update(5000, Start + 5min + 10s);
  Progress.Update(5001, Start + 5min + 20s);
  // A log gets nothing from Finish: 6000 appears nowhere in the expected text.
  Progress.Finish(6000);
  EXPECT_EQ(Written(Log),
            "marvik-hid-tester: 600 reports recorded in 1 min\n"
            "marvik-hid-tester: 1200 reports recorded in 2 min\n"
            "marvik-hid-tester: 5000 reports recorded in 5 min\n");
  std::fclose(Log);
}

TEST(RecordProgress, ATerminalGetsOneLineRewrittenAtMostTenTimesASecond) {
  std::FILE* Terminal = std::tmpfile();
  const auto Start = TRecordProgress::TClock::now();
  // The flag alone selects terminal output, so a temporary file can stand in for one.
  TRecordProgress Progress(Terminal, true, Start);
  // The updates at 50 and 150 ms come under 100 ms after the last write and are dropped, so count
  // 2 never shows.
  Progress.Update(1, Start + 50ms);
  Progress.Update(1, Start + 100ms);
  Progress.Update(2, Start + 150ms);
  Progress.Update(12, Start + 200ms);
  // Finish writes the final count without waiting for the interval, and ends the line.
  Progress.Finish(13);
  // Each count over the one before, padded so that no character of a longer one is left.
  EXPECT_EQ(Written(Terminal),
            "\rmarvik-hid-tester: 0 reports recorded"
            "\rmarvik-hid-tester: 1 report recorded "
            "\rmarvik-hid-tester: 12 reports recorded"
            "\rmarvik-hid-tester: 13 reports recorded\n");
  std::fclose(Terminal);
}

TEST(RecordProgress, CountsAreSaidInTheRightNumber) {
  EXPECT_EQ(ReportCount(0), "0 reports");
  EXPECT_EQ(ReportCount(1), "1 report");
  EXPECT_EQ(ReportCount(2), "2 reports");
  std::FILE* File = std::tmpfile();
  EXPECT_FALSE(IsTerminal(File));
  std::fclose(File);
}

}  // namespace
