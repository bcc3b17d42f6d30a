// winapi/hidraw/HidrawProviderImpl.h - the hidraw provider's state: the present nodes, their paths,
// the input pump and the hot-plug monitor.
//
// Internal to winapi/hidraw. The provider is a bus of the device tree (winapi/devices/DeviceTree.h):
// it adds the collections of the nodes it finds and removes those of the nodes that left; all else
// happens on the collections' handles. One lock guards the table of present nodes; a node's own locks
// are taken after it, never before; the tree is called without it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winapi/devices/DeviceTree.h"
#include "winapi/hidraw/Hidraw.h"
#include "winapi/hidraw/HidrawNode.h"
#include "winapi/hidraw/HotPlugMonitor.h"
#include "winapi/hidraw/InputPump.h"
#include "winapi/hidraw/NodeOpener.h"

namespace hidraw {

class HidrawBusDriver : public winapi::devices::BusDriver {
public:
  explicit HidrawBusDriver(Provider::Impl& provider) : provider_(provider) {}
  DWORD Refresh() override;
  bool RefreshForPath(std::u16string_view path) override;

private:
  Provider::Impl& provider_;
};

class Provider::Impl {
public:
  Impl() : driver(*this) {}

  // Reads sysfs and brings the present nodes and the device tree up to date; broadcasts when they
  // changed (unless told not to: the scan at activation finds what was there before anyone looked).
  // Returns the number of present interfaces.
  size_t Rescan(bool broadcast = true);
  // Removes every present node; true when there was one.
  bool RemoveAll();
  // Keeps a failure of the pump or the monitor and says it (Provider::FailureHandler).
  void Fail(const std::string& failure);

  mutable std::mutex mutex;
  Roots roots;
  // Present nodes by HID device (its sysfs path) and hidraw node name.
  std::map<std::string, std::shared_ptr<HidrawNode>> present;
  bool active = false;
  std::shared_ptr<InputPump> pump;    // made anew at each activation
  std::vector<std::string> failures;  // since the last activation
  Provider::FailureHandler failureHandler;
  std::shared_ptr<NodeOpener> opener;  // made at the first activation

  // Serialises scans, so two of them cannot both find the same change.
  std::mutex scanMutex;
  std::mutex monitorMutex;
  std::unique_ptr<HotPlugMonitor> monitor;  // guarded by monitorMutex

  HidrawBusDriver driver;
};

}  // namespace hidraw
