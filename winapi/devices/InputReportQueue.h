// winapi/devices/InputReportQueue.h - the input reports the class driver keeps for one open handle.
//
// Internal to winapi/. On the system every handle opened with read access has its own ring of input
// reports: each report the device sends goes to every such handle, completes the oldest read pending
// on it or waits in its ring, and the oldest report is dropped when the ring is full. The ring holds
// HidD_GetNumInputBuffers reports, 32 when the handle is opened. A provider keeps one queue per
// read handle and routes the file's StartRead, RequestCancelled and the device's reports through it.
// The queue completes only the reads it accepted, oldest first, under its own lock, so a report can
// neither overtake older waiting ones nor land in a read that StartRead is about to refuse.
//
// Reads: a buffer shorter than one report fails with ERROR_INVALID_USER_BUFFER. A read that starts
// while reports wait takes as many whole waiting reports as fit its buffer; a pending read completes
// with the one report that arrives.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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
  explicit InputReportQueue(uint16_t reportLength) : reportLength_(reportLength) {}

  // FileObject::StartRead of the handle: ERROR_SUCCESS when the read was taken (completed or pending),
  // else the error the read fails with.
  DWORD StartRead(const std::shared_ptr<IoRequest>& request);
  // FileObject::RequestCancelled of the handle: forget a read it held.
  void Cancelled(const std::shared_ptr<IoRequest>& request);
  // A report from the device (already of the collection's length).
  void Deliver(std::span<const uint8_t> report);
  // The device is gone: pending reads complete with `error` and 0 bytes, waiting reports are
  // dropped, and later reads fail with `error`.
  void Disconnect(DWORD error);

  void Flush();
  ULONG Capacity() const;
  // Changes the ring's size (the caller checked the range); the oldest reports beyond it are dropped.
  void SetCapacity(ULONG capacity);
  size_t Waiting() const;

private:
  void DropOldestBeyond(size_t count);

  const uint16_t reportLength_;
  mutable std::mutex mutex_;
  std::deque<std::vector<uint8_t>> reports_;           // waiting for a read
  std::deque<std::shared_ptr<IoRequest>> pendingReads_;  // accepted, waiting for a report
  ULONG capacity_ = kDefaultInputBuffers;
  DWORD disconnected_ = 0;  // the error of a device that is gone
};

}  // namespace winapi::devices
