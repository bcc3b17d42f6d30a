// winapi/setupapi/SetupApi.cpp - the device-setup services of our built-in SetupApi.dll and its export
// table: device information sets over the active device provider's snapshots.
#include "winapi/setupapi/SetupApi.h"

#include "winapi/devices/DeviceEvents.h"
#include "winapi/devices/DeviceProvider.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/Trace.h"
#include "winapi/setupapi/DeviceInfoSets.h"

namespace winapi::setupapi {
namespace {

// A service's result for the `setupapi` trace channel: TRUE, or FALSE with the last error.
std::string Result(BOOL ok) { return ok ? "TRUE" : "FALSE, " + trace::ErrorName(GetLastError()); }

}  // namespace

// The set store is built on the first call and lives until the process ends. The initialiser of
// subscribed runs once even when several threads arrive together, so there is one subscription
// however often the services call in.
DeviceInfoSets& Sets() {
  static DeviceInfoSets sets;
  // From the first set on, a reset of the device tree voids every set made.
  static const bool subscribed = [] {
    // The handler goes through Sets() rather than capturing anything, which works because both
    // statics are long initialised by the time an event is raised. Bus::Reset raises this event,
    // and a handle kept across it is then no longer an open set.
    devices::Subscribe(devices::DeviceEvent::SetsInvalidated, [] { Sets().Clear(); });
    return true;
  }();
  (void)subscribed;
  return sets;
}

// Works in two steps: the active provider fills a snapshot, then the set store picks from it what
// the class, enumerator and flags ask for. The parent window is left unnamed because nothing here
// uses it.
HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  devices::DeviceSnapshot present;
  // With no active provider the snapshot stays empty and the call goes on, so the arguments are
  // still checked.
  if (devices::DeviceProvider* provider = devices::ActiveDeviceProvider()) {
    // A non-zero result ends the call before a set is made, so a provider's failure is reported
    // ahead of a bad argument.
    if (DWORD error = provider->TakeSnapshot(present)) {
      SetLastError(error);
      MARVIK_TRACE(SetupApi, "SetupDiGetClassDevsW(%p, %p, 0x%x) -> INVALID_HANDLE_VALUE, %s",
                   static_cast<const void*>(ClassGuid), static_cast<const void*>(Enumerator),
                   static_cast<unsigned>(Flags), trace::ErrorName(error).c_str());
      return INVALID_HANDLE_VALUE;
    }
  }
  HDEVINFO set = Sets().GetClassDevs(ClassGuid, Enumerator, Flags, present);
  // The error name is added only for INVALID_HANDLE_VALUE, because the last error says nothing
  // about a call that succeeded.
  MARVIK_TRACE(SetupApi, "SetupDiGetClassDevsW(%p, %p, 0x%x) -> %p%s", static_cast<const void*>(ClassGuid),
               static_cast<const void*>(Enumerator), static_cast<unsigned>(Flags), set,
               set == INVALID_HANDLE_VALUE ? (", " + trace::ErrorName(GetLastError())).c_str() : "");
  return set;
}

