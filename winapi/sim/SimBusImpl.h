// winapi/sim/SimBusImpl.h - the state of the simulated bus: devices, nodes, sets, switches.
//
// Internal to winapi/sim. One lock guards the tables; each device has its own lock for its state
// (taken after the bus's, never before).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "winapi/sim/SimBus.h"
#include "winapi/sim/SimDevice.h"
#include "winapi/sim/SimProviders.h"

namespace sim {

class Bus::Impl {
public:
  Impl() : snapshots(*this), paths(std::make_shared<SimPaths>(*this)) {}

  // A present device, or an unplugged one that an open handle still refers to (its record and
  // counters stay readable while it does), or null.
  std::shared_ptr<SimDevice> Find(DeviceId id) const;
  // A present device; throws std::out_of_range.
  std::shared_ptr<SimDevice> Present(DeviceId id) const;
  std::shared_ptr<SimDevice> PresentByPath(std::u16string_view path) const;
  // The present nodes and interfaces, in plug order.
  winapi::devices::DeviceSnapshot Snapshot() const;

  DeviceId Plug(const DeviceSpec& spec);
  bool Unplug(DeviceId id);
  // Unplugs everything and forgets it; true when something was present.
  bool RemoveAll();

  // The records of unplugged devices kept now: those an open handle refers to.
  size_t UnpluggedRecords() const;

  mutable std::mutex mutex;
  std::map<DeviceId, std::shared_ptr<SimDevice>> plugged;  // present devices by id (plug order)
  // Unplugged devices, until their last handle is closed: the handles own them, the bus only finds
  // them, and forgets the entry at its next plug or unplug once it has expired.
  std::map<DeviceId, std::weak_ptr<SimDevice>> unplugged;
  std::map<std::u16string, std::shared_ptr<SimNode>> nodes;    // present, by lower-case instance ID
  // Present interfaces by lower-case path: CreateFileW looks every path up, so a scan of many
  // interfaces must not walk them all for each.
  std::unordered_map<std::u16string, std::shared_ptr<SimDevice>> presentByPath;
  DeviceId nextId = 1;
  DWORD nextDevInst = 1;
  uint32_t nextNodeSerial = 1;
  bool active = false;

  std::atomic<bool> classDevsFails = false;
  std::atomic<uint32_t> createFileCalls = 0;

  SimSnapshots snapshots;
  std::shared_ptr<SimPaths> paths;

private:
  void ForgetExpired();
  std::shared_ptr<SimNode> NodeFor(const DeviceSpec& spec, uint16_t usagePage, uint16_t usage);
  std::u16string PathFor(const DeviceSpec& spec, const SimNode& node) const;
};

}  // namespace sim
