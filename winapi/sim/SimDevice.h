// winapi/sim/SimDevice.h - one plugged simulated interface and its open handles.
//
// Internal to winapi/sim. A SimDevice holds what its DeviceSpec describes plus the state the bus
// changes at run time (answers, fault switches, the output record, the counters), and is the device
// port of its one HID collection (winapi/devices/HidCollection.h): the collection keeps the handles
// and their input rings, the device answers each handle's requests through a SimDeviceIo. The device
// outlives its removal for as long as a handle refers to it: every request on such a handle fails
// with ERROR_DEVICE_NOT_CONNECTED.
//
// Locks: the bus's lock, then the collection's, then the device's.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/base/BaseTypes.h"
#include "winapi/devices/DeviceSnapshot.h"
#include "winapi/devices/HidCollection.h"
#include "winapi/devices/HidDeviceIo.h"
#include "winapi/sim/SimBus.h"

namespace sim {

class SimDevice : public winapi::devices::HidDevicePort, public std::enable_shared_from_this<SimDevice> {
public:
  // Makes the device with its collection.
  static std::shared_ptr<SimDevice> Make(DeviceId id, DeviceSpec spec, hidparse::PreparsedDataPtr preparsed,
                                         std::u16string path);
  SimDevice(DeviceId id, DeviceSpec spec);

  DeviceId Id() const { return id_; }
  const std::u16string& Path() const { return collection_->Path(); }
  const std::shared_ptr<winapi::devices::HidCollection>& Collection() const { return collection_; }
  const HIDP_CAPS& Caps() const { return collection_->Caps(); }
  bool IsPlugged() const { return collection_->IsPresent(); }

  // ---- bus side ----
  // A CreateFileW on the device's path; NotMine once it is unplugged.
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters);
  // False when the device is unplugged or has no input report: nothing was sent.
  bool SendInput(std::span<const uint8_t> report);
  std::vector<std::vector<uint8_t>> TakeOutput();
  std::vector<std::vector<uint8_t>> TakeFeatureWrites();
  void SetFeatureReport(std::span<const uint8_t> report);
  void SetInputReport(std::span<const uint8_t> report);
  void SetFaults(const DeviceFaults& faults);
  DeviceFaults Faults() const;
  DeviceCounters Counters() const;
  size_t PendingReads() const { return collection_->PendingReads(); }
  // Whether the collection declares a report of that type with the ID (0: a device without IDs).
  bool Declares(winapi::devices::HidReportType type, uint8_t reportId) const;

  // ---- the collection's side ----
  DWORD OpenIo(const winapi::devices::ShareAccess::Open& access,
               std::unique_ptr<winapi::devices::HidDeviceIo>& io) override;

private:
  friend class SimDeviceIo;

  const DeviceId id_;
  std::shared_ptr<winapi::devices::HidCollection> collection_;
  std::set<uint8_t> inputReportIds_, featureReportIds_;  // set once by Make

  mutable std::mutex mutex_;
  DeviceSpec spec_;  // answers and faults change at run time
  DeviceCounters counters_;
  std::vector<std::vector<uint8_t>> output_;
  std::vector<std::vector<uint8_t>> featureWrites_;
};

}  // namespace sim
