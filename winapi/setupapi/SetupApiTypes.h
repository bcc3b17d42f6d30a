// winapi/setupapi/SetupApiTypes.h - records, constants and entry-point types of SetupApi.dll.
//
// The device-setup services are bound at run time on every platform (platform/SetupApi.h), so this
// header declares no functions: it gives the records the services fill, the flags and property codes
// the callers pass, and one entry-point type per service, in the "W" form. Declared from the public
// device-setup documentation. The system packs these records to 1 byte on 32-bit Windows and to 8 on
// 64-bit; callers set cbSize from sizeof, which is then right on both (28 and 6 on 32-bit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "winapi/base/BaseTypes.h"
#include "winapi/devices/DeviceProperties.h"

using HDEVINFO = PVOID;

#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 1)
#else
#pragma pack(push, 8)
#endif

// One device interface of a device information set.
struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

// One device (device node) of a device information set.
struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

// The path of a device interface. The caller allocates the size the first call asks for and sets cbSize
// to sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), the fixed part only.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

#pragma pack(pop)

static_assert(sizeof(void*) != 4 || sizeof(SP_DEVICE_INTERFACE_DATA) == 28);
static_assert(sizeof(void*) != 4 || sizeof(SP_DEVINFO_DATA) == 28);
static_assert(sizeof(void*) != 4 || sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 6);
static_assert(sizeof(void*) != 8 || sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) == 4);

// SP_DEVICE_INTERFACE_DATA.Flags
#define SPINT_ACTIVE 0x00000001
#define SPINT_DEFAULT 0x00000002
#define SPINT_REMOVED 0x00000004

// SetupDiGetClassDevsW flags.
#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

// Device-setup services, bound to their "W" entry points. BOOL results: non-zero on success, else the
// reason is in GetLastError (ERROR_NO_MORE_ITEMS past the last interface, ERROR_INSUFFICIENT_BUFFER
// with the required size when a buffer is too small). Sizes are in bytes.
using TSetupDiGetClassDevs = HDEVINFO(WINAPI*)(const GUID* ClassGuid, PCWSTR Enumerator,
                                               HWND hwndParent, DWORD Flags);
using TSetupDiEnumDeviceInterfaces = BOOL(WINAPI*)(HDEVINFO DeviceInfoSet,
                                                   PSP_DEVINFO_DATA DeviceInfoData,
                                                   const GUID* InterfaceClassGuid,
                                                   DWORD MemberIndex,
                                                   PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
using TSetupDiGetDeviceInterfaceDetail = BOOL(WINAPI*)(
    HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
    PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData, DWORD DeviceInterfaceDetailDataSize,
    PDWORD RequiredSize, PSP_DEVINFO_DATA DeviceInfoData);
using TSetupDiDestroyDeviceInfoList = BOOL(WINAPI*)(HDEVINFO DeviceInfoSet);
using TSetupDiGetDeviceRegistryProperty = BOOL(WINAPI*)(HDEVINFO DeviceInfoSet,
                                                        PSP_DEVINFO_DATA DeviceInfoData,
                                                        DWORD Property, PDWORD PropertyRegDataType,
                                                        PBYTE PropertyBuffer,
                                                        DWORD PropertyBufferSize,
                                                        PDWORD RequiredSize);
