// bench/FloorDelivery.h - the least a hand-over of input reports to the main thread can cost.
//
// The report-delivery benchmark runs this beside the controller's read path, fed by the same
// generator with the same pacing and report size, and calling the same handler, so the difference
// between the two is what the read path adds. It has the read path's shape and contract, and nothing
// more:
//   - the generator thread copies each report into a preallocated ring of whole reports (the oldest
//     dropped when it is full, as the driver's input buffers do), and wakes the reader if it sleeps;
//   - a reader thread takes one report at a time into its own buffer, hands it to the main thread
//     and stays blocked until the handler has returned (so the handler sees a stable buffer, as with
//     Synchronize);
//   - the main thread waits for a hand-over, runs the handler and releases the reader.
// Every wait is a futex (rtl::TFutexEvent) that costs a system call only when its thread really sleeps.
// Nothing allocates after Start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "rtl/FutexEvent.h"

namespace bench {

class TFloorDelivery {
public:
  // ReportID, the bytes after it and their count, as a data handler receives them.
  using THandler = std::function<void(uint8_t ReportID, const uint8_t* Data, uint16_t Size)>;

  // A ring of Capacity reports of ReportLength bytes (report ID byte first).
  TFloorDelivery(size_t ReportLength, size_t Capacity);
  ~TFloorDelivery();  // stops the reader
  TFloorDelivery(const TFloorDelivery&) = delete;
  TFloorDelivery& operator=(const TFloorDelivery&) = delete;

  // Starts the reader thread; Handler runs on the thread that calls Serve.
  void Start(THandler Handler);
  // Generator side: one report, cut or zero-padded to the report length.
  void Put(std::span<const uint8_t> Report);
  // Main-thread side: waits up to TimeoutMs for a report handed over, runs the handler for it and
  // releases the reader. Returns whether it ran the handler.
  bool Serve(int TimeoutMs);
  // Reports dropped because the ring was full.
  uint64_t Dropped() const { return FDropped.load(); }

private:
  void Read();
  // Copies the oldest waiting report into FReport; false when none waits.
  bool TakeOne();

  const size_t FReportLength;
  const size_t FCapacity;
  THandler FHandler;

  std::mutex FRingLock;
  std::vector<uint8_t> FRing;  // FCapacity slots of FReportLength bytes
  size_t FFirst = 0;           // slot of the oldest waiting report; under FRingLock
  size_t FWaiting = 0;         // under FRingLock
  std::atomic<uint64_t> FDropped = 0;

  std::vector<uint8_t> FReport;  // the reader's buffer, which the handler sees
  rtl::TFutexEvent FRingFilled;       // generator -> reader: a report was put
  rtl::TFutexEvent FHandedOver;       // reader -> main thread: FReport holds a report
  rtl::TFutexEvent FHandled;          // main thread -> reader: the handler has returned
  std::atomic<bool> FStopping = false;
  std::thread FReader;
};

}  // namespace bench
