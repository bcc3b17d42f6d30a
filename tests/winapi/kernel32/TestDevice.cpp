// tests/winapi/kernel32/TestDevice.cpp - the in-memory device's provider hooks.
#include "tests/winapi/kernel32/TestDevice.h"

#include <algorithm>

namespace testdevice {

winapi::PathOpenResult Device::Open(const winapi::OpenParameters& parameters) {
  // The path is compared before the set error is looked at, so FailOpensWith does not affect opens
  // of other paths.
  if (parameters.path != kPath) return winapi::PathOpenResult::NotMine();
  if (DWORD error = openError_.load()) return winapi::PathOpenResult::Failed(error);
  return winapi::PathOpenResult::Opened(std::make_shared<DeviceFile>(shared_from_this()));
}

void Device::Send(std::vector<BYTE> report) {
  // The lock is held across CompleteRead and is not recursive, so completing a read must not call
  // back on this thread into a method that takes it.
  std::lock_guard lock(mutex_);
  while (!pendingReads_.empty()) {
    auto oldest = std::move(pendingReads_.front());
    pendingReads_.pop_front();
    // One that was cancelled on its way out does not take the report.
    if (oldest->CompleteRead(ERROR_SUCCESS, report)) return;
  }
  kept_.push_back(std::move(report));
}

std::vector<std::vector<BYTE>> Device::Written() {
  std::lock_guard lock(mutex_);
  return written_;
}

size_t Device::KeptReports() {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

DWORD DeviceFile::StartRead(const std::shared_ptr<winapi::IoRequest>& request) {
  if (DWORD error = device_->readError_.load()) return error;
  // Looking for a kept report and queueing the read happen under one lock. Otherwise a Send in
  // between could keep its report while the read goes on waiting.
  std::lock_guard lock(device_->mutex_);
  auto& kept = device_->kept_;
  if (kept.empty())
    device_->pendingReads_.push_back(request);
  else if (request->CompleteRead(ERROR_SUCCESS, kept.front()))
    kept.pop_front();
  // Also returned when a kept report has just completed the request.
  return ERROR_IO_PENDING;
}

DWORD DeviceFile::StartWrite(const std::shared_ptr<winapi::IoRequest>& request) {
  auto data = request->WriteData();
  {
    // The inner scope gives the lock back before CompleteWrite runs.
    std::lock_guard lock(device_->mutex_);
    device_->written_.emplace_back(data.begin(), data.end());
  }
  request->CompleteWrite(ERROR_SUCCESS, static_cast<DWORD>(data.size()));
  return ERROR_SUCCESS;
}

void DeviceFile::RequestCancelled(const std::shared_ptr<winapi::IoRequest>& request) {
  ++device_->cancellations_;
  std::lock_guard lock(device_->mutex_);
  // Removes nothing if Send has already taken the request off the queue.
  std::erase(device_->pendingReads_, request);
}

void DeviceFile::Closed() { ++device_->closes_; }

}  // namespace testdevice
