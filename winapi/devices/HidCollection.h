// winapi/devices/HidCollection.h - one top-level collection of a HID device, as the class driver
// presents it: a device interface with its own path, preparsed data and capabilities, and the handles
// open on it.
//
// Internal to winapi/. A provider makes one HidCollection per top-level collection of each device it
// presents (a hidraw node whose descriptor has two top-level collections gives two), claims its path
// for CreateFileW through Open, and hands it the device's input reports through Deliver: each goes to
// the ring of every handle opened with read access. Remove ends the collection: its handles answer
// ERROR_DEVICE_NOT_CONNECTED from then on, and its path is no longer claimed. The interface of a device
// that cannot start (DeviceTree.h) has a collection without preparsed data: its caps are all zero
// and it is never opened.
//
// Locks: a collection's lock is taken before its handles' rings; the provider's port is called
// without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/devices/HidDeviceIo.h"
#include "winapi/devices/ShareAccess.h"
#include "winapi/kernel32/DevicePaths.h"

namespace winapi::devices {

class HidFile;

class HidCollection : public std::enable_shared_from_this<HidCollection> {
public:
  HidCollection(std::u16string path, hidparse::PreparsedDataPtr preparsed,
                std::weak_ptr<HidDevicePort> port);
  HidCollection(const HidCollection&) = delete;
  HidCollection& operator=(const HidCollection&) = delete;

  const std::u16string& Path() const { return path_; }
  const HIDP_CAPS& Caps() const { return caps_; }
  PHIDP_PREPARSED_DATA PreparsedData() const { return preparsed_.get(); }
  size_t PreparsedDataSize() const { return preparsedSize_; }
  // Whether the collection declares an input report with this ID (0: a device without report IDs).
  bool HasInputReport(uint8_t reportId) const;
  bool IsPresent() const { return present_.load(); }
  // Reads waiting for a report on all the collection's handles: a report sent now is taken.
  size_t PendingReads() const;
  // Reports waiting in the rings of the handles with read access.
  size_t WaitingReports() const;
  // A read on one of the handles started waiting: the port hears of it.
  void ReadStarted();

  // A CreateFileW on the path: NotMine once removed.
  PathOpenResult Open(const OpenParameters& parameters);
  // An input report from the device, report ID byte first (0 for a device without IDs); cut or
  // zero-padded to the collection's input report length.
  void Deliver(std::span<const uint8_t> report);
  void Remove();
  // The provider can no longer deliver reports: the reads waiting on every handle end with `error`
  // (the handles stay; later reads ask the provider, HidDeviceIo::InputAvailable).
  void FailPendingReads(DWORD error);

  // HidFile's end: its last handle was closed, or it is destroyed without one. Idempotent.
  void FileClosed(const HidFile& file);

private:
  const std::u16string path_;
  const hidparse::PreparsedDataPtr preparsed_;
  const size_t preparsedSize_;
  HIDP_CAPS caps_{};
  std::vector<uint8_t> inputReportIds_;  // sorted
  const std::weak_ptr<HidDevicePort> port_;
  // Set once the port said it does not want ReadStarted: a read then does not touch the port's
  // reference count, which the provider's thread uses at every report.
  std::atomic<bool> readStartedIgnored_ = false;
  std::atomic<bool> present_ = true;

  mutable std::mutex mutex_;
  // Every open file; a file leaves the list before it is destroyed, so delivery needs no references.
  std::vector<HidFile*> files_;
  ShareAccess shareAccess_;
  std::vector<uint8_t> whole_;  // the report being delivered, at the collection's length
};

}  // namespace winapi::devices
