// winapi/hidraw/Provider.cpp - the present hidraw nodes, scans, activation and the hot-plug monitor.
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "winapi/devices/HidNames.h"
#include "winapi/hidraw/HidrawProviderImpl.h"
#include "winapi/kernel32/Trace.h"

namespace hidraw {
namespace devices = winapi::devices;
namespace {

std::string NodeKey(const ScannedNode& node) { return node.HidDevice + "|" + node.Name; }

}  // namespace

DWORD HidrawBusDriver::Refresh() {
  provider_.Rescan();
  return ERROR_SUCCESS;
}

bool HidrawBusDriver::RefreshForPath(std::u16string_view path) {
  (void)path;
  provider_.Rescan();
  return true;
}

size_t Provider::Impl::Rescan(bool broadcast) {
  std::lock_guard scanLock(scanMutex);
  Roots where;
  std::shared_ptr<InputPump> inputs;
  std::shared_ptr<NodeOpener> nodeOpener;
  {
    std::lock_guard lock(mutex);
    where = roots;
    inputs = pump;
    nodeOpener = opener;
  }
  std::vector<ScannedNode> scanned = ScanHidraw(where);  // sysfs is read without the table's lock

  std::vector<std::shared_ptr<HidrawNode>> removed;
  std::vector<std::pair<std::shared_ptr<HidrawNode>, std::vector<devices::NodeInterface>>> arrived;
  size_t count = 0;
  {
    std::lock_guard lock(mutex);
    std::map<std::string, std::shared_ptr<HidrawNode>> next;
    for (auto& node : scanned) {
      const std::string key = NodeKey(node);
      // Still present, and not lost on the way (a node whose reads failed is taken in anew).
      if (auto known = present.find(key); known != present.end() && known->second->IsPresent()) {
        next.emplace(key, known->second);
        continue;
      }
      std::vector<devices::NodeInterface> interfaces;
      auto made = HidrawNode::Make(std::move(node), where.Dev, inputs, nodeOpener, interfaces);
      if (!made) continue;  // no descriptor: no interface
      next.emplace(key, made);
      arrived.emplace_back(std::move(made), std::move(interfaces));
    }
    for (const auto& [key, node] : present) {
      const auto kept = next.find(key);
      if (kept == next.end() || kept->second != node) removed.push_back(node);
    }
    present = std::move(next);
  }
  MARVIK_TRACE(Hidraw, "scan: %zu nodes in sysfs, %zu arrived, %zu removed", scanned.size(), arrived.size(),
               removed.size());
  for (const auto& node : removed) MARVIK_TRACE(Hidraw, "removed: %s", node->Node().HidDevice.c_str());
  for (const auto& [node, interfaces] : arrived)
    MARVIK_TRACE(Hidraw, "arrived: %s %04X:%04X %s", node->Node().Name.c_str(), node->Node().VendorID,
                 node->Node().ProductID, node->Node().HidDevice.c_str());
  devices::DeviceTree& tree = devices::DeviceTree::Instance();
  for (const auto& node : removed) {
    tree.Remove(node->Collections());
    node->Remove();
  }
  for (auto& [node, interfaces] : arrived) {
    try {
      tree.Add(driver, std::move(interfaces));
    } catch (const std::invalid_argument&) {
      // Another present device has the same names (its instance hash is the same): this one is
      // left out until that one leaves, rather than answer for the other's paths.
      std::lock_guard lock(mutex);
      std::erase_if(present, [&](const auto& entry) { return entry.second == node; });
    }
  }
  {
    std::lock_guard lock(mutex);
    for (const auto& [key, node] : present) count += node->Collections().size();
  }
  if ((!removed.empty() || !arrived.empty()) && broadcast) devices::DeviceTree::BroadcastChange();
  return count;
}

void Provider::Impl::Fail(const std::string& failure) {
  FailureHandler handler;
  {
    std::lock_guard lock(mutex);
    failures.push_back(failure);
    handler = failureHandler;
  }
  if (handler)
    handler(failure);
  else
    winapi::trace::Warn("%s", failure.c_str());
}

bool Provider::Impl::RemoveAll() {
  std::map<std::string, std::shared_ptr<HidrawNode>> removed;
  {
    std::lock_guard lock(mutex);
    removed.swap(present);
  }
  for (const auto& [key, node] : removed) {
    devices::DeviceTree::Instance().Remove(node->Collections());
    node->Remove();
  }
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
    impl_->failures.clear();
    if (!impl_->opener) impl_->opener = std::make_shared<NodeOpener>();
    devices::DeviceTree::Instance().Attach(impl_->driver);
    impl_->active = true;
    devDirectory = impl_->roots.Dev;
  }
  // Made without the table's lock: a pump that cannot start says so through Fail, which takes it.
  Impl* impl = impl_.get();
  auto pump = std::make_shared<InputPump>([impl](const std::string& failure) { impl->Fail(failure); });
  {
    std::lock_guard lock(impl_->mutex);
    impl_->pump = std::move(pump);
  }
  // The devices present at start-up are no change: the first enumeration must not bring a broadcast.
  impl_->Rescan(false);
  std::lock_guard monitorLock(impl_->monitorMutex);
  impl_->monitor = std::make_unique<HotPlugMonitor>(
      devDirectory, [impl] { impl->Rescan(); }, [impl](const std::string& failure) { impl->Fail(failure); });
}

void Provider::Deactivate() {
  {
    // Joined without the table's lock: the monitor's scan takes it.
    std::lock_guard monitorLock(impl_->monitorMutex);
    impl_->monitor.reset();
  }
  std::lock_guard lock(impl_->mutex);
  if (!impl_->active) return;
  devices::DeviceTree::Instance().Detach(impl_->driver);
  impl_->active = false;
}

void Provider::SetFailureHandler(FailureHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->failureHandler = std::move(handler);
}

std::vector<std::string> Provider::Failures() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->failures;
}

bool Provider::WatchingHotPlug() const {
  std::lock_guard monitorLock(impl_->monitorMutex);
  return impl_->monitor && impl_->monitor->Watching();
}

bool Provider::IsActive() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->active;
}

size_t Provider::Rescan() { return impl_->Rescan(); }

std::optional<uint32_t> Provider::NodeNumberOf(std::u16string_view path) const {
  std::lock_guard lock(impl_->mutex);
  for (const auto& [key, node] : impl_->present)
    for (const auto& collection : node->Collections())
      if (devices::EqualsIgnoringCase(collection->Path(), path)) return node->Node().Number;
  return std::nullopt;
}

}  // namespace hidraw
