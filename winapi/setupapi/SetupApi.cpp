// winapi/setupapi/SetupApi.cpp - the device-setup services of our built-in SetupApi.dll and its export
// table: device information sets over the active device provider's snapshots.
#include "winapi/setupapi/SetupApi.h"

#include "winapi/devices/DeviceEvents.h"
#include "winapi/devices/DeviceProvider.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/setupapi/DeviceInfoSets.h"

namespace winapi::setupapi {

DeviceInfoSets& Sets() {
  static DeviceInfoSets sets;
  // From the first set on, a reset of the device tree voids every set made.
  static const bool subscribed = [] {
    devices::Subscribe(devices::DeviceEvent::SetsInvalidated, [] { Sets().Clear(); });
    return true;
  }();
  (void)subscribed;
  return sets;
}

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  devices::DeviceSnapshot present;
  if (devices::DeviceProvider* provider = devices::ActiveDeviceProvider()) {
    if (DWORD error = provider->TakeSnapshot(present)) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  return Sets().GetClassDevs(ClassGuid, Enumerator, Flags, present);
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  return Sets().EnumDeviceInterfaces(DeviceInfoSet, DeviceInfoData, InterfaceClassGuid, MemberIndex,
                                     DeviceInterfaceData);
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                             PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData) {
  return Sets().GetDeviceInterfaceDetail(DeviceInfoSet, DeviceInterfaceData, DeviceInterfaceDetailData,
                                         DeviceInterfaceDetailDataSize, RequiredSize, DeviceInfoData);
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  return Sets().DestroyDeviceInfoList(DeviceInfoSet);
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType,
                                              PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                              PDWORD RequiredSize) {
  return Sets().GetDeviceRegistryProperty(DeviceInfoSet, DeviceInfoData, Property, PropertyRegDataType,
                                          PropertyBuffer, PropertyBufferSize, RequiredSize);
}

}  // namespace winapi::setupapi

namespace {

// One entry per line of the list of the module's exports (SetupApiExports.h), under its exported name.
#define SETUPAPI_ENTRY_SetupApi(Type, Function, Name, ...) \
  winapi::Implemented<Type, &winapi::setupapi::Function>(Name)
#define SETUPAPI_ENTRY_Stub(Type, Function, Name, Result) winapi::Stub<Type, Result>(Name)
#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, Implementation, ...) \
  SETUPAPI_ENTRY_##Implementation(T##Name, Name##Charset, #Name #Charset, __VA_ARGS__),

constexpr winapi::Export kSetupApi[] = {
#include "winapi/setupapi/SetupApiExports.h"
};
static_assert(winapi::IsSortedAndUnique(kSetupApi));

#undef SETUPAPI_ENTRY_SetupApi
#undef SETUPAPI_ENTRY_Stub

}  // namespace

namespace winapi {

std::span<const Export> SetupApiExports() { return kSetupApi; }

}  // namespace winapi
