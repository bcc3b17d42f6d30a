// winapi/devices/InputReportQueue.cpp - one handle's ring of input reports and its reads.
#include "winapi/devices/InputReportQueue.h"

#include <algorithm>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/IoRequest.h"

namespace winapi::devices {

DWORD InputReportQueue::StartRead(const std::shared_ptr<IoRequest>& request) {
  std::lock_guard lock(mutex_);
  if (disconnected_ != 0) return disconnected_;
  if (reportLength_ == 0) return ERROR_INVALID_FUNCTION;
  const size_t fits = request->Length() / reportLength_;
  if (fits == 0) return ERROR_INVALID_USER_BUFFER;
  if (reports_.empty()) {
    pendingReads_.push_back(request);
    return ERROR_IO_PENDING;
  }

  const size_t count = std::min(fits, reports_.size());
  std::vector<uint8_t> data;
  data.reserve(count * reportLength_);
  for (size_t i = 0; i < count; ++i) data.insert(data.end(), reports_[i].begin(), reports_[i].end());
  if (request->CompleteRead(ERROR_SUCCESS, data)) reports_.erase(reports_.begin(), reports_.begin() + count);
  return ERROR_SUCCESS;
}

void InputReportQueue::Cancelled(const std::shared_ptr<IoRequest>& request) {
  std::lock_guard lock(mutex_);
  std::erase(pendingReads_, request);
}

void InputReportQueue::Deliver(std::span<const uint8_t> report) {
  std::lock_guard lock(mutex_);
  if (disconnected_ != 0) return;
  while (!pendingReads_.empty()) {
    auto oldest = std::move(pendingReads_.front());
    pendingReads_.pop_front();
    // A read that ended otherwise (cancelled on its way out) does not take the report.
    if (oldest->CompleteRead(ERROR_SUCCESS, report)) return;
  }
  reports_.emplace_back(report.begin(), report.end());
  DropOldestBeyond(capacity_);
}

void InputReportQueue::Disconnect(DWORD error) {
  std::lock_guard lock(mutex_);
  disconnected_ = error;
  reports_.clear();
  for (const auto& read : pendingReads_) read->CompleteRead(error, {});
  pendingReads_.clear();
}

void InputReportQueue::Flush() {
  std::lock_guard lock(mutex_);
  reports_.clear();
}

ULONG InputReportQueue::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void InputReportQueue::SetCapacity(ULONG capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
  DropOldestBeyond(capacity_);
}

size_t InputReportQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return reports_.size();
}

void InputReportQueue::DropOldestBeyond(size_t count) {
  while (reports_.size() > count) reports_.pop_front();
}

}  // namespace winapi::devices
