// winapi/sim/SimBus.cpp - the bus: plugging and unplugging, node bookkeeping, activation, reset.
#include "winapi/sim/SimBus.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "winapi/devices/DeviceEvents.h"
#include "winapi/devices/HidNames.h"
#include "winapi/sim/SimBusImpl.h"

namespace sim {
namespace devices = winapi::devices;
namespace {

// Keeps the simulated devices and presents them to the device tree through a bus driver. Plug
// parses the descriptor, makes one SimDevice per collection, and records it by collection before
// the tree shows it and by ID afterwards; Unplug takes it out of both maps, keeps a weak record
// and then tells the tree. The maps and counters are guarded by mutex, and plugMutex, taken first,
// serialises whole plug operations. The public Bus methods forward to Impl and broadcast a device
// change once its locks are released.
std::shared_ptr<SimDevice> Require(std::shared_ptr<SimDevice> device) {
  if (!device) throw std::out_of_range("sim::Bus: no such device");
  return device;
}

// The made-up instance hash of the bus's n-th device: the first gets "...\7&1A2B3C4D&0&0000".
uint32_t InstanceHash(uint32_t device) { return 0x1A2B3C4Du + device - 1; }

// Lays the spec's properties over the defaults: an absent value erases the default of that code,
// any other replaces or adds it.
devices::RegistryProperties NodeProperties(const DeviceSpec& spec, uint16_t usagePage, uint16_t usage,
                                           uint32_t serial) {
  PropertyMap merged = DefaultProperties(spec, usagePage, usage, serial);
  for (const auto& [code, value] : spec.Properties) {
    if (value.Absent)
      merged.erase(code);
    else
      merged[code] = value;
  }
  devices::RegistryProperties properties;
  for (const auto& [code, value] : merged) properties.emplace(code, devices::RegistryValue{value.Type, value.Data});
  return properties;
}

}  // namespace

// ---- the bus as a bus driver -----------------------------------------------------------------------

DWORD SimBusDriver::Refresh() { return bus_.classDevsFails ? DWORD{ERROR_GEN_FAILURE} : DWORD{ERROR_SUCCESS}; }

winapi::PathOpenResult SimBusDriver::Open(devices::HidCollection& collection,
                                          const winapi::OpenParameters& parameters) {
  auto device = bus_.PresentByCollection(collection);
  // A collection that is not plugged into this bus is declined and not counted. The counter below
  // takes in opens that the device itself then refuses.
  if (!device) return winapi::PathOpenResult::NotMine();
  ++bus_.createFileCalls;
  return device->Open(parameters);
}

// ---- Bus::Impl -------------------------------------------------------------------------------------

std::shared_ptr<SimDevice> Bus::Impl::Find(DeviceId id) const {
  std::lock_guard lock(mutex);
  if (const auto it = plugged.find(id); it != plugged.end()) return it->second;
  // An unplugged device can still be found while something else owns it, such as an open handle.
  // After that lock() gives null, the same answer as for an unknown ID.
  const auto gone = unplugged.find(id);
  return gone == unplugged.end() ? nullptr : gone->second.lock();
}

size_t Bus::Impl::UnpluggedRecords() const {
  std::lock_guard lock(mutex);
  // Expired records are included until the next plug or unplug clears them out.
  return unplugged.size();
}

// Takes no lock itself, so the caller must hold mutex.
void Bus::Impl::ForgetExpired() {
  std::erase_if(unplugged, [](const auto& entry) { return entry.second.expired(); });
}

std::shared_ptr<SimDevice> Bus::Impl::Present(DeviceId id) const {
  auto device = Find(id);
  // Find also returns unplugged devices that are still owned, hence the second test.
  if (!device || !device->IsPlugged()) throw std::out_of_range("sim::Bus: device not plugged in");
  return device;
}

std::shared_ptr<SimDevice> Bus::Impl::PresentByCollection(const devices::HidCollection& collection) const {
  std::lock_guard lock(mutex);
  const auto found = byCollection.find(&collection);
  return found != byCollection.end() ? found->second : nullptr;
}

// Returns the new IDs in collection order. Throws std::invalid_argument for a descriptor that does
// not parse, a collection index out of range or a path already in use.
std::vector<DeviceId> Bus::Impl::Plug(const DeviceSpec& spec, bool wholeDevice) {
  auto parsed = hidparse::ParseReportDescriptor(spec.ReportDescriptor);
  if (!parsed.Ok())
    throw std::invalid_argument(std::string("sim::Bus: report descriptor refused: ") +
                                hidparse::DescribeParseStatus(parsed.Status));
  const size_t count = parsed.Collections.size();
  if (!wholeDevice && spec.Collection >= count)
    throw std::invalid_argument("sim::Bus: the report descriptor has no such top-level collection");
  // The half-open range to plug: with three collections a whole device gives 0 to 3, and
  // Collection 1 alone gives 1 to 2.
  const size_t first = wholeDevice ? 0 : spec.Collection, last = wholeDevice ? count : spec.Collection + 1;

  // Held to the end, so that the device number and the interface ordinals read below are still
  // right when the tree takes the nodes.
  std::lock_guard plugLock(plugMutex);
  devices::DeviceTree& tree = devices::DeviceTree::Instance();
  devices::HidDeviceFacts facts{spec.VendorID, spec.ProductID, spec.VersionNumber};
  facts.CompositeInterface = spec.InterfaceNumber;
  std::vector<std::shared_ptr<SimDevice>> made;
  std::vector<devices::NodeInterface> interfaces;
  uint32_t device = 0;
  {
    std::lock_guard lock(mutex);
    // Only read here and advanced after the tree has accepted the nodes, so a refused plug does
    // not use up a device number. The IDs handed out in the loop are used up either way.
    device = nextDevice;
  }
  for (size_t i = first; i < last; ++i) {
    HIDP_CAPS caps{};
    hidparse::HidP_GetCaps(parsed.Collections[i].get(), &caps);
    facts.InstanceHash = InstanceHash(device);
    devices::CollectionIdentity identity = devices::IdentifyCollection(facts, i, count, caps.UsagePage, caps.Usage);
    devices::NodeInterface entry;
    std::u16string path = identity.Path;
    if (!spec.DeviceInstanceId.empty()) {
      // A node named by the spec: its interfaces are told apart by "&colNN" in the order plugged.
      entry.InstanceId = spec.DeviceInstanceId;
      // Interfaces this node has ever had count, not just the present ones. The first has ordinal
      // 0 and no suffix, the next has ordinal 1 and gets "&col02".
      const uint32_t ordinal = tree.InterfacesEver(spec.DeviceInstanceId) + static_cast<uint32_t>(i - first);
      path = devices::HidInterfacePath(
          spec.DeviceInstanceId,
          ordinal == 0 ? u"" : u"&col" + devices::ToLowerAscii(devices::HexText(ordinal + 1, 2)));
    } else {
      entry.InstanceId = identity.InstanceId;
    }
    // A path given in the spec wins over both forms built above.
    if (!spec.DevicePath.empty()) path = spec.DevicePath;
    DeviceSpec own = spec;
    own.Collection = static_cast<uint32_t>(i);
    // Captures copies because the function outlives this call. It must be made before own is moved
    // into SimDevice::Make below.
    entry.Properties = [own, caps](uint32_t serial) { return NodeProperties(own, caps.UsagePage, caps.Usage, serial); };
    entry.DetailError = spec.Faults.InterfaceDetailFails ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
    DeviceId id = 0;
    {
      std::lock_guard lock(mutex);
      id = nextId++;
    }
    entry.Order = id;
    auto simDevice = SimDevice::Make(id, std::move(own), std::move(parsed.Collections[i]), std::move(path));
    entry.Collection = simDevice->Collection();
    interfaces.push_back(std::move(entry));
    made.push_back(std::move(simDevice));
  }
  {
    // Known to the bus before the tree shows them, so that an open right after finds them.
    std::lock_guard lock(mutex);
    ForgetExpired();
    for (const auto& simDevice : made) byCollection[simDevice->Collection().get()] = simDevice;
  }
  try {
    tree.Add(driver, std::move(interfaces));
  } catch (const std::invalid_argument&) {
    // Undoes the one map filled so far; plugged is written only after the tree has accepted the
    // nodes.
    std::lock_guard lock(mutex);
    for (const auto& simDevice : made) byCollection.erase(simDevice->Collection().get());
    throw std::invalid_argument("sim::Bus: the device path is taken by a present interface");
  }
  std::vector<DeviceId> ids;
  std::lock_guard lock(mutex);
  // Advances once per call, so all collections of a whole device share one instance hash.
  ++nextDevice;
  for (auto& simDevice : made) {
    ids.push_back(simDevice->Id());
    // The key is safe to read here: std::move is only a cast, and the pointer is emptied inside
    // the assignment, after Id() has been called.
    plugged[simDevice->Id()] = std::move(simDevice);
  }
  return ids;
}

// Returns false for an ID that is not plugged in, so unplugging twice does nothing the second
// time.
bool Bus::Impl::Unplug(DeviceId id) {
  std::shared_ptr<SimDevice> device;
  {
    std::lock_guard lock(mutex);
    const auto it = plugged.find(id);
    if (it == plugged.end()) return false;
    // This local reference keeps the device alive until the tree has let go of its collection.
    device = std::move(it->second);
    plugged.erase(it);
    byCollection.erase(device->Collection().get());
    unplugged.emplace(id, device);
  }
  const std::shared_ptr<devices::HidCollection> collections[] = {device->Collection()};
  devices::DeviceTree::Instance().Remove(collections);  // its handles fail from now on
  // Must come before ForgetExpired, since the record cannot expire while this reference exists.
  device.reset();
  std::lock_guard lock(mutex);
  ForgetExpired();  // this device too when no handle holds it
  return true;
}

// Also drops the records of devices unplugged earlier, so their IDs are unknown from here on even
// if a handle is still open. Returns whether anything was plugged in.
bool Bus::Impl::RemoveAll() {
  std::vector<std::shared_ptr<devices::HidCollection>> collections;
  {
    std::lock_guard lock(mutex);
    for (const auto& [id, device] : plugged) collections.push_back(device->Collection());
    plugged.clear();
    unplugged.clear();
    byCollection.clear();
  }
  devices::DeviceTree::Instance().Remove(collections);
  return !collections.empty();
}

// ---- Bus -------------------------------------------------------------------------------------------

Bus& Bus::Instance() {
  // Never destroyed: open handles and registered providers may refer to it until the process ends.
  static Bus* const bus = new Bus();
  return *bus;
}

Bus::Bus() : impl_(std::make_unique<Impl>()) {}
Bus::~Bus() = default;

DeviceId Bus::Plug(const DeviceSpec& spec) {
  // Without wholeDevice exactly one collection is plugged, so there is exactly one ID.
  const DeviceId id = impl_->Plug(spec, false).front();
  devices::DeviceTree::BroadcastChange();
  return id;
}

std::vector<DeviceId> Bus::PlugDevice(const DeviceSpec& spec) {
  std::vector<DeviceId> ids = impl_->Plug(spec, true);
  devices::DeviceTree::BroadcastChange();
  return ids;
}

void Bus::Unplug(DeviceId id) {
  // An ID that was not plugged in changes nothing, so no change is announced.
  if (impl_->Unplug(id)) devices::DeviceTree::BroadcastChange();
}

bool Bus::IsPlugged(DeviceId id) const {
  auto device = impl_->Find(id);
  return device && device->IsPlugged();
}

std::vector<DeviceId> Bus::Devices() const {
  std::vector<DeviceId> present;
  std::lock_guard lock(impl_->mutex);
  for (const auto& [id, device] : impl_->plugged) present.push_back(id);
  return present;
}

size_t Bus::UnpluggedRecords() const { return impl_->UnpluggedRecords(); }

// Throws std::out_of_range once the device is unplugged, even while a handle keeps it alive.
std::u16string Bus::DevicePath(DeviceId id) const { return impl_->Present(id)->Path(); }
uint32_t Bus::DevInst(DeviceId id) const {
  return devices::DeviceTree::Instance().DevInstOf(*impl_->Present(id)->Collection());
}
uint16_t Bus::InputReportByteLength(DeviceId id) const {
  return impl_->Present(id)->Caps().InputReportByteLength;
}

bool Bus::SendInput(DeviceId id, std::span<const uint8_t> report) {
  const auto device = impl_->Find(id);
  // An unknown device gives false and no exception, so a running ReportGenerator survives the
  // unplugging of its device.
  return device && device->SendInput(report);
}

std::vector<std::vector<uint8_t>> Bus::TakeOutput(DeviceId id) {
  // Works on an unplugged device as long as something still owns it, and throws std::out_of_range
  // after that.
  return Require(impl_->Find(id))->TakeOutput();
}

std::vector<std::vector<uint8_t>> Bus::TakeFeatureWrites(DeviceId id) {
  return Require(impl_->Find(id))->TakeFeatureWrites();
}

void Bus::SetFeatureReport(DeviceId id, std::span<const uint8_t> report) {
  Require(impl_->Find(id))->SetFeatureReport(report);
}

void Bus::SetInputReport(DeviceId id, std::span<const uint8_t> report) {
  Require(impl_->Find(id))->SetInputReport(report);
}

void Bus::SetFaults(DeviceId id, const DeviceFaults& faults) { Require(impl_->Find(id))->SetFaults(faults); }

// While set, the driver's Refresh answers ERROR_GEN_FAILURE. Reset clears it.
void Bus::SetClassDevsFails(bool fails) { impl_->classDevsFails = fails; }

// A device the bus no longer knows has no handle open and no read pending; its other counts went with
// its record.
DeviceCounters Bus::Counters(DeviceId id) const {
  const auto device = impl_->Find(id);
  return device ? device->Counters() : DeviceCounters{};
}

size_t Bus::PendingReads(DeviceId id) const {
  const auto device = impl_->Find(id);
  return device ? device->PendingReads() : 0;
}

uint32_t Bus::CreateFileCalls() const { return impl_->createFileCalls.load(); }

void Bus::Activate() {
  // Held across Attach, so two threads cannot both find the bus inactive and attach the driver
  // twice.
  std::lock_guard lock(impl_->mutex);
  if (impl_->active) return;
  devices::DeviceTree::Instance().Attach(impl_->driver);
  impl_->active = true;
}

void Bus::Deactivate() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->active) return;
  devices::DeviceTree::Instance().Detach(impl_->driver);
  impl_->active = false;
}

bool Bus::IsActive() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->active;
}

// Empties the bus and clears the class-devices fault and the open counter, but leaves the driver
// attached if it was and does not restart the ID numbering.
void Bus::Reset() {
  const bool removed = impl_->RemoveAll();
  impl_->classDevsFails = false;
  impl_->createFileCalls = 0;
  // Raised after the devices are gone and before the broadcast, so a listener that lists devices
  // again does not work from an old set.
  devices::Raise(devices::DeviceEvent::SetsInvalidated);
  if (removed) devices::DeviceTree::BroadcastChange();
}

}  // namespace sim
