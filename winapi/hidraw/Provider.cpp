// winapi/hidraw/Provider.cpp - the present hidraw nodes, scans, activation and the hot-plug monitor.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "winapi/devices/HidNames.h"
#include "winapi/hidraw/HidrawProviderImpl.h"
#include "winapi/hidraw/NodeProperties.h"
#include "winapi/user32/DeviceChangeBroadcast.h"

namespace hidraw {
namespace devices = winapi::devices;

size_t Provider::Impl::Rescan(bool broadcast) {
  std::lock_guard scanLock(scanMutex);
  Roots where;
  {
    std::lock_guard lock(mutex);
    where = roots;
  }
  std::vector<ScannedNode> scanned = ScanHidraw(where);  // sysfs is read without the table's lock

  bool changed = false;
  std::vector<std::shared_ptr<HidrawDevice>> removed;
  size_t count = 0;
  {
    std::lock_guard lock(mutex);
    std::map<std::u16string, std::shared_ptr<HidrawDevice>> next;
    for (auto& node : scanned) {
      const std::u16string key = devices::ToLowerAscii(NodeInstanceId(node));
      if (auto known = present.find(key); known != present.end()) {
        next.emplace(key, known->second);  // still present: same DevInst
        continue;
      }
      auto device = HidrawDevice::Make(std::move(node), nextDevInst, nextSerial);
      if (!device) continue;  // no descriptor that parses: no interface
      ++nextDevInst;
      ++nextSerial;
      next.emplace(key, std::move(device));
      changed = true;
    }
    for (const auto& [key, device] : present) {
      if (next.contains(key)) continue;
      removed.push_back(device);
      changed = true;
    }
    present = std::move(next);
    count = present.size();
  }
  for (const auto& device : removed) device->Remove();
  if (changed && broadcast) winapi::BroadcastDeviceNodesChanged();
  return count;
}

std::shared_ptr<HidrawDevice> Provider::Impl::PresentByPath(std::u16string_view path) const {
  std::lock_guard lock(mutex);
  for (const auto& [key, device] : present)
    if (devices::EqualsIgnoringCase(device->Path(), path)) return device;
  return nullptr;
}

devices::DeviceSnapshot Provider::Impl::Snapshot() const {
  std::vector<std::shared_ptr<HidrawDevice>> ordered;
  {
    std::lock_guard lock(mutex);
    for (const auto& [key, device] : present) ordered.push_back(device);
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a->Node().Number < b->Node().Number; });
  devices::DeviceSnapshot snapshot;
  for (const auto& device : ordered) {
    snapshot.Nodes.push_back(
        {device->DevInst(), device->InstanceId(), devices::kHidClassGuid, device->Properties()});
    snapshot.Interfaces.push_back({device->Path(), devices::kHidInterfaceGuid, device->DevInst(), 0});
  }
  return snapshot;
}

bool Provider::Impl::RemoveAll() {
  std::map<std::u16string, std::shared_ptr<HidrawDevice>> removed;
  {
    std::lock_guard lock(mutex);
    removed.swap(present);
  }
  for (const auto& [key, device] : removed) device->Remove();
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
    winapi::SetDeviceProvider(&impl_->services);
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
  if (&winapi::ActiveDeviceProvider() == &impl_->services) winapi::SetDeviceProvider(nullptr);
  winapi::UnregisterDevicePathProvider(*impl_->paths);
  impl_->active = false;
}

bool Provider::IsActive() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->active;
}

size_t Provider::Rescan() { return impl_->Rescan(); }

}  // namespace hidraw
