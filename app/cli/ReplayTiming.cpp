// app/cli/ReplayTiming.cpp - the replay's schedule and its deadlines.
#include "app/cli/ReplayTiming.h"

#include <algorithm>
#include <tuple>

namespace {

// Each recorded time, in the order given, as a time since the replay began.
template <class TRecordedAt>
bool Schedule(std::size_t Count, TRecordedAt RecordedAt, bool ExactTiming, std::vector<uint64_t>& Times) {
  // Without ExactTiming the first report goes at 0 and later ones add their capped pause: recorded
  // times 5'000'000, 5'500'000 and 9'000'000 give 0, 500'000 and 2'500'000, and the 3.5 s pause
  // makes the result true.
  bool Shortened = false;
  uint64_t At = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    if (ExactTiming) {
      At = RecordedAt(I);
    } else if (I > 0) {
      const uint64_t Previous = RecordedAt(I - 1), This = RecordedAt(I);
      // The times are unsigned, so a step back would wrap to a huge pause without this test. The
      // next pause is then measured from the stepped-back time: 300, 100, 400 gives 0, 0, 300.
      const uint64_t Pause = This > Previous ? This - Previous : 0;
      if (Pause > LongestReplayPause) Shortened = true;
      At += std::min(Pause, LongestReplayPause);
    }
    Times.push_back(At);
  }
  return Shortened;
}

}  // namespace

TReplaySchedule ReplaySchedule(const std::vector<TRecordedReport>& Reports, bool ExactTiming) {
  TReplaySchedule Result;
  Result.Microseconds.reserve(Reports.size());
  Result.PausesShortened = Schedule(
      Reports.size(), [&Reports](std::size_t I) { return Reports[I].Microseconds; }, ExactTiming,
      Result.Microseconds);
  return Result;
}

TRecordingSchedule RecordingSchedule(const std::vector<TRecording>& Devices, bool ExactTiming) {
  TRecordingSchedule Result;
  std::size_t Total = 0;
  for (const TRecording& Device : Devices) Total += Device.Reports.size();
  Result.Reports.reserve(Total);
  for (std::size_t D = 0; D < Devices.size(); ++D)
    for (std::size_t R = 0; R < Devices[D].Reports.size(); ++R) Result.Reports.push_back({0, D, R});
  // Reads the device's own record, not the entry's Microseconds, which stay 0 until the last loop
  // fills them.
  const auto RecordedAt = [&Devices](const TScheduledReport& Report) {
    return Devices[Report.Device].Reports[Report.Report].Microseconds;
  };
  // Each device's reports stay in their order: their times never go back, and equal ones keep their
  // indices.
  std::stable_sort(Result.Reports.begin(), Result.Reports.end(),
                   [&](const TScheduledReport& A, const TScheduledReport& B) {
                     return std::make_tuple(RecordedAt(A), A.Device) <
                            std::make_tuple(RecordedAt(B), B.Device);
                   });
  // Scheduled only after the sort, so that a pause is the gap between neighbours on the shared
  // timeline, whichever devices they belong to.
  std::vector<uint64_t> Times;
  Times.reserve(Total);
  Result.PausesShortened = Schedule(
      Total, [&](std::size_t I) { return RecordedAt(Result.Reports[I]); }, ExactTiming, Times);
  for (std::size_t I = 0; I < Total; ++I) Result.Reports[I].Microseconds = Times[I];
  return Result;
}

std::chrono::steady_clock::time_point ReplayDeadline(std::chrono::steady_clock::time_point Start,
                                                     uint64_t Microseconds) {
  using Clock = std::chrono::steady_clock;
  const auto Room =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::time_point::max() - Start).count();
  // The room is compared before adding, since the sum itself could overflow the clock. A Room of
  // zero or less has to be caught first, as the cast to unsigned would turn a negative one into a
  // huge limit.
  if (Room <= 0 || Microseconds >= static_cast<uint64_t>(Room)) return Clock::time_point::max();
  return Start + std::chrono::microseconds(static_cast<int64_t>(Microseconds));
}
