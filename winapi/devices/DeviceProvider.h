// winapi/devices/DeviceProvider.h - where the device nodes and HID interfaces of the machine come from.
//
// Internal to winapi/. A provider (the simulated bus, the Linux hidraw devices) reports what is present
// as a snapshot and opens its own device paths (a DevicePathProvider it registers with CreateFileW);
// everything else is shared: the device-setup services keep their sets over its snapshots
// (winapi/setupapi), and the HID services are control codes on the files it opens (winapi/hid over
// HidFile). With no provider active the machine has no HID devices: every set is empty.
#pragma once

#include "winapi/base/WinTypes.h"
#include "winapi/devices/DeviceSnapshot.h"

namespace winapi::devices {

class DeviceProvider {
public:
  virtual ~DeviceProvider() = default;
  // What is present now, for a new device information set. ERROR_SUCCESS, or the error
  // SetupDiGetClassDevsW fails with.
  virtual DWORD TakeSnapshot(DeviceSnapshot& snapshot) = 0;
};

// Makes a provider active for every thread; null returns to the machine without HID devices. The
// provider must outlive its time as the active one, and no call may be running on it when it is
// replaced.
void SetDeviceProvider(DeviceProvider* provider);
// The active provider, or null.
DeviceProvider* ActiveDeviceProvider();

}  // namespace winapi::devices
