// app/cli/RecordProgress.h - the count of reports that record shows on standard error as it runs.
//
// On a terminal the count is one line rewritten in place, at most ten times a second. Anywhere else
// (a log file, a pipe, a service's journal) every rewrite would stay: there the count is a line of
// its own once a minute, and the total comes at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class TRecordProgress {
public:
  using TClock = std::chrono::steady_clock;

  // Live: Notes is a terminal. Start: when the recording began; the first live count is shown at once.
  TRecordProgress(std::FILE* Notes, bool Live, TClock::time_point Start);
  void Update(uint64_t Count, TClock::time_point Now);
  // The last count: on a terminal the line shows it and ends.
  void Finish(uint64_t Count);

private:
  void Show(uint64_t Count);

  std::FILE* FNotes;
  bool FLive;
  TClock::time_point FStart;
  TClock::time_point FLastShown;
  int FMinutesTold = 0;
  std::size_t FLongestLine = 0;
};

// "1 report", "2 reports".
std::string ReportCount(uint64_t Count);
// Whether File is a terminal (a console on Windows).
bool IsTerminal(std::FILE* File);
