// bench/FloorDelivery.cpp - the floor hand-over: ring, reader thread, main-thread serve.
#include "bench/FloorDelivery.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace bench {

TFloorDelivery::TFloorDelivery(size_t ReportLength, size_t Capacity)
    : FReportLength(ReportLength), FCapacity(Capacity), FRing(ReportLength * Capacity), FReport(ReportLength) {}

TFloorDelivery::~TFloorDelivery() {
  // Without Start there is no thread to stop or join.
  if (!FReader.joinable()) return;
  // Set before the posts, so that a reader woken by them finds it instead of going back to wait.
  FStopping = true;
  // Whichever of its two waits the reader is in, one of these ends it; it then sees the flag.
  FHandled.Post();
  FRingFilled.Post();
  FReader.join();
}

void TFloorDelivery::Start(THandler Handler) {
  FHandler = std::move(Handler);
  FReader = std::thread([this] { Read(); });
}

void TFloorDelivery::Put(std::span<const uint8_t> Report) {
  {
    std::lock_guard Guard(FRingLock);
    // When full, the oldest report's slot is reused: with capacity 4 and FFirst 3, FFirst becomes
    // 0 and FWaiting 3, so the new report goes to slot (0 + 3) % 4 = 3.
    if (FWaiting == FCapacity) {
      FFirst = (FFirst + 1) % FCapacity;
      --FWaiting;
      FDropped.fetch_add(1, std::memory_order_relaxed);
    }
    uint8_t* Slot = FRing.data() + (FFirst + FWaiting) % FCapacity * FReportLength;
    const size_t Length = std::min(Report.size(), FReportLength);
    std::memcpy(Slot, Report.data(), Length);
    // Clears what an earlier report left in the slot behind a shorter one.
    std::memset(Slot + Length, 0, FReportLength - Length);
    ++FWaiting;
  }
  // Posted after the lock is released, so the woken reader does not run into it.
  FRingFilled.Post();
}

bool TFloorDelivery::TakeOne() {
  std::lock_guard Guard(FRingLock);
  if (FWaiting == 0) return false;
  std::memcpy(FReport.data(), FRing.data() + FFirst * FReportLength, FReportLength);
  FFirst = (FFirst + 1) % FCapacity;
  --FWaiting;
  return true;
}

void TFloorDelivery::Read() {
  while (!FStopping.load(std::memory_order_relaxed)) {
    // The ring is tried before each wait, so reports that piled up are taken without sleeping.
    if (!TakeOne()) {
      FRingFilled.Wait();
      continue;
    }
    FHandedOver.Post();
    // The next TakeOne would overwrite FReport, so it has to wait for Serve.
    FHandled.Wait();
  }
}

bool TFloorDelivery::Serve(int TimeoutMs) {
  if (!FHandedOver.Wait(std::chrono::milliseconds(TimeoutMs))) return false;
  // Runs without FRingLock, so Put can go on filling the ring meanwhile. The ID byte is passed
  // apart: a 65-byte report gives Size 64.
  FHandler(FReport[0], FReport.data() + 1, static_cast<uint16_t>(FReportLength - 1));
  FHandled.Post();
  return true;
}

}  // namespace bench
