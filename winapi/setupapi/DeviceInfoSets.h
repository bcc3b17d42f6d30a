// winapi/setupapi/DeviceInfoSets.h - device information sets and the device-setup services over them.
//
// Internal to winapi/setupapi. The five device-setup services a HID application calls follow one
// protocol whatever provides the devices: a set is a snapshot of the active provider taken when it is
// made, interfaces are enumerated by index, variable-sized answers are fetched by a size query first,
// and records are checked by their cbSize. Every member sets the last error as the system does and is
// safe to call from any thread.
//
// What a set holds, by the flags of SetupDiGetClassDevsW:
//   - DIGCF_DEVICEINTERFACE: the interfaces of the given interface class (every class with
//     DIGCF_ALLCLASSES), and the nodes that expose them. An enumerator names a device instance ID.
//   - otherwise: the nodes of the given setup class (every class with DIGCF_ALLCLASSES) and all their
//     interfaces. An enumerator names the first part of the instance ID ("HID").
//   Everything a provider presents is present, so DIGCF_PRESENT changes nothing.
//
// Error codes:
//   SetupDiGetClassDevsW: no class GUID without DIGCF_ALLCLASSES -> ERROR_INVALID_PARAMETER.
//   a set that is not open -> ERROR_INVALID_HANDLE (every service).
//   SetupDiEnumDeviceInterfaces: no record or a wrong cbSize -> ERROR_INVALID_USER_BUFFER; no GUID ->
//     ERROR_INVALID_PARAMETER; past the last interface -> ERROR_NO_MORE_ITEMS.
//   SetupDiGetDeviceInterfaceDetailW: an interface record that is not of this set ->
//     ERROR_INVALID_PARAMETER; a detail record with cbSize other than
//     sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), a size too small for its fixed part, a size without a
//     record, or an SP_DEVINFO_DATA with a wrong cbSize -> ERROR_INVALID_USER_BUFFER; no record or too
//     small a size -> ERROR_INSUFFICIENT_BUFFER with *RequiredSize set. The SP_DEVINFO_DATA is filled
//     whenever the interface was found, also by the size query.
//   SetupDiGetDeviceRegistryPropertyW: an SP_DEVINFO_DATA that is not of this set (or a wrong
//     cbSize) -> ERROR_INVALID_PARAMETER; a code at or above SPDRP_MAXIMUM_PROPERTY ->
//     ERROR_INVALID_REG_PROPERTY; a size without a buffer -> ERROR_INVALID_USER_BUFFER; an absent
//     property -> ERROR_INVALID_DATA, nothing written; a value larger than the buffer ->
//     ERROR_INSUFFICIENT_BUFFER with type and required size written and the buffer untouched.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "winapi/base/BaseTypes.h"
#include "winapi/devices/DeviceSnapshot.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace winapi::setupapi {

using devices::DeviceInterfaceRecord;
using devices::DeviceNodeRecord;
using devices::DeviceSnapshot;
using devices::RegistryValue;

class DeviceInfoSets {
public:
  DeviceInfoSets() = default;
  DeviceInfoSets(const DeviceInfoSets&) = delete;
  DeviceInfoSets& operator=(const DeviceInfoSets&) = delete;

  // SetupDiGetClassDevsW over what the provider presents now.
  HDEVINFO GetClassDevs(const GUID* classGuid, PCWSTR enumerator, DWORD flags,
                        const DeviceSnapshot& present);
  BOOL EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClassGuid,
                            DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData);
  BOOL GetDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                PDWORD requiredSize, PSP_DEVINFO_DATA device);
  BOOL DestroyDeviceInfoList(HDEVINFO set);
  BOOL GetDeviceRegistryProperty(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                 PDWORD regDataType, PBYTE buffer, DWORD bufferSize,
                                 PDWORD requiredSize);

  // Sets made and not yet destroyed (for leak checks).
  size_t OpenSets() const;
  // Forgets every set; their handles become invalid.
  void Clear();

private:
  struct Set {
    DeviceSnapshot contents;
    std::unordered_map<DWORD, size_t> nodeIndex;  // DevInst -> position in contents.Nodes
    // Where the last interface enumeration of a kind ended.
    struct Cursor {
      GUID guid{};
      DWORD onlyDevInst = 0;
      DWORD nextMember = 0;
      size_t nextPosition = 0;
    };
    mutable std::mutex cursorMutex;
    mutable Cursor cursor;
  };

  std::shared_ptr<const Set> Find(HDEVINFO set) const;

  mutable std::mutex mutex_;
  std::map<uintptr_t, std::shared_ptr<const Set>> sets_;
  uintptr_t nextKey_ = 0x5E70;  // handle values: opaque, never 0 or INVALID_HANDLE_VALUE
};

// The process's device information sets, behind the SetupApi.dll services.
DeviceInfoSets& Sets();

}  // namespace winapi::setupapi
