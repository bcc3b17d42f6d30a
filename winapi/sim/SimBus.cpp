// winapi/sim/SimBus.cpp - the bus: plugging and unplugging, node bookkeeping, activation, reset.
#include "winapi/sim/SimBus.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "winapi/devices/HidNames.h"
#include "winapi/devices/DeviceProvider.h"
#include "winapi/setupapi/DeviceInfoSets.h"
#include "winapi/sim/SimBusImpl.h"
#include "winapi/user32/DeviceChangeBroadcast.h"

namespace sim {
namespace devices = winapi::devices;
namespace {

std::u16string NodeKey(std::u16string_view instanceId) { return devices::ToLowerAscii(instanceId); }

// A made-up instance ID of the system's form; the first node gets "...\7&1A2B3C4D&0&0000".
std::u16string GeneratedInstanceId(const DeviceSpec& spec, uint32_t serial) {
  const std::u16string instance = u"7&" + devices::HexText(0x1A2B3C4Du + serial - 1, 8) + u"&0&0000";
  return devices::HidInstanceId(spec.VendorID, spec.ProductID, instance);
}

std::shared_ptr<const devices::RegistryProperties> NodeProperties(const DeviceSpec& spec,
                                                                  uint16_t usagePage, uint16_t usage,
                                                                  uint32_t serial) {
  PropertyMap merged = DefaultProperties(spec, usagePage, usage, serial);
  for (const auto& [code, value] : spec.Properties) {
    if (value.Absent)
      merged.erase(code);
    else
      merged[code] = value;
  }
  auto properties = std::make_shared<devices::RegistryProperties>();
  for (const auto& [code, value] : merged) properties->emplace(code, devices::RegistryValue{value.Type, value.Data});
  return properties;
}

std::shared_ptr<SimDevice> Require(std::shared_ptr<SimDevice> device) {
  if (!device) throw std::out_of_range("sim::Bus: no such device");
  return device;
}

}  // namespace

// ---- the bus as a provider -------------------------------------------------------------------------

DWORD SimSnapshots::TakeSnapshot(devices::DeviceSnapshot& snapshot) {
  if (bus_.classDevsFails) return ERROR_GEN_FAILURE;
  snapshot = bus_.Snapshot();
  return ERROR_SUCCESS;
}

winapi::PathOpenResult SimPaths::Open(const winapi::OpenParameters& parameters) {
  auto device = bus_.PresentByPath(parameters.path);
  if (!device) return winapi::PathOpenResult::NotMine();
  ++bus_.createFileCalls;
  return device->Open(parameters);
}

// ---- Bus::Impl -------------------------------------------------------------------------------------

std::shared_ptr<SimDevice> Bus::Impl::Find(DeviceId id) const {
  std::lock_guard lock(mutex);
  if (const auto it = plugged.find(id); it != plugged.end()) return it->second;
  const auto gone = unplugged.find(id);
  return gone == unplugged.end() ? nullptr : gone->second.lock();
}

size_t Bus::Impl::UnpluggedRecords() const {
  std::lock_guard lock(mutex);
  return unplugged.size();
}

void Bus::Impl::ForgetExpired() {
  std::erase_if(unplugged, [](const auto& entry) { return entry.second.expired(); });
}

std::shared_ptr<SimDevice> Bus::Impl::Present(DeviceId id) const {
  auto device = Find(id);
  if (!device || !device->IsPlugged()) throw std::out_of_range("sim::Bus: device not plugged in");
  return device;
}

std::shared_ptr<SimDevice> Bus::Impl::PresentByPath(std::u16string_view path) const {
  std::lock_guard lock(mutex);
  const auto found = presentByPath.find(devices::ToLowerAscii(path));
  return found != presentByPath.end() ? found->second : nullptr;
}

devices::DeviceSnapshot Bus::Impl::Snapshot() const {
  devices::DeviceSnapshot snapshot;
  std::lock_guard lock(mutex);
  std::set<DWORD> nodesTaken;
  for (const auto& [id, device] : plugged) {
    const SimNode& node = device->Node();
    if (nodesTaken.insert(node.DevInst).second)
      snapshot.Nodes.push_back({node.DevInst, node.InstanceId, devices::kHidClassGuid, node.Properties});
    const DWORD detailError = device->Faults().InterfaceDetailFails ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
    snapshot.Interfaces.push_back({device->Path(), devices::kHidInterfaceGuid, node.DevInst, detailError});
  }
  return snapshot;
}

DeviceId Bus::Impl::Plug(const DeviceSpec& spec) {
  auto parsed = hidparse::ParseReportDescriptor(spec.ReportDescriptor);
  if (!parsed.Ok())
    throw std::invalid_argument(std::string("sim::Bus: report descriptor refused: ") +
                                hidparse::DescribeParseStatus(parsed.Status));
  if (spec.Collection >= parsed.Collections.size())
    throw std::invalid_argument("sim::Bus: the report descriptor has no such top-level collection");
  hidparse::PreparsedDataPtr preparsed = std::move(parsed.Collections[spec.Collection]);
  HIDP_CAPS caps{};
  hidparse::HidP_GetCaps(preparsed.get(), &caps);

  std::lock_guard lock(mutex);
  ForgetExpired();
  std::shared_ptr<SimNode> node;
  std::u16string instanceId = spec.DeviceInstanceId;
  if (!instanceId.empty()) {
    const auto found = nodes.find(NodeKey(instanceId));
    if (found != nodes.end()) node = found->second;
  }
  if (instanceId.empty()) instanceId = GeneratedInstanceId(spec, nextNodeSerial);

  const uint32_t ordinal = node ? node->InterfacesEver : 0;
  std::u16string path = spec.DevicePath;
  if (path.empty()) {
    const std::u16string suffix =
        ordinal == 0 ? u"" : u"&col" + devices::ToLowerAscii(devices::HexText(ordinal + 1, 2));
    path = devices::HidInterfacePath(instanceId, suffix);
  }
  const std::u16string pathKey = devices::ToLowerAscii(path);
  if (presentByPath.count(pathKey))
    throw std::invalid_argument("sim::Bus: the device path is taken by a present interface");

  if (!node) {
    node = std::make_shared<SimNode>();
    node->DevInst = nextDevInst++;
    node->InstanceId = instanceId;
    node->Serial = nextNodeSerial++;
    node->Properties = NodeProperties(spec, caps.UsagePage, caps.Usage, node->Serial);
    nodes[NodeKey(instanceId)] = node;
  }
  ++node->PluggedInterfaces;
  ++node->InterfacesEver;
  const DeviceId id = nextId++;
  auto device = SimDevice::Make(id, spec, std::move(preparsed), node, std::move(path));
  plugged[id] = device;
  presentByPath[pathKey] = std::move(device);
  return id;
}

bool Bus::Impl::Unplug(DeviceId id) {
  std::lock_guard lock(mutex);
  const auto it = plugged.find(id);
  if (it == plugged.end()) return false;
  std::shared_ptr<SimDevice> device = std::move(it->second);
  plugged.erase(it);
  device->Unplug();
  presentByPath.erase(devices::ToLowerAscii(device->Path()));
  SimNode& node = *device->NodePtr();
  if (--node.PluggedInterfaces == 0) {
    const auto found = nodes.find(NodeKey(node.InstanceId));
    if (found != nodes.end() && found->second.get() == &node) nodes.erase(found);
  }
  unplugged.emplace(id, device);
  device.reset();
  ForgetExpired();  // this device too when no handle holds it
  return true;
}

bool Bus::Impl::RemoveAll() {
  std::lock_guard lock(mutex);
  bool removed = false;
  for (const auto& [id, device] : plugged) {
    device->Unplug();
    removed = true;
  }
  plugged.clear();
  unplugged.clear();
  nodes.clear();
  presentByPath.clear();
  return removed;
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
  const DeviceId id = impl_->Plug(spec);
  winapi::BroadcastDeviceNodesChanged();
  return id;
}

void Bus::Unplug(DeviceId id) {
  if (impl_->Unplug(id)) winapi::BroadcastDeviceNodesChanged();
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

std::u16string Bus::DevicePath(DeviceId id) const { return impl_->Present(id)->Path(); }
uint32_t Bus::DevInst(DeviceId id) const { return impl_->Present(id)->Node().DevInst; }
uint16_t Bus::InputReportByteLength(DeviceId id) const {
  return impl_->Present(id)->Caps().InputReportByteLength;
}

void Bus::SendInput(DeviceId id, std::span<const uint8_t> report) {
  if (auto device = impl_->Find(id)) device->SendInput(report);
}

std::vector<std::vector<uint8_t>> Bus::TakeOutput(DeviceId id) {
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

void Bus::SetClassDevsFails(bool fails) { impl_->classDevsFails = fails; }

DeviceCounters Bus::Counters(DeviceId id) const { return Require(impl_->Find(id))->Counters(); }

size_t Bus::PendingReads(DeviceId id) const { return Require(impl_->Find(id))->PendingReads(); }

uint32_t Bus::CreateFileCalls() const { return impl_->createFileCalls.load(); }

void Bus::Activate() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->active) return;
  winapi::devices::SetDeviceProvider(&impl_->snapshots);
  winapi::RegisterDevicePathProvider(impl_->paths);
  impl_->active = true;
}

void Bus::Deactivate() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->active) return;
  if (winapi::devices::ActiveDeviceProvider() == &impl_->snapshots)
    winapi::devices::SetDeviceProvider(nullptr);
  winapi::UnregisterDevicePathProvider(*impl_->paths);
  impl_->active = false;
}

bool Bus::IsActive() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->active;
}

void Bus::Reset() {
  const bool removed = impl_->RemoveAll();
  impl_->classDevsFails = false;
  impl_->createFileCalls = 0;
  winapi::setupapi::Sets().Clear();
  if (removed) winapi::BroadcastDeviceNodesChanged();
}

}  // namespace sim
