// winapi/devices/InputReportQueue.cpp - one handle's ring of input reports and its reads.
#include "winapi/devices/InputReportQueue.h"

#include <algorithm>
#include <cstring>

#include "winapi/base/WinError.h"
#include "winapi/devices/ArrivalOrder.h"
#include "winapi/kernel32/IoRequest.h"

namespace winapi::devices {

// Matches a device's input reports with one handle's reads, all under one mutex. A delivered
// report goes to the oldest pending read that still takes it, or else into the ring; a new read
// drains the ring or joins the pending list. The waiting reports fill `waiting_` slots from
// `first_` on, wrapping at `capacity_`, and `arrivals_` runs parallel to the slots. Once
// `disconnected_` is nonzero, reads fail with it and deliveries are dropped.
InputReportQueue::InputReportQueue(uint16_t reportLength)
    : reportLength_(reportLength), ring_(size_t{kDefaultInputBuffers} * reportLength) {
  // Without an input report `arrivals_` stays empty; StartRead and Deliver return before they
  // would index it.
  if (reportLength_ == 0) return;
  arrivals_.resize(capacity_);
  lastRead_.reserve(capacity_);
}

// Reduces the index itself, so callers may pass sums such as `first_ + waiting_` that run past the
// ring's end.
std::span<uint8_t> InputReportQueue::Slot(size_t index) {
  return std::span(ring_).subspan((index % capacity_) * reportLength_, reportLength_);
}

DWORD InputReportQueue::StartRead(const std::shared_ptr<IoRequest>& request) {
  std::lock_guard lock(mutex_);
  if (disconnected_ != 0) return disconnected_;
  if (reportLength_ == 0) return ERROR_INVALID_FUNCTION;
  // Only whole reports count: a 200-byte buffer with 64-byte reports takes 3.
  const size_t fits = request->Length() / reportLength_;
  if (fits == 0) return ERROR_INVALID_USER_BUFFER;
  if (waiting_ == 0) {
    pendingReads_.push_back(request);
    return ERROR_IO_PENDING;
  }

  // The waiting reports lie in at most two runs of the ring: up to its end, then from its start.
  const size_t count = std::min(fits, waiting_);
  // With 32 slots, `first_` 30 and 5 reports to take, the first run is slots 30 and 31 and the
  // second is slots 0 to 2; `first_` then becomes 3.
  const size_t firstRun = std::min(count, size_t{capacity_} - first_);
  const std::span<const uint8_t> head =
      std::span(ring_).subspan(first_ * reportLength_, firstRun * reportLength_);
  const std::span<const uint8_t> tail = std::span(ring_).first((count - firstRun) * reportLength_);
  // The ring advances only if the request took the data; otherwise the reports stay for the next
  // read.
  if (request->CompleteRead(ERROR_SUCCESS, head, tail)) {
    lastRead_.clear();
    for (size_t i = 0; i < count; ++i) lastRead_.push_back(arrivals_[(first_ + i) % capacity_]);
    first_ = (first_ + count) % capacity_;
    waiting_ -= count;
    // If reports are left, the oldest of them is the first one not taken, so its arrival number is
    // the bound.
    lastReadBelow_ = waiting_ > 0 ? arrivals_[first_] : ArrivalsSoFar();
  }
  return ERROR_SUCCESS;
}

void InputReportQueue::Cancelled(const std::shared_ptr<IoRequest>& request) {
  std::lock_guard lock(mutex_);
  std::erase(pendingReads_, request);
}

void InputReportQueue::Deliver(std::span<const uint8_t> report, uint64_t arrival) {
  // `reportLength_` is const, so this check needs no lock.
  if (reportLength_ == 0 || report.size() != reportLength_) return;
  std::lock_guard lock(mutex_);
  if (disconnected_ != 0) return;
  while (!pendingReads_.empty()) {
    auto oldest = std::move(pendingReads_.front());
    pendingReads_.erase(pendingReads_.begin());
    // A read that ended otherwise (cancelled on its way out) does not take the report.
    if (oldest->CompleteRead(ERROR_SUCCESS, report)) {
      lastRead_.assign(1, arrival);
      lastReadBelow_ = ArrivalsSoFar();
      return;
    }
  }
  if (waiting_ == capacity_) {  // full: the oldest report makes room
    first_ = (first_ + 1) % capacity_;
    --waiting_;
  }
  // After a drop this is the slot just freed: with 32 slots full from 5, `first_` becomes 6,
  // `waiting_` 31, and 37 % 32 is 5.
  const std::span<uint8_t> slot = Slot(first_ + waiting_);
  std::memcpy(slot.data(), report.data(), reportLength_);
  arrivals_[(first_ + waiting_) % capacity_] = arrival;
  ++waiting_;
}

void InputReportQueue::Disconnect(DWORD error) {
  std::lock_guard lock(mutex_);
  // `error` must be nonzero, because 0 stands for a connected device.
  disconnected_ = error;
  waiting_ = 0;
  for (const auto& read : pendingReads_) read->CompleteRead(error, {});
  pendingReads_.clear();
}

void InputReportQueue::FailPendingReads(DWORD error) {
  std::lock_guard lock(mutex_);
  for (const auto& read : pendingReads_) read->CompleteRead(error, {});
  pendingReads_.clear();
}

void InputReportQueue::Flush() {
  std::lock_guard lock(mutex_);
  // `first_` may stay where it is, since slots are counted from it.
  waiting_ = 0;
}

ULONG InputReportQueue::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void InputReportQueue::SetCapacity(ULONG capacity) {
  std::lock_guard lock(mutex_);
  Resize(capacity);
}

// The caller must hold `mutex_`, which is not recursive.
void InputReportQueue::Resize(ULONG capacity) {
  const size_t kept = std::min<size_t>(waiting_, capacity);
  std::vector<uint8_t> resized(size_t{capacity} * reportLength_);
  std::vector<uint64_t> arrivals(reportLength_ ? capacity : 0);
  for (size_t i = 0; i < kept; ++i) {
    // Skips the oldest reports that do not fit: with 10 waiting and a new capacity of 4, copying
    // starts at `first_ + 6`.
    const size_t from = first_ + waiting_ - kept + i;
    std::memcpy(resized.data() + i * reportLength_, Slot(from).data(), reportLength_);
    arrivals[i] = arrivals_[from % capacity_];
  }
  lastRead_.reserve(arrivals.size());
  // The members change only after the loop, because Slot and the modulo above still need the old
  // ring and capacity.
  ring_ = std::move(resized);
  arrivals_ = std::move(arrivals);
  capacity_ = capacity;
  first_ = 0;
  waiting_ = kept;
}

size_t InputReportQueue::PendingReads() const {
  std::lock_guard lock(mutex_);
  return pendingReads_.size();
}

void InputReportQueue::LastRead(std::vector<uint64_t>& arrivals, uint64_t& readBelow) const {
  std::lock_guard lock(mutex_);
  arrivals.assign(lastRead_.begin(), lastRead_.end());
  readBelow = lastReadBelow_;
}

// A read is pending only while no report waits, and every report is delivered under this lock.
std::optional<uint64_t> InputReportQueue::WaitingReadBelow() const {
  std::lock_guard lock(mutex_);
  if (pendingReads_.empty()) return std::nullopt;
  return ArrivalsSoFar();
}

size_t InputReportQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace winapi::devices
