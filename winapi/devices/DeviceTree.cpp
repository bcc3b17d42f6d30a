// winapi/devices/DeviceTree.cpp - device nodes, interfaces, snapshots and paths of every bus.
#include "winapi/devices/DeviceTree.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "winapi/devices/DeviceEvents.h"
#include "winapi/devices/HidNames.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/Trace.h"

namespace winapi::devices {
namespace {

// Merges the devices of the attached buses into one table of interfaces and nodes, and answers
// enumeration and path opening from it. SplitIntoCollections turns a descriptor into entries, Add
// publishes them and Remove withdraws them; TakeSnapshot lists them, and Open routes a path to the
// bus that owns it. One mutex guards the tables but is free while a bus refreshes or opens, so a
// bus can call Add and Remove from there. The first bus attached makes the tree the active
// provider, and detaching the last one withdraws it.
constexpr std::u16string_view kHidPathPrefix = u"\\\\?\\hid#";

// Shared by the node map and the interfaces on the node. PresentInterfaces counts those still in
// the table, and at zero the node leaves the map. InterfacesEver only rises, and starts over when
// the instance ID returns later as a new node.
struct TreeNode {
  DWORD DevInst = 0;
  std::u16string InstanceId;
  std::shared_ptr<const RegistryProperties> Properties;
  uint32_t PresentInterfaces = 0;
  uint32_t InterfacesEver = 0;
};

// Bus is not owned. It also decides visibility: after its bus is detached an entry stays in the
// table, but is neither listed nor opened.
struct Interface {
  BusDriver* Bus = nullptr;
  std::shared_ptr<HidCollection> Collection;
  std::shared_ptr<TreeNode> Node;
  DWORD DetailError = 0;
  uint64_t Order = 0;
  uint64_t Added = 0;  // the tree's count when added: ties of Order keep the order of arrival
  std::optional<DeviceProblem> Problem;
};

bool IsHidPath(std::u16string_view path) {
  return path.size() >= kHidPathPrefix.size() &&
         EqualsIgnoringCase(path.substr(0, kHidPathPrefix.size()), kHidPathPrefix);
}

// The interface of a device whose descriptor the parser refused: the names of a device's only
// collection, without the usage that no collection gave it.
NodeInterface RefusedDeviceInterface(const HidDeviceFacts& facts, const hidparse::ParseResult& parsed,
                                     const std::weak_ptr<HidDevicePort>& port, uint64_t order) {
  // Index 0 of 1 leaves out the collection part. The zero usage shows up only in the IDs dropped
  // or replaced below.
  CollectionIdentity identity = IdentifyCollection(facts, 0, 1, 0, 0);
  identity.HardwareIds.pop_back();
  identity.CompatibleIds = {u"HID_DEVICE"};
  char offset[24];
  std::snprintf(offset, sizeof offset, "0x%04zx", parsed.ErrorOffset);
  NodeInterface entry;
  // Has no parsed collection behind it: it holds the path so that the device is listed, and
  // DeviceTree's Open reports the problem before a bus sees it.
  entry.Collection = std::make_shared<HidCollection>(identity.Path, nullptr, port);
  entry.InstanceId = identity.InstanceId;
  // Properties are built later, from a closure, because the serial is known only when Add creates
  // the node.
  entry.Properties = [facts, identity = std::move(identity)](uint32_t serial) {
    return CollectionProperties(facts, identity, serial);
  };
  entry.Order = order;
  entry.Problem =
      DeviceProblem{ERROR_GEN_FAILURE, std::string("report descriptor refused at offset ") + offset + ": " +
                                           hidparse::DescribeParseStatus(parsed.Status) +
                                           "; on Windows such a device does not start"};
  return entry;
}

}  // namespace

class DeviceTree::Impl : public DeviceProvider, public DevicePathProvider {
public:
  DWORD TakeSnapshot(DeviceSnapshot& snapshot) override;
  PathOpenResult Open(const OpenParameters& parameters) override;

