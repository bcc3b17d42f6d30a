// app/cli/ReplayTiming.cpp - the replay's schedule and its deadlines.
#include "app/cli/ReplayTiming.h"

#include <algorithm>

TReplaySchedule ReplaySchedule(const std::vector<TRecordedReport>& Reports, bool ExactTiming) {
  TReplaySchedule Schedule;
  Schedule.Microseconds.reserve(Reports.size());
  uint64_t At = 0;
  for (std::size_t I = 0; I < Reports.size(); ++I) {
    if (ExactTiming) {
      At = Reports[I].Microseconds;
    } else if (I > 0) {
      const uint64_t Previous = Reports[I - 1].Microseconds, This = Reports[I].Microseconds;
      const uint64_t Pause = This > Previous ? This - Previous : 0;
      if (Pause > LongestReplayPause) Schedule.PausesShortened = true;
      At += std::min(Pause, LongestReplayPause);
    }
    Schedule.Microseconds.push_back(At);
  }
  return Schedule;
}

std::chrono::steady_clock::time_point ReplayDeadline(std::chrono::steady_clock::time_point Start, uint64_t Microseconds) {
  using Clock = std::chrono::steady_clock;
  const auto Room = std::chrono::duration_cast<std::chrono::microseconds>(Clock::time_point::max() - Start).count();
  if (Room <= 0 || Microseconds >= static_cast<uint64_t>(Room)) return Clock::time_point::max();
  return Start + std::chrono::microseconds(static_cast<int64_t>(Microseconds));
}
