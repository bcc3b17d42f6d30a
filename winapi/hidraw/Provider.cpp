// winapi/hidraw/Provider.cpp - the present hidraw nodes, scans, activation and the hot-plug monitor.
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "winapi/devices/HidNames.h"
#include "winapi/hidraw/HidrawProviderImpl.h"
#include "winapi/hidraw/NodeProperties.h"
#include "winapi/user32/DeviceChangeBroadcast.h"

namespace hidraw {
namespace devices = winapi::devices;
namespace {
constexpr std::u16string_view kHidPathPrefix = u"\\\\?\\hid#";
}  // namespace

DWORD HidrawSnapshots::TakeSnapshot(devices::DeviceSnapshot& snapshot) {
  provider_.Rescan();
  snapshot = provider_.Snapshot();
  return ERROR_SUCCESS;
}

winapi::PathOpenResult HidrawPaths::Open(const winapi::OpenParameters& parameters) {
  auto collection = provider_.PresentByPath(parameters.path);
  if (!collection) {
    // A node may have come since the last scan: look again, for paths of the HID form only.
    const std::u16string_view path(parameters.path);
    if (path.size() < kHidPathPrefix.size() ||
        !devices::EqualsIgnoringCase(path.substr(0, kHidPathPrefix.size()), kHidPathPrefix))
      return winapi::PathOpenResult::NotMine();
    provider_.Rescan();
    collection = provider_.PresentByPath(parameters.path);
    if (!collection) return winapi::PathOpenResult::NotMine();
  }
  return collection->Open(parameters);
}

size_t Provider::Impl::Rescan(bool broadcast) {
  std::lock_guard scanLock(scanMutex);
  Roots where;
  std::shared_ptr<InputPump> inputs;
  {
    std::lock_guard lock(mutex);
    where = roots;
    inputs = pump;
  }
  std::vector<ScannedNode> scanned = ScanHidraw(where);  // sysfs is read without the table's lock

  bool changed = false;
  std::vector<std::shared_ptr<HidrawNode>> removed;
  size_t count = 0;
  {
    std::lock_guard lock(mutex);
    std::map<std::u16string, std::shared_ptr<HidrawNode>> next;
    for (auto& node : scanned) {
      const std::u16string key = devices::ToLowerAscii(NodeInstanceId(node));
      // Still present, and not lost on the way (a node whose reads failed is taken in anew).
      if (auto known = present.find(key); known != present.end() && known->second->IsPresent()) {
        next.emplace(key, known->second);
        continue;
      }
      auto made = HidrawNode::Make(std::move(node), nextDevInst, nextSerial, where.Dev, inputs);
      if (!made) continue;  // no descriptor that parses: no interface
      ++nextDevInst;
      ++nextSerial;
      next.emplace(key, std::move(made));
      changed = true;
    }
    for (const auto& [key, node] : present) {
      if (next.contains(key) && next.at(key) == node) continue;
      removed.push_back(node);
      changed = true;
    }
    present = std::move(next);
    byPath.clear();
    for (const auto& [key, node] : present) {
      for (const auto& collection : node->Collections()) {
        byPath.emplace(devices::ToLowerAscii(collection->Path()), collection);
        ++count;
      }
    }
  }
  for (const auto& node : removed) node->Remove();
  if (changed && broadcast) winapi::BroadcastDeviceNodesChanged();
  return count;
}

std::shared_ptr<devices::HidCollection> Provider::Impl::PresentByPath(std::u16string_view path) const {
  std::lock_guard lock(mutex);
  const auto found = byPath.find(devices::ToLowerAscii(path));
  return found == byPath.end() || !found->second->IsPresent() ? nullptr : found->second;
}

devices::DeviceSnapshot Provider::Impl::Snapshot() const {
  std::vector<std::shared_ptr<HidrawNode>> ordered;
  {
    std::lock_guard lock(mutex);
    for (const auto& [key, node] : present) ordered.push_back(node);
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a->Node().Number < b->Node().Number; });
  devices::DeviceSnapshot snapshot;
  for (const auto& node : ordered) {
    snapshot.Nodes.push_back({node->DevInst(), node->InstanceId(), devices::kHidClassGuid, node->Properties()});
    for (const auto& collection : node->Collections())
      snapshot.Interfaces.push_back({collection->Path(), devices::kHidInterfaceGuid, node->DevInst(), 0});
  }
  return snapshot;
}

bool Provider::Impl::RemoveAll() {
  std::map<std::u16string, std::shared_ptr<HidrawNode>> removed;
  {
    std::lock_guard lock(mutex);
    removed.swap(present);
    byPath.clear();
  }
  for (const auto& [key, node] : removed) node->Remove();
  return !removed.empty();
}

Provider& Provider::Instance() {
  static Provider provider;
  return provider;
}

Provider::Provider() : impl_(std::make_unique<Impl>()) {}

// At exit only the monitor's thread is stopped: the registries it would be removed from may be gone.
Provider::~Provider() {
  std::lock_guard monitorLock(impl_->monitorMutex);
  impl_->monitor.reset();
}

void Provider::SetRoots(const Roots& roots) {
  std::lock_guard scanLock(impl_->scanMutex);
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->active) throw std::logic_error("hidraw::Provider::SetRoots while active");
    impl_->roots = roots;
  }
  impl_->RemoveAll();
}

Roots Provider::CurrentRoots() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->roots;
}

void Provider::Activate() {
  std::string devDirectory;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->active) return;
    if (!impl_->pump) impl_->pump = std::make_shared<InputPump>();
    winapi::devices::SetDeviceProvider(&impl_->snapshots);
    winapi::RegisterDevicePathProvider(impl_->paths);
    impl_->active = true;
    devDirectory = impl_->roots.Dev;
  }
  // The devices present at start-up are no change: the first enumeration must not bring a broadcast.
  impl_->Rescan(false);
  std::lock_guard monitorLock(impl_->monitorMutex);
  impl_->monitor = std::make_unique<HotPlugMonitor>(devDirectory, [impl = impl_.get()] { impl->Rescan(); });
}

void Provider::Deactivate() {
  {
    // Joined without the table's lock: the monitor's scan takes it.
    std::lock_guard monitorLock(impl_->monitorMutex);
    impl_->monitor.reset();
  }
  std::lock_guard lock(impl_->mutex);
  if (!impl_->active) return;
  if (winapi::devices::ActiveDeviceProvider() == &impl_->snapshots)
    winapi::devices::SetDeviceProvider(nullptr);
  winapi::UnregisterDevicePathProvider(*impl_->paths);
  impl_->active = false;
}

bool Provider::IsActive() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->active;
}

size_t Provider::Rescan() { return impl_->Rescan(); }

}  // namespace hidraw
