// winapi/devices/InputReportQueue.h - the input reports the class driver keeps for one open handle.
//
// Internal to winapi/. On the system every handle opened with read access has its own ring of input
// reports: each report the device sends goes to every such handle, completes the oldest read pending
// on it or waits in its ring, and the oldest report is dropped when the ring is full. The ring holds
// HidD_GetNumInputBuffers reports, 32 when the handle is opened, 2 to 512. HidFile keeps one queue
// per handle with read access; reports reach it whether or not a read is pending, so nothing is lost
// while the application handles the previous one.
//
// The ring's storage is allocated when the handle opens (and when its size changes), so a report
// costs no allocation on its way. The queue completes only the reads it accepted, oldest first, under
// its own lock, so a report can neither overtake older waiting ones nor land in a read that StartRead
// is about to refuse.
//
// Reads: a buffer shorter than one report fails with ERROR_INVALID_USER_BUFFER. A read that starts
// while reports wait takes as many whole waiting reports as fit its buffer; a pending read completes
// with the one report that arrives.
//
// Each report keeps its arrival number (ArrivalOrder.h) beside it; the queue remembers the numbers of
// the reports its last completed read took.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "winapi/base/WinTypes.h"
#include "winapi/devices/HidRequests.h"

namespace winapi {
class IoRequest;
}  // namespace winapi

namespace winapi::devices {

class InputReportQueue {
public:
  // `reportLength` is the collection's InputReportByteLength (0: it has no input report, and reads
  // fail with ERROR_INVALID_FUNCTION).
  explicit InputReportQueue(uint16_t reportLength);

  // FileObject::StartRead of the handle: ERROR_SUCCESS when the read was taken (completed or pending),
  // else the error the read fails with.
  DWORD StartRead(const std::shared_ptr<IoRequest>& request);
  // FileObject::RequestCancelled of the handle: forget a read it held.
  void Cancelled(const std::shared_ptr<IoRequest>& request);
  // A report from the device, report ID byte first, of exactly the report length (others are ignored),
  // with its arrival number.
  void Deliver(std::span<const uint8_t> report, uint64_t arrival);
  // The device is gone: pending reads complete with `error` and 0 bytes, waiting reports are
  // dropped, and later reads fail with `error`.
  void Disconnect(DWORD error);
  // The reads pending now complete with `error` and 0 bytes; the waiting reports stay.
  void FailPendingReads(DWORD error);

  void Flush();
  ULONG Capacity() const;
  // Changes the ring's size (the caller checked the range); the oldest reports beyond it are dropped.
  void SetCapacity(ULONG capacity);
  size_t Waiting() const;
  // Reads accepted and waiting for a report.
  size_t PendingReads() const;
  // The arrival numbers of the reports the last completed read took, and the number below which every
  // report for the handle had been taken when it completed.
  void LastRead(std::vector<uint64_t>& arrivals, uint64_t& readBelow) const;
  // While a read is pending: every report delivered so far was taken; empty otherwise.
  std::optional<uint64_t> WaitingReadBelow() const;

private:
  std::span<uint8_t> Slot(size_t index);
  // Moves the waiting reports into a ring of `capacity` slots, keeping the newest.
  void Resize(ULONG capacity);

  const uint16_t reportLength_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> ring_;       // capacity_ slots of reportLength_ bytes
  std::vector<uint64_t> arrivals_;  // the arrival number of each slot's report
  ULONG capacity_ = kDefaultInputBuffers;
  size_t first_ = 0;  // slot of the oldest waiting report
  size_t waiting_ = 0;
  // Accepted, waiting for a report, oldest first: a read or two, in a vector that keeps its storage.
  std::vector<std::shared_ptr<IoRequest>> pendingReads_;
  DWORD disconnected_ = 0;          // the error of a device that is gone
  std::vector<uint64_t> lastRead_;  // reserved for a ring's worth, so a read costs no allocation
  uint64_t lastReadBelow_ = 0;
};

}  // namespace winapi::devices