// A caller counts MemberIndex up from 0 until the call fails with ERROR_NO_MORE_ITEMS. With two
// matching interfaces, 0 and 1 succeed and 2 ends the loop.
BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  const BOOL ok = Sets().EnumDeviceInterfaces(DeviceInfoSet, DeviceInfoData, InterfaceClassGuid, MemberIndex,
                                              DeviceInterfaceData);
  MARVIK_TRACE(SetupApi, "SetupDiEnumDeviceInterfaces(%p, %p, %p, %u, %p) -> %s", DeviceInfoSet,
               static_cast<void*>(DeviceInfoData), static_cast<const void*>(InterfaceClassGuid),
               static_cast<unsigned>(MemberIndex), static_cast<void*>(DeviceInterfaceData), Result(ok).c_str());
  return ok;
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                             PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData) {
  const BOOL ok = Sets().GetDeviceInterfaceDetail(DeviceInfoSet, DeviceInterfaceData, DeviceInterfaceDetailData,
                                                  DeviceInterfaceDetailDataSize, RequiredSize, DeviceInfoData);
  // The path is read only after a success with a record given. After a failure the caller's buffer
  // need not hold a path at all.
  MARVIK_TRACE(SetupApi, "SetupDiGetDeviceInterfaceDetailW(%p, %p, %p, %u, %p, %p) -> %s%s", DeviceInfoSet,
               static_cast<void*>(DeviceInterfaceData), static_cast<void*>(DeviceInterfaceDetailData),
               static_cast<unsigned>(DeviceInterfaceDetailDataSize), static_cast<void*>(RequiredSize),
               static_cast<void*>(DeviceInfoData), Result(ok).c_str(),
               ok && DeviceInterfaceDetailData
                   ? (" " + trace::Narrow(reinterpret_cast<const char16_t*>(DeviceInterfaceDetailData->DevicePath))).c_str()
                   : "");
  return ok;
}

// Ends the life of a handle from SetupDiGetClassDevsW. A second call with the same handle fails
// with ERROR_INVALID_HANDLE.
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  const BOOL ok = Sets().DestroyDeviceInfoList(DeviceInfoSet);
  MARVIK_TRACE(SetupApi, "SetupDiDestroyDeviceInfoList(%p) -> %s", DeviceInfoSet, Result(ok).c_str());
  return ok;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType,
                                              PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                              PDWORD RequiredSize) {
  const BOOL ok = Sets().GetDeviceRegistryProperty(DeviceInfoSet, DeviceInfoData, Property, PropertyRegDataType,
                                                   PropertyBuffer, PropertyBufferSize, RequiredSize);
  // The type, buffer and size arguments are traced as addresses, not as the values written through
  // them.
  MARVIK_TRACE(SetupApi, "SetupDiGetDeviceRegistryPropertyW(%p, %p, %u, %p, %p, %u, %p) -> %s", DeviceInfoSet,
               static_cast<void*>(DeviceInfoData), static_cast<unsigned>(Property),
               static_cast<void*>(PropertyRegDataType), static_cast<void*>(PropertyBuffer),
               static_cast<unsigned>(PropertyBufferSize), static_cast<void*>(RequiredSize), Result(ok).c_str());
  return ok;
}

}  // namespace winapi::setupapi

namespace {

// One entry per line of the list of the module's exports (SetupApiExports.h), under its exported name.
#define SETUPAPI_ENTRY_SetupApi(Type, Function, Name, ...) \
  winapi::Implemented<Type, &winapi::setupapi::Function>(Name)
#define SETUPAPI_ENTRY_Stub(Type, Function, Name, Result) winapi::Stub<Type, Result>(Name)
// Implementation picks the entry macro by token pasting, and the adjacent literals #Name #Charset
// join into one. The SetupDiGetClassDevs line with W becomes Implemented with TSetupDiGetClassDevs
// and SetupDiGetClassDevsW, named "SetupDiGetClassDevsW"; an empty Charset adds nothing to the
// name. The closing comma separates the array's elements.
#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, Implementation, ...) \
  SETUPAPI_ENTRY_##Implementation(T##Name, Name##Charset, #Name #Charset, __VA_ARGS__),

// The included list expands to the initialisers and undefines SETUPAPI_EXPORT itself, which is why
// only the two entry macros are undefined below.
constexpr winapi::Export kSetupApi[] = {
#include "winapi/setupapi/SetupApiExports.h"
};
// A line added to the list out of order, or twice, stops the build here.
static_assert(winapi::IsSortedAndUnique(kSetupApi));

#undef SETUPAPI_ENTRY_SetupApi
#undef SETUPAPI_ENTRY_Stub

}  // namespace

namespace winapi {

// The span views a static constant array, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const Export> SetupApiExports() { return kSetupApi; }

}  // namespace winapi
