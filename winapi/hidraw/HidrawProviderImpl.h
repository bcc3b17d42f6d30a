// winapi/hidraw/HidrawProviderImpl.h - the hidraw provider's state: the present nodes, their paths,
// the input pump and the hot-plug monitor.
//
// Internal to winapi/hidraw. The provider reports its snapshot to the device-setup services
// (DeviceProvider) and claims the nodes' interface paths for CreateFileW (DevicePathProvider); all
// else happens on the collections' handles. One lock guards the table of present nodes; a node's own
// locks are taken after it, never before.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "winapi/devices/DeviceProvider.h"
#include "winapi/hidraw/Hidraw.h"
#include "winapi/hidraw/HidrawNode.h"
#include "winapi/hidraw/HotPlugMonitor.h"
#include "winapi/hidraw/InputPump.h"
#include "winapi/kernel32/DevicePaths.h"

namespace hidraw {

class HidrawSnapshots : public winapi::devices::DeviceProvider {
public:
  explicit HidrawSnapshots(Provider::Impl& provider) : provider_(provider) {}
  DWORD TakeSnapshot(winapi::devices::DeviceSnapshot& snapshot) override;

private:
  Provider::Impl& provider_;
};

class HidrawPaths : public winapi::DevicePathProvider {
public:
  explicit HidrawPaths(Provider::Impl& provider) : provider_(provider) {}
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters) override;

private:
  Provider::Impl& provider_;
};

class Provider::Impl {
public:
  Impl() : snapshots(*this), paths(std::make_shared<HidrawPaths>(*this)) {}

  // Reads sysfs and brings the present table up to date; broadcasts when it changed (unless told
  // not to: the scan at activation finds what was there before anyone looked). Returns the number of
  // present interfaces.
  size_t Rescan(bool broadcast = true);
  // The present collection with this path (compared without regard to case), or null.
  std::shared_ptr<winapi::devices::HidCollection> PresentByPath(std::u16string_view path) const;
  winapi::devices::DeviceSnapshot Snapshot() const;
  // Removes every present node; true when there was one.
  bool RemoveAll();

  mutable std::mutex mutex;
  Roots roots;
  // Present nodes by lower-case instance ID, and their collections by lower-case path.
  std::map<std::u16string, std::shared_ptr<HidrawNode>> present;
  std::unordered_map<std::u16string, std::shared_ptr<winapi::devices::HidCollection>> byPath;
  DWORD nextDevInst = 1;
  uint32_t nextSerial = 1;
  bool active = false;
  std::shared_ptr<InputPump> pump;  // made at the first activation

  // Serialises scans, so two of them cannot both find the same change.
  std::mutex scanMutex;
  std::mutex monitorMutex;
  std::unique_ptr<HotPlugMonitor> monitor;  // guarded by monitorMutex

  HidrawSnapshots snapshots;
  std::shared_ptr<HidrawPaths> paths;
};

}  // namespace hidraw
