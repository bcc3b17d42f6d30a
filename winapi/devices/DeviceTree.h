// winapi/devices/DeviceTree.h - the device tree: the HID device nodes and interfaces the buses report,
// as the system's PnP manager and HID class driver keep them.
//
// Internal to winapi/. A bus (the simulated bus, the hidraw provider) is a bus driver: it reports that
// a device arrived, with what it knows of it (HidDeviceFacts, DeviceIdentity.h) and its report
// descriptor, and that it left; and it answers its devices' requests (HidDevicePort). The tree does
// the rest, once for every bus: it splits the descriptor into top-level collections, gives each its
// own device node (instance ID, DevInst, registry properties) and interface path, presents them to
// the device-setup services as snapshots (DeviceProvider) and to CreateFileW (a DevicePathProvider),
// and broadcasts the change.
//
// A device the class driver cannot start (its report descriptor is refused) is still a device node,
// as the system keeps one with a problem: it has the device's identity and one interface whose opens
// fail with the problem's error and cause. The system gives such a node no HID interface; this one
// has one, so that a program that looks only at HID interfaces can still say why a device it looks
// for cannot be used, instead of finding none.
//
// A node is named by its instance ID; interfaces added with the same instance ID share one node (the
// simulated bus can put several interfaces on one node; real buses give every collection its own).
// A DevInst is given when a node appears, is fixed while it is present, and is never given again.
// Only the interfaces of attached buses are seen.
//
// Threads: every member may be called from any thread. One lock guards the tables; no bus or
// collection code runs under it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/devices/DeviceIdentity.h"
#include "winapi/devices/DeviceProvider.h"
#include "winapi/devices/HidCollection.h"
#include "winapi/kernel32/DevicePaths.h"

namespace winapi::devices {

// What the tree asks of a bus whose devices it presents.
class BusDriver {
public:
  virtual ~BusDriver() = default;
  // Before a new device information set is made: the bus brings its devices up to date.
  // ERROR_SUCCESS, or the error SetupDiGetClassDevsW fails with.
  virtual DWORD Refresh() { return ERROR_SUCCESS; }
  // CreateFileW on a device path the tree does not know: the bus may look for new devices; true when
  // it did, so that the tree looks the path up again.
  virtual bool RefreshForPath(std::u16string_view path) {
    (void)path;
    return false;
  }
  // CreateFileW on one of the bus's interfaces.
  virtual PathOpenResult Open(HidCollection& collection, const OpenParameters& parameters) {
    return collection.Open(parameters);
  }
};

// Why a device node cannot start: CreateFileW on its interface fails with Error, Cause beside it
// (winapi/kernel32/LastError.h).
struct DeviceProblem {
  DWORD Error = ERROR_GEN_FAILURE;
  std::string Cause;
};

// One interface a bus adds: a collection on the device node named by InstanceId.
struct NodeInterface {
  std::shared_ptr<HidCollection> Collection;  // its path is the interface's path
  std::u16string InstanceId;
  // The node's properties, for a node that is new; given the node serial the tree assigns it.
  std::function<RegistryProperties(uint32_t nodeSerial)> Properties;
  // Not ERROR_SUCCESS: fetching the interface's detail fails with this code (a bus's fault switch).
  DWORD DetailError = 0;
  // Where the interface comes in enumeration among its bus's (then in the order added).
  uint64_t Order = 0;
  // Set: the node cannot start and every open of the interface fails with this (the collection has
  // no preparsed data then).
  std::optional<DeviceProblem> Problem;
};

// A device's descriptor split into its top-level collections, each named by the tree's rules.
struct SplitDevice {
  std::vector<NodeInterface> Interfaces;  // one per collection, in descriptor order
  size_t LongestInputReport = 0;          // over the collections
};

// Splits `descriptor` into top-level collections served by `port`, each named for `facts`. Orders are
// `order` + the collection's index. A descriptor the parser refuses gives one interface on a node with
// a problem, named as a device's only collection but without a usage; its cause names the parser's
// fault and offset. Empty for an empty descriptor (one that could not be read).
SplitDevice SplitIntoCollections(const HidDeviceFacts& facts, std::span<const uint8_t> descriptor,
                                 const std::weak_ptr<HidDevicePort>& port, uint64_t order);

class DeviceTree {
public:
  static DeviceTree& Instance();

  // A bus's interfaces are seen while it is attached. The first attached bus makes the tree the
  // active device provider and a path provider; the last detached undoes that. Idempotent.
  void Attach(BusDriver& bus);
  void Detach(BusDriver& bus);

  // Adds the interfaces at once; throws std::invalid_argument when a path is taken by a present
  // interface (nothing is added then).
  void Add(BusDriver& bus, std::vector<NodeInterface> interfaces);
  // Removes the interfaces of these collections and ends each collection (HidCollection::Remove).
  void Remove(std::span<const std::shared_ptr<HidCollection>> collections);
  // The number of interfaces the present node with this instance ID has had; 0 when none is present.
  uint32_t InterfacesEver(std::u16string_view instanceId) const;
  // The DevInst of the node the collection's interface is on; 0 when it is not present.
  DWORD DevInstOf(const HidCollection& collection) const;
  // Raises DeviceEvent::NodesChanged (DeviceEvents.h): user32 tells every top-level window that device
  // nodes changed (WM_DEVICECHANGE, DBT_DEVNODES_CHANGED).
  static void BroadcastChange();

  class Impl;

private:
  DeviceTree();
  std::shared_ptr<Impl> impl_;
};

}  // namespace winapi::devices
