// tests/winapi/kernel32/TestDevice.h - an in-memory device for the file and overlapped I/O tests.
//
// The provider claims one path. Reports the test sends complete the oldest pending read at once, on
// the sending thread, or wait for the next read; writes complete at once and are kept. It counts the
// provider hooks the generic layer calls, so tests can see cancellations and the last close.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winapi/Windows.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/kernel32/FileObject.h"

namespace testdevice {

inline constexpr char16_t kPath[] = u"\\\\?\\test#device#1";

class Device;

// One open file on the device.
class DeviceFile : public winapi::FileObject {
public:
  explicit DeviceFile(std::shared_ptr<Device> device) : device_(std::move(device)) {}

  DWORD StartRead(const std::shared_ptr<winapi::IoRequest>& request) override;
  DWORD StartWrite(const std::shared_ptr<winapi::IoRequest>& request) override;
  void RequestCancelled(const std::shared_ptr<winapi::IoRequest>& request) override;
  void Closed() override;

private:
  std::shared_ptr<Device> device_;
};

class Device : public winapi::DevicePathProvider,
               public std::enable_shared_from_this<Device> {
public:
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters) override;

  // Delivers a report: to the oldest pending read of any open file, else kept for the next read.
  void Send(std::vector<BYTE> report);
  std::vector<std::vector<BYTE>> Written();

  // Makes the next opens fail with this error (0: open normally).
  void FailOpensWith(DWORD error) { openError_ = error; }
  // Makes the next read starts fail with this error (0: start normally).
  void FailReadsWith(DWORD error) { readError_ = error; }

  int Cancellations() const { return cancellations_; }
  int Closes() const { return closes_; }
  size_t KeptReports();

private:
  friend class DeviceFile;

  std::mutex mutex_;
  std::deque<std::shared_ptr<winapi::IoRequest>> pendingReads_;  // of every file, oldest first
  std::deque<std::vector<BYTE>> kept_;
  std::vector<std::vector<BYTE>> written_;
  std::atomic<DWORD> openError_ = 0;
  std::atomic<DWORD> readError_ = 0;
  std::atomic<int> cancellations_ = 0;
  std::atomic<int> closes_ = 0;
};

}  // namespace testdevice
