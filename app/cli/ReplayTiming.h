// app/cli/ReplayTiming.h - when each report of a recording is sent again.
//
// By default a replay starts at the first report, however late the recording has it, and pauses
// longer than LongestReplayPause are shortened to it, as the Linux HID tools replay; ExactTiming keeps
// every time as recorded, from the recording's beginning. Times of reports that run backwards in the
// file count as no pause.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/cli/Recording.h"

inline constexpr uint64_t LongestReplayPause = 2'000'000;  // microseconds

struct TReplaySchedule {
  std::vector<uint64_t> Microseconds;  // of each report, since the replay began
  bool PausesShortened = false;        // some pause was longer than LongestReplayPause
};

TReplaySchedule ReplaySchedule(const std::vector<TRecordedReport>& Reports, bool ExactTiming);

// Start + Microseconds, the latest time point the clock has when the sum does not fit: a report
// timed beyond any reach is waited for until the replay ends, never sent at once.
std::chrono::steady_clock::time_point ReplayDeadline(std::chrono::steady_clock::time_point Start, uint64_t Microseconds);

// The note for a replay whose pauses were shortened.
inline constexpr const char* ShortenedPausesNote =
    "pauses over 2 s between the recording's reports are shortened to 2 s (--exact-timing keeps them)";
