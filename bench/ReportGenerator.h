// bench/ReportGenerator.h - the report-delivery benchmark's source of input reports.
//
// One thread sends sequence-numbered, time-stamped reports (the simulated bus's sequence payload,
// which sim::DecodeSequencePayload reads) into a sink: the simulated device's SendInput for the
// controller's read path, the floor's ring for the floor. Both paths thus get the same pacing and the
// same reports. It runs in one of two ways:
//   - paced: RatePerSecond reports per second by absolute deadlines, so a late report does not shift
//     the ones after it, until stopped;
//   - bursts: idle until RequestBurst, then BurstSize reports as fast as the sink takes them.
// Sequence numbers count up from 0 for as long as the generator runs, across bursts.
//
// Its own work (waiting, building the report in a buffer it reuses) is not counted as allocations;
// only the sink call is (bench/AllocationCounter.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace bench {

class TReportGenerator {
public:
  using TSink = std::function<void(std::span<const uint8_t> Report)>;

  struct TOptions {
    size_t ReportLength = 0;     // report ID byte included; at least 13 for the whole payload
    double RatePerSecond = 0;    // paced; 0 or less: bursts
    uint64_t BurstSize = 0;      // bursts: reports per RequestBurst
  };

  TReportGenerator(const TOptions& Options, TSink Sink);
  ~TReportGenerator();  // stops
  TReportGenerator(const TReportGenerator&) = delete;
  TReportGenerator& operator=(const TReportGenerator&) = delete;

  void Start();
  // Stops and joins the thread; a burst in progress ends early.
  void Stop();
  // Bursts: sends the next BurstSize reports.
  void RequestBurst();
  // Bursts: a requested burst has not been sent completely yet.
  bool BurstPending() const { return FBurstsDone.load() != FBurstsRequested.load(); }
  // Reports that went into the sink.
  uint64_t Sent() const { return FSent.load(); }

private:
  void Run();
  void RunPaced(std::span<uint8_t> Report);
  void RunBursts(std::span<uint8_t> Report);
  void SendOne(std::span<uint8_t> Report);

  const TOptions FOptions;
  const TSink FSink;
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;                   // under FLock
  std::atomic<uint64_t> FBurstsRequested = 0;  // written under FLock
  std::atomic<uint64_t> FBurstsDone = 0;
  std::atomic<bool> FStopNow = false;  // read without the lock inside a burst
  std::atomic<uint64_t> FSent = 0;
};

}  // namespace bench
