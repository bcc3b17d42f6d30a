// app/cli/ReplayTiming.h - when each report of a recording is sent again.
//
// A recording plays on one timeline, whatever number of devices it has: the reports of every device
// in the order of their times, each device's own in its order. By default the replay starts at the
// recording's first report, however late the recording has it, and pauses longer than
// LongestReplayPause between two reports (of any devices) are shortened to it, as the Linux HID tools
// replay; ExactTiming keeps every time as recorded, from the recording's beginning. Times of reports
// that run backwards in the file count as no pause.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/cli/Recording.h"

inline constexpr uint64_t LongestReplayPause = 2'000'000;  // microseconds

struct TReplaySchedule {
  std::vector<uint64_t> Microseconds;  // of each report, since the replay began
  bool PausesShortened = false;        // some pause was longer than LongestReplayPause
};

// The schedule of one device's reports.
TReplaySchedule ReplaySchedule(const std::vector<TRecordedReport>& Reports, bool ExactTiming);

struct TScheduledReport {
  uint64_t Microseconds = 0;  // since the replay began
  std::size_t Device = 0;     // index into the recording's devices
  std::size_t Report = 0;     // index into that device's reports
};

struct TRecordingSchedule {
  std::vector<TScheduledReport> Reports;  // in the order they are sent
  bool PausesShortened = false;
};

// The schedule of every report of every device. Reports with the same time go in the order of their
// devices.
TRecordingSchedule RecordingSchedule(const std::vector<TRecording>& Devices, bool ExactTiming);

// Start + Microseconds, the latest time point the clock has when the sum does not fit: a report
// timed beyond any reach is waited for until the replay ends, never sent at once.
std::chrono::steady_clock::time_point ReplayDeadline(std::chrono::steady_clock::time_point Start,
                                                     uint64_t Microseconds);

// The note for a replay whose pauses were shortened.
inline constexpr const char* ShortenedPausesNote =
    "pauses over 2 s between the recording's reports are shortened to 2 s (--exact-timing keeps them)";