  // The attached buses and the present interface with this path, under the lock.
  std::vector<BusDriver*> Buses() const;
  const Interface* FindPath(std::u16string_view path) const;

  mutable std::mutex mutex;
  std::vector<BusDriver*> attached;
  std::map<std::u16string, std::shared_ptr<TreeNode>> nodes;          // present, by lower-case instance ID
  std::unordered_map<std::u16string, Interface> interfaces;        // present, by lower-case path
  // Starts at 1 because DevInstOf returns 0 for a collection that is not in the tree.
  DWORD nextDevInst = 1;
  uint32_t nextSerial = 1;
  uint64_t added = 0;
  std::shared_ptr<DevicePathProvider> self;  // the registration's reference
};

// Returns a copy, so that callers can call into the buses with the mutex free; a bus that calls
// Add from its refresh would otherwise deadlock.
std::vector<BusDriver*> DeviceTree::Impl::Buses() const {
  std::lock_guard lock(mutex);
  return attached;
}

// Takes no lock: the caller must hold the mutex and copy what it needs before letting go, because
// Remove can erase the entry behind the pointer.
const Interface* DeviceTree::Impl::FindPath(std::u16string_view path) const {
  const auto found = interfaces.find(ToLowerAscii(path));
  // A collection its bus found gone (a failed read) stays in the table until the bus looks again.
  if (found == interfaces.end() || !found->second.Collection->IsPresent()) return nullptr;
  const bool seen = std::find(attached.begin(), attached.end(), found->second.Bus) != attached.end();
  return seen ? &found->second : nullptr;
}

// The buses look again before the table is read. The first error ends the call with the caller's
// snapshot not yet touched.
DWORD DeviceTree::Impl::TakeSnapshot(DeviceSnapshot& snapshot) {
  for (BusDriver* bus : Buses())
    if (const DWORD error = bus->Refresh()) return error;
  std::vector<const Interface*> seen;
  std::lock_guard lock(mutex);
  for (const auto& [path, entry] : interfaces)
    if (std::find(attached.begin(), attached.end(), entry.Bus) != attached.end()) seen.push_back(&entry);
  // The table is unordered, so the listing order comes from here: Orders 5, 3, 5 with Added 0, 1,
  // 2 come out as Added 1, 0, 2. Added values differ, which leaves no ties for std::sort, an
  // unstable sort, to settle by chance.
  std::sort(seen.begin(), seen.end(), [](const Interface* a, const Interface* b) {
    return a->Order != b->Order ? a->Order < b->Order : a->Added < b->Added;
  });
  snapshot = {};
  std::vector<DWORD> listed;
  for (const Interface* entry : seen) {
    const TreeNode& node = *entry->Node;
    // A node with several interfaces is recorded once, when its first interface comes up.
    if (std::find(listed.begin(), listed.end(), node.DevInst) == listed.end()) {
      listed.push_back(node.DevInst);
      snapshot.Nodes.push_back({node.DevInst, node.InstanceId, kHidClassGuid, node.Properties});
    }
    snapshot.Interfaces.push_back({entry->Collection->Path(), kHidInterfaceGuid, node.DevInst, entry->DetailError});
  }
  return ERROR_SUCCESS;
}

// Looks the path up, and on a miss lets the buses search and looks once more. A path still unknown
// is answered with NotMine.
PathOpenResult DeviceTree::Impl::Open(const OpenParameters& parameters) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    BusDriver* bus = nullptr;
    // Copied out under the lock: the shared pointer keeps the collection alive through bus->Open
    // even if Remove erases its entry meanwhile.
    std::shared_ptr<HidCollection> collection;
    std::optional<DeviceProblem> problem;
    {
      std::lock_guard lock(mutex);
      if (const Interface* entry = FindPath(parameters.path)) {
        bus = entry->Bus;
        collection = entry->Collection;
        problem = entry->Problem;
      }
    }
    // Must come before the collection check, since a refused device has a collection too.
    if (problem) return PathOpenResult::Failed(NoteErrorCause(problem->Error, problem->Cause));
    if (collection) return bus->Open(*collection, parameters);
    // A device may have come since the buses last looked: each looks again, for paths of the HID form.
    if (attempt > 0 || !IsHidPath(parameters.path)) break;
    bool looked = false;
    // The call stands left of the ||, so each bus looks even after an earlier one returned true.
    for (BusDriver* each : Buses()) looked = each->RefreshForPath(parameters.path) || looked;
    if (!looked) break;
  }
  return PathOpenResult::NotMine();
}

