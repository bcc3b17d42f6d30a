// winapi/setupapi/SetupApiTypes.h - records, constants and entry-point types of SetupApi.dll.
//
// The device-setup services are bound at run time on every platform (platform/SetupApi.h), so this
// header declares no functions: it gives the records the services fill, the flags and property codes
// the callers pass, and one entry-point type per service, in the "W" form, made from the list of the
// module's exports (SetupApiExports.h). Declared from the public device-setup documentation. The
// system packs these records to 1 byte on 32-bit Windows and to 8 on 64-bit; callers set cbSize from
// sizeof, which is then right on both (28 and 6 on 32-bit).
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

// One entry-point type per export: TSetupDiGetClassDevs for SetupDiGetClassDevsW, and so on.
#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, ...) \
  using T##Name = Result(WINAPI*) Parameters;
#include "winapi/setupapi/SetupApiExports.h"
