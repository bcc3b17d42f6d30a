// winapi/setupapi/SetupApi.h - the device-setup services of our built-in SetupApi.dll.
//
// Each has the signature of its entry-point type in winapi/setupapi/SetupApiTypes.h. The device
// information sets are this module's (DeviceInfoSets.h), each made over a snapshot of what the active
// device provider presents (winapi/devices/DeviceProvider.h).
#pragma once

#include <span>

#include "winapi/kernel32/Export.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace winapi::setupapi {

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                                     DWORD Flags);
BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                             PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData);
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType,
                                              PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                              PDWORD RequiredSize);

}  // namespace winapi::setupapi

namespace winapi {

// The module's export table, which the loader consults (winapi/loader/BuiltInModules.h).
std::span<const Export> SetupApiExports();

}  // namespace winapi