// An empty descriptor gives no interfaces, and a refused one gives a single entry carrying the
// problem. Otherwise there is one entry per top-level collection.
SplitDevice SplitIntoCollections(const HidDeviceFacts& facts, std::span<const uint8_t> descriptor,
                                 const std::weak_ptr<HidDevicePort>& port, uint64_t order) {
  SplitDevice device;
  if (descriptor.empty()) return device;
  auto parsed = hidparse::ParseReportDescriptor(descriptor);
  if (!parsed.Ok()) {
    device.Interfaces.push_back(RefusedDeviceInterface(facts, parsed, port, order));
    return device;
  }
  const size_t count = parsed.Collections.size();
  for (size_t i = 0; i < count; ++i) {
    // The caps must be read before the move below empties this slot of parsed.Collections.
    HIDP_CAPS caps{};
    hidparse::HidP_GetCaps(parsed.Collections[i].get(), &caps);
    CollectionIdentity identity = IdentifyCollection(facts, i, count, caps.UsagePage, caps.Usage);
    auto collection = std::make_shared<HidCollection>(identity.Path, std::move(parsed.Collections[i]), port);
    // One maximum for the whole device: input lengths 9, 3 and 65 give 65.
    device.LongestInputReport = std::max<size_t>(device.LongestInputReport, caps.InputReportByteLength);
    NodeInterface entry;
    entry.Collection = std::move(collection);
    // Copied, and before the closure below takes identity over.
    entry.InstanceId = identity.InstanceId;
    entry.Properties = [facts, identity = std::move(identity)](uint32_t serial) {
      return CollectionProperties(facts, identity, serial);
    };
    // Keeps descriptor order: order 100 with three collections gives 100, 101 and 102. Devices
    // whose orders lie closer together than that interleave in the listing.
    entry.Order = order + i;
    device.Interfaces.push_back(std::move(entry));
  }
  return device;
}

DeviceTree& DeviceTree::Instance() {
  // Never destroyed: open handles and registered providers may refer to it until the process ends.
  static DeviceTree* const tree = new DeviceTree();
  return *tree;
}

DeviceTree::DeviceTree() : impl_(std::make_shared<Impl>()) {}

// Attaching a bus twice has no effect.
void DeviceTree::Attach(BusDriver& bus) {
  std::lock_guard lock(impl_->mutex);
  if (std::find(impl_->attached.begin(), impl_->attached.end(), &bus) != impl_->attached.end()) return;
  impl_->attached.push_back(&bus);
  if (impl_->attached.size() > 1) return;
  SetDeviceProvider(impl_.get());
  // Shares ownership with impl_, so Impl holds a reference to itself until Detach resets it.
  impl_->self = std::shared_ptr<DevicePathProvider>(impl_, impl_.get());
  RegisterDevicePathProvider(impl_->self);
}

void DeviceTree::Detach(BusDriver& bus) {
  std::lock_guard lock(impl_->mutex);
  const auto found = std::find(impl_->attached.begin(), impl_->attached.end(), &bus);
  if (found == impl_->attached.end()) return;
  impl_->attached.erase(found);
  if (!impl_->attached.empty()) return;
  // Another provider may have been made active since, and that one must stay.
  if (ActiveDeviceProvider() == impl_.get()) SetDeviceProvider(nullptr);
  UnregisterDevicePathProvider(*impl_);
  impl_->self.reset();
}

