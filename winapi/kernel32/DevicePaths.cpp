// winapi/kernel32/DevicePaths.cpp - the list of device-path providers and the path lookup.
#include "winapi/kernel32/DevicePaths.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace winapi {
namespace {

struct Providers {
  std::mutex mutex;
  std::vector<std::shared_ptr<DevicePathProvider>> list;

  static Providers& Instance() {
    static Providers providers;
    return providers;
  }
};

}  // namespace

void RegisterDevicePathProvider(std::shared_ptr<DevicePathProvider> provider) {
  auto& providers = Providers::Instance();
  std::lock_guard lock(providers.mutex);
  providers.list.push_back(std::move(provider));
}

void UnregisterDevicePathProvider(const DevicePathProvider& provider) {
  auto& providers = Providers::Instance();
  std::lock_guard lock(providers.mutex);
  std::erase_if(providers.list, [&](const auto& p) { return p.get() == &provider; });
}

PathOpenResult OpenDevicePath(const OpenParameters& parameters) {
  std::vector<std::shared_ptr<DevicePathProvider>> snapshot;
  {
    auto& providers = Providers::Instance();
    std::lock_guard lock(providers.mutex);
    snapshot = providers.list;
  }
  // Outside the lock: opening may take a while (a real device) or register further providers.
  for (const auto& provider : snapshot) {
    auto result = provider->Open(parameters);
    if (result.Claimed()) return result;
  }
  return PathOpenResult::NotMine();
}

}  // namespace winapi
