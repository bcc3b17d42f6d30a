// winapi/sim/SimBusImpl.h - the state of the simulated bus: its devices and switches, and the bus as a
// bus driver of the device tree.
//
// Internal to winapi/sim. The device tree (winapi/devices/DeviceTree.h) keeps the nodes, paths and
// snapshots; the bus keeps its devices by id. One lock guards the bus's tables; each device has its
// own lock for its state (taken after the bus's, never before). The tree's lock is never held while
// the bus's is taken.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "winapi/devices/DeviceTree.h"
#include "winapi/sim/SimBus.h"
#include "winapi/sim/SimDevice.h"

namespace sim {

class SimBusDriver : public winapi::devices::BusDriver {
public:
  explicit SimBusDriver(Bus::Impl& bus) : bus_(bus) {}
  DWORD Refresh() override;
  winapi::PathOpenResult Open(winapi::devices::HidCollection& collection,
                              const winapi::OpenParameters& parameters) override;

private:
  Bus::Impl& bus_;
};

class Bus::Impl {
public:
  Impl() : driver(*this) {}

  // A present device, or an unplugged one that an open handle still refers to (its record and
  // counters stay readable while it does), or null.
  std::shared_ptr<SimDevice> Find(DeviceId id) const;
  // A present device; throws std::out_of_range.
  std::shared_ptr<SimDevice> Present(DeviceId id) const;
  std::shared_ptr<SimDevice> PresentByCollection(const winapi::devices::HidCollection& collection) const;

  // Plugs the spec's collection, or with `wholeDevice` every top-level collection of its descriptor,
  // as interfaces of one device.
  std::vector<DeviceId> Plug(const DeviceSpec& spec, bool wholeDevice);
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
  std::unordered_map<const winapi::devices::HidCollection*, std::shared_ptr<SimDevice>> byCollection;
  DeviceId nextId = 1;
  uint32_t nextDevice = 1;  // numbers the made-up instance IDs
  bool active = false;
  // Serialises plugging, so that the names a plug picks are still free when it adds them.
  std::mutex plugMutex;

  std::atomic<bool> classDevsFails = false;
  std::atomic<uint32_t> createFileCalls = 0;

  SimBusDriver driver;

private:
  void ForgetExpired();
};

}  // namespace sim