// Checks each path against the table and the rest of the batch before changing anything, so the
// throw for a taken path leaves the tree as it was.
void DeviceTree::Add(BusDriver& bus, std::vector<NodeInterface> added) {
  std::vector<std::u16string> paths;
  std::lock_guard lock(impl_->mutex);
  for (const NodeInterface& entry : added) {
    std::u16string path = ToLowerAscii(entry.Collection->Path());
    if (impl_->interfaces.contains(path) || std::find(paths.begin(), paths.end(), path) != paths.end())
      throw std::invalid_argument("the device path is taken by a present interface");
    paths.push_back(std::move(path));
  }
  for (size_t i = 0; i < added.size(); ++i) {
    NodeInterface& entry = added[i];
    // An instance ID not yet present gets an empty slot here, filled below. An existing node keeps
    // its DevInst and properties, and this entry's Properties function is not called.
    std::shared_ptr<TreeNode>& node = impl_->nodes[ToLowerAscii(entry.InstanceId)];
    if (!node) {
      node = std::make_shared<TreeNode>();
      node->DevInst = impl_->nextDevInst++;
      node->InstanceId = entry.InstanceId;
      const uint32_t serial = impl_->nextSerial++;
      node->Properties = std::make_shared<const RegistryProperties>(
          entry.Properties ? entry.Properties(serial) : RegistryProperties{});
    }
    ++node->PresentInterfaces;
    ++node->InterfacesEver;
    // Traced before the moves below, which empty entry.Collection and entry.Problem.
    MARVIK_TRACE(Pnp, "interface added: %s (node %u, %s)%s%s",
                 trace::Narrow(entry.Collection->Path()).c_str(), static_cast<unsigned>(node->DevInst),
                 trace::Narrow(node->InstanceId).c_str(), entry.Problem ? ", cannot start: " : "",
                 entry.Problem ? entry.Problem->Cause.c_str() : "");
    Interface present{&bus, std::move(entry.Collection), node, entry.DetailError, entry.Order, impl_->added++};
    present.Problem = std::move(entry.Problem);
    impl_->interfaces[paths[i]] = std::move(present);
  }
}

// Takes the entries out under the lock, then tells the collections with the mutex free, so code
// run by their Remove can call the tree.
void DeviceTree::Remove(std::span<const std::shared_ptr<HidCollection>> collections) {
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& collection : collections) {
      const auto found = impl_->interfaces.find(ToLowerAscii(collection->Path()));
      // The path alone does not settle it: another collection may hold that path now, and its
      // entry must stay. A collection skipped here is still told below.
      if (found == impl_->interfaces.end() || found->second.Collection != collection) continue;
      // A copy, not a reference: the erase below destroys the entry's own pointer, and the node is
      // used after it.
      const std::shared_ptr<TreeNode> node = found->second.Node;
      MARVIK_TRACE(Pnp, "interface removed: %s (node %u)", trace::Narrow(collection->Path()).c_str(),
                   static_cast<unsigned>(node->DevInst));
      impl_->interfaces.erase(found);
      if (--node->PresentInterfaces == 0) impl_->nodes.erase(ToLowerAscii(node->InstanceId));
    }
  }
  for (const auto& collection : collections) collection->Remove();
}

uint32_t DeviceTree::InterfacesEver(std::u16string_view instanceId) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->nodes.find(ToLowerAscii(instanceId));
  return found == impl_->nodes.end() ? 0 : found->second->InterfacesEver;
}

// Another collection under the same path also gives 0, since the objects are compared and not just
// their paths.
DWORD DeviceTree::DevInstOf(const HidCollection& collection) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->interfaces.find(ToLowerAscii(collection.Path()));
  return found == impl_->interfaces.end() || found->second.Collection.get() != &collection
             ? 0
             : found->second.Node->DevInst;
}

// Add and Remove do not raise this event; it is left to the caller, so one broadcast can cover
// several changes. The handlers have run by the time it returns.
void DeviceTree::BroadcastChange() {
  MARVIK_TRACE(Pnp, "device nodes changed: WM_DEVICECHANGE DBT_DEVNODES_CHANGED to every top-level window");
  Raise(DeviceEvent::NodesChanged);
}

}  // namespace winapi::devices
