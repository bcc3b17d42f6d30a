// platform/SetupApi.h - the run-time binding of the device-setup services of SetupApi.dll.
//
// Bound by name at run time like HID.dll (platform/Hid.h); the slots, their types and the table come
// from the list of the module's exports (winapi/setupapi/SetupApiExports.h). Each slot carries the
// width-neutral name of its service and is bound to the "W" entry point where there is one; the "W"
// names are references to the same slots, so SetupDiGetClassDevsW(...) and SetupDiGetClassDevs(...)
// make the same call. Slots are null while the library is not bound. No lock; load and unload on the
// main thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/SlotBinding.h"
#include "winapi/Windows.h"
#include "winapi/setupapi/SetupApiTypes.h"

// Takes one use of the binding; as LoadHid, for SetupApi.dll: true when the library is bound.
bool LoadSetupApi();

// Gives one use back; the last one frees the library and empties every slot.
void UnloadSetupApi();

// The binding's state, for diagnostics and tests.
int32_t SetupApiUseCount();
HMODULE SetupApiModuleHandle();
std::span<const platform::SlotBinding> SetupApiSlots();

// The slots, and for a service with a "W" form its "W" name as a reference to the same slot.
#define SETUPAPI_WIDE_(Name)
#define SETUPAPI_WIDE_W(Name) inline T##Name& Name##W = Name;
#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, ...) \
  extern T##Name Name;                                                 \
  SETUPAPI_WIDE_##Charset(Name)
#include "winapi/setupapi/SetupApiExports.h"
#undef SETUPAPI_WIDE_
#undef SETUPAPI_WIDE_W
