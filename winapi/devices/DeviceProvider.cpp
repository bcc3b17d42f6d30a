// winapi/devices/DeviceProvider.cpp - the active device provider.
#include "winapi/devices/DeviceProvider.h"

#include <atomic>

namespace winapi::devices {
namespace {
std::atomic<DeviceProvider*> active{nullptr};
}  // namespace

void SetDeviceProvider(DeviceProvider* provider) { active.store(provider); }

DeviceProvider* ActiveDeviceProvider() { return active.load(); }

}  // namespace winapi::devices
