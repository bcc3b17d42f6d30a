// winapi/devices/DeviceSnapshot.h - the device nodes and HID interfaces a provider presents at one moment.
//
// Internal to winapi/. A device provider (the simulated bus, the hidraw provider) describes what is
// present as plain records; the device-setup services (DeviceInfoSets.h) copy one snapshot into every
// device information set they make, so a set keeps answering as it was made while devices come and go.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

// One registry property of a device node: its registry data type (REG_SZ, REG_MULTI_SZ, REG_DWORD,
// REG_BINARY ...) and its bytes exactly as SetupDiGetDeviceRegistryPropertyW copies them (text with
// its terminating zero, multi-text with every terminator and the final one).
struct RegistryValue {
  DWORD Type = 0;
  std::vector<BYTE> Data;
};

// SPDRP_* code -> value; a code that is not in the map is absent.
using RegistryProperties = std::map<DWORD, RegistryValue>;

struct DeviceNodeRecord {
  DWORD DevInst = 0;          // the device instance handle, unique among present nodes, never 0
  std::u16string InstanceId;  // "HID\VID_04D8&PID_FE12\7&1A2B3C4D&0&0000"
  GUID ClassGuid{};           // the device setup class (HIDClass for HID collections)
  std::shared_ptr<const RegistryProperties> Properties;
};

struct DeviceInterfaceRecord {
  std::u16string Path;        // what CreateFileW opens
  GUID InterfaceClassGuid{};  // the HID interface class for HID collections
  DWORD DevInst = 0;          // the node that exposes the interface
  // Not ERROR_SUCCESS: fetching this interface's detail fails with this code (a provider's fault switch).
  DWORD DetailError = 0;
};

struct DeviceSnapshot {
  std::vector<DeviceNodeRecord> Nodes;
  std::vector<DeviceInterfaceRecord> Interfaces;  // in enumeration order
};

}  // namespace winapi::devices
