// platform/SetupApi.cpp - the SetupApi.dll binding: its slots, its table and its use count.
//
// It binds the five services the device code calls; every one of them is required.
#include "platform/SetupApi.h"

TSetupDiGetClassDevs SetupDiGetClassDevs = nullptr;
TSetupDiEnumDeviceInterfaces SetupDiEnumDeviceInterfaces = nullptr;
TSetupDiGetDeviceInterfaceDetail SetupDiGetDeviceInterfaceDetail = nullptr;
TSetupDiDestroyDeviceInfoList SetupDiDestroyDeviceInfoList = nullptr;
TSetupDiGetDeviceRegistryProperty SetupDiGetDeviceRegistryProperty = nullptr;

namespace {

using platform::Bind;

constexpr platform::SlotBinding kSetupApiSlots[] = {
    Bind<SetupDiGetClassDevs>("SetupDiGetClassDevsW"),
    Bind<SetupDiEnumDeviceInterfaces>("SetupDiEnumDeviceInterfaces"),
    Bind<SetupDiGetDeviceInterfaceDetail>("SetupDiGetDeviceInterfaceDetailW"),
    Bind<SetupDiDestroyDeviceInfoList>("SetupDiDestroyDeviceInfoList"),
    Bind<SetupDiGetDeviceRegistryProperty>("SetupDiGetDeviceRegistryPropertyW"),
};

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
