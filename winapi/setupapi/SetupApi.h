// winapi/setupapi/SetupApi.h - the device-setup services of our built-in SetupApi.dll.
//
// Declared from the list of the module's exports (SetupApiExports.h): every line implemented by
// SetupApi, under its exported name, with the signature of its entry-point type (SetupApiTypes.h).
// The device information sets are this module's (DeviceInfoSets.h), each made over a snapshot of what
// the active device provider presents (winapi/devices/DeviceProvider.h).
#pragma once

#include <span>

#include "winapi/kernel32/Export.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace winapi::setupapi {

#define SETUPAPI_DECLARE_SetupApi(Result, Name, Parameters) Result WINAPI Name Parameters;
#define SETUPAPI_DECLARE_Stub(Result, Name, Parameters)
#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, Implementation, ...) \
  SETUPAPI_DECLARE_##Implementation(Result, Name##Charset, Parameters)
#include "winapi/setupapi/SetupApiExports.h"
#undef SETUPAPI_DECLARE_SetupApi
#undef SETUPAPI_DECLARE_Stub

}  // namespace winapi::setupapi

namespace winapi {

// The module's export table, which the loader consults (winapi/loader/BuiltInModules.h).
std::span<const Export> SetupApiExports();

}  // namespace winapi
