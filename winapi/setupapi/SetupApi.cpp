// winapi/setupapi/SetupApi.cpp - the device-setup services of our built-in SetupApi.dll and its export
// table. The services belong to the active device provider; this module only forwards.
#include "winapi/setupapi/SetupApi.h"

#include "winapi/loader/BuiltInModules.h"
#include "winapi/loader/DeviceProvider.h"

namespace winapi::setupapi {

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                                     DWORD Flags) {
  return ActiveDeviceProvider().SetupDiGetClassDevsW(ClassGuid, Enumerator, hwndParent, Flags);
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  return ActiveDeviceProvider().SetupDiEnumDeviceInterfaces(DeviceInfoSet, DeviceInfoData,
                                                            InterfaceClassGuid, MemberIndex,
                                                            DeviceInterfaceData);
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                             PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData) {
  return ActiveDeviceProvider().SetupDiGetDeviceInterfaceDetailW(
      DeviceInfoSet, DeviceInterfaceData, DeviceInterfaceDetailData, DeviceInterfaceDetailDataSize,
      RequiredSize, DeviceInfoData);
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  return ActiveDeviceProvider().SetupDiDestroyDeviceInfoList(DeviceInfoSet);
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType,
                                              PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                              PDWORD RequiredSize) {
  return ActiveDeviceProvider().SetupDiGetDeviceRegistryPropertyW(
      DeviceInfoSet, DeviceInfoData, Property, PropertyRegDataType, PropertyBuffer,
      PropertyBufferSize, RequiredSize);
}

}  // namespace winapi::setupapi

namespace {

using winapi::Export;
using winapi::Implemented;
namespace setupapi = winapi::setupapi;

// The "W" entry points of the device-setup services, sorted as in the module's export directory.
constexpr Export kSetupApi[] = {
    Implemented<TSetupDiDestroyDeviceInfoList, &setupapi::SetupDiDestroyDeviceInfoList>(
        "SetupDiDestroyDeviceInfoList"),
    Implemented<TSetupDiEnumDeviceInterfaces, &setupapi::SetupDiEnumDeviceInterfaces>(
        "SetupDiEnumDeviceInterfaces"),
    Implemented<TSetupDiGetClassDevs, &setupapi::SetupDiGetClassDevsW>("SetupDiGetClassDevsW"),
    Implemented<TSetupDiGetDeviceInterfaceDetail, &setupapi::SetupDiGetDeviceInterfaceDetailW>(
        "SetupDiGetDeviceInterfaceDetailW"),
    Implemented<TSetupDiGetDeviceRegistryProperty, &setupapi::SetupDiGetDeviceRegistryPropertyW>(
        "SetupDiGetDeviceRegistryPropertyW"),
};
static_assert(winapi::IsSortedAndUnique(kSetupApi));

}  // namespace

namespace winapi {

std::span<const Export> SetupApiExports() { return kSetupApi; }

}  // namespace winapi
