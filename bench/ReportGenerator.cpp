// bench/ReportGenerator.cpp - paced and burst sending of sequence reports.
#include "bench/ReportGenerator.h"

#include <chrono>
#include <vector>

#include "bench/AllocationCounter.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Byte 0 is left for the report ID; the sequence fills bytes 1 to 4 and the time bytes 5 to 12,
// hence the 13-byte minimum.
constexpr size_t kSequenceOffset = 1;
constexpr size_t kTimeOffset = 5;

// Bytes that would fall past the end of Report are dropped, so a short report carries a cut-off
// payload.
void PutLittleEndian(std::span<uint8_t> Report, size_t Offset, uint64_t Value, size_t Bytes) {
  for (size_t I = 0; I < Bytes && Offset + I < Report.size(); ++I)
    Report[Offset + I] = static_cast<uint8_t>(Value >> (8 * I));
}

}  // namespace

TReportGenerator::TReportGenerator(const TOptions& Options, TSink Sink)
    : FOptions(Options), FSink(std::move(Sink)) {}

TReportGenerator::~TReportGenerator() { Stop(); }

void TReportGenerator::Start() {
  TNotCounted Own;
  // Joins any earlier thread first: nothing else then touches the counters reset below, and
  // assigning to a joinable std::thread would terminate the program.
  Stop();
  {
    std::lock_guard Guard(FLock);
    FStop = false;
  }
  FStopNow = false;
  FSent = 0;
  FBurstsRequested = 0;
  FBurstsDone = 0;
  FThread = std::thread([this] { Run(); });
}

void TReportGenerator::Stop() {
  {
    // Set under the lock so that a waiter between testing its predicate and going to sleep cannot
    // miss the notify.
    std::lock_guard Guard(FLock);
    FStop = true;
  }
  FStopNow = true;
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TReportGenerator::RequestBurst() {
  {
    std::lock_guard Guard(FLock);
    FBurstsRequested.fetch_add(1);
  }
  FWake.notify_one();
}

void TReportGenerator::Run() {
  TNotCounted Own;
  std::vector<uint8_t> Report(FOptions.ReportLength, 0);
  if (FOptions.RatePerSecond > 0)
    RunPaced(Report);
  else
    RunBursts(Report);
}

void TReportGenerator::RunPaced(std::span<uint8_t> Report) {
  const auto Interval =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / FOptions.RatePerSecond));
  Clock::time_point Deadline = Clock::now();
  for (;;) {
    {
      std::unique_lock Guard(FLock);
      // A deadline already past returns at once, so after a slow sink call the overdue reports go
      // out back to back.
      FWake.wait_until(Guard, Deadline, [this] { return FStop; });
      if (FStop) return;
    }
    SendOne(Report);
    Deadline += Interval;
  }
}

void TReportGenerator::RunBursts(std::span<uint8_t> Report) {
  for (;;) {
    {
      std::unique_lock Guard(FLock);
      // Counts rather than a flag let requests add up: with 3 requested and 1 done, two more
      // bursts follow.
      FWake.wait(Guard, [this] { return FStop || FBurstsRequested.load() != FBurstsDone.load(); });
      if (FStop) return;
    }
    for (uint64_t I = 0; I < FOptions.BurstSize && !FStopNow.load(std::memory_order_relaxed); ++I) SendOne(Report);
    FBurstsDone.fetch_add(1);
  }
}

void TReportGenerator::SendOne(std::span<uint8_t> Report) {
  // Only this thread advances FSent while running, so relaxed order suffices; the payload keeps
  // its low 32 bits.
  const uint64_t Sequence = FSent.load(std::memory_order_relaxed);
  PutLittleEndian(Report, kSequenceOffset, Sequence, 4);
  const auto Now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
  PutLittleEndian(Report, kTimeOffset, static_cast<uint64_t>(Now.count()), 8);
  {
    TCounted Delivery;  // the path under test
    FSink(Report);
  }
  // Raised only after the sink returns, so Sent() excludes a report still being delivered.
  FSent.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace bench
