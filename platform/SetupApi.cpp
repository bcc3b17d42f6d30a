// platform/SetupApi.cpp - the SetupApi.dll binding: its slots, its table and its use count.
//
// It binds every service of the list (winapi/setupapi/SetupApiExports.h), the five the device code
// calls; every one of them is required.
#include "platform/SetupApi.h"

#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, ...) T##Name Name = nullptr;
#include "winapi/setupapi/SetupApiExports.h"

namespace {

using platform::Bind;

// Every slot and the entry point it is bound to, in the list's order.
#define SETUPAPI_BIND_Bound(Name, EntryPoint) Bind<Name>(EntryPoint),
#define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, ...) \
  SETUPAPI_BIND_##Binding(Name, #Name #Charset)
constexpr platform::SlotBinding kSetupApiSlots[] = {
#include "winapi/setupapi/SetupApiExports.h"
};
#undef SETUPAPI_BIND_Bound

int32_t setupApiUses = 0;
HMODULE setupApiLibrary = nullptr;

}  // namespace

bool LoadSetupApi() {
  ++setupApiUses;
  // As in LoadHid: a later use answers whether the library is held. The device code decides from this
  // answer whether to bind HID.dll at all, and a true answer over empty slots would let it call them.
  if (setupApiUses > 1) return setupApiLibrary != nullptr;
  setupApiLibrary = platform::LoadSystemLibrary(u"SetupApi.dll");
  if (!setupApiLibrary) return false;
  if (platform::LookUpAll(setupApiLibrary, kSetupApiSlots)) return true;
  UnloadSetupApi();
  return false;
}

void UnloadSetupApi() {
  --setupApiUses;
  if (setupApiUses > 0) return;
  if (setupApiLibrary) FreeLibrary(setupApiLibrary);
  setupApiLibrary = nullptr;
  platform::EmptyAll(kSetupApiSlots);
}

int32_t SetupApiUseCount() { return setupApiUses; }

HMODULE SetupApiModuleHandle() { return setupApiLibrary; }

std::span<const platform::SlotBinding> SetupApiSlots() { return kSetupApiSlots; }
