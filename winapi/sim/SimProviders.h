// winapi/sim/SimProviders.h - the simulated bus as the device provider and as a path provider.
//
// Internal to winapi/sim. SimSnapshots reports the bus's present nodes and interfaces to the
// device-setup services; SimPaths claims the bus's device paths for CreateFileW. Bus::Activate
// installs both.
#pragma once

#include "winapi/devices/DeviceProvider.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/sim/SimBus.h"

namespace sim {

class SimSnapshots : public winapi::devices::DeviceProvider {
public:
  explicit SimSnapshots(Bus::Impl& bus) : bus_(bus) {}
  DWORD TakeSnapshot(winapi::devices::DeviceSnapshot& snapshot) override;

private:
  Bus::Impl& bus_;
};

class SimPaths : public winapi::DevicePathProvider {
public:
  explicit SimPaths(Bus::Impl& bus) : bus_(bus) {}
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters) override;

private:
  Bus::Impl& bus_;
};

}  // namespace sim
