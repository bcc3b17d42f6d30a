// platform/Hid.cpp - the HID.dll binding: its slots, its table and its use count.
#include "platform/Hid.h"

#define HID_SLOT_Bound(Name) T##Name Name = nullptr;
#define HID_SLOT_Nt5_0(Name) T##Name Name = nullptr;
#define HID_SLOT_Nt5_1(Name) T##Name Name = nullptr;
#define HID_SLOT_Unbound(Name)
#define HID_EXPORT(Result, Name, Parameters, Binding, ...) HID_SLOT_##Binding(Name)
#define HID_ALIAS(Slot, Name) T##Name Slot = nullptr;
#include "winapi/hid/HidExports.h"
#undef HID_SLOT_Bound
#undef HID_SLOT_Nt5_0
#undef HID_SLOT_Nt5_1
#undef HID_SLOT_Unbound

namespace {

using platform::Bind;

constexpr platform::NtVersion kWindows2000{5, 0};
constexpr platform::NtVersion kWindowsXP{5, 1};

// Every slot and the entry point it is bound to, in lookup order: the list's order, each alias after
// the export it shares. A Bound name missing from the library fails the binding; an Nt5_0 or Nt5_1
// one is looked up only on those systems, and its slot stays null elsewhere.
#define HID_BIND_Bound(Name) Bind<Name>(#Name),
#define HID_BIND_Nt5_0(Name) Bind<Name>(#Name, kWindows2000),
#define HID_BIND_Nt5_1(Name) Bind<Name>(#Name, kWindowsXP),
#define HID_BIND_Unbound(Name)
#define HID_EXPORT(Result, Name, Parameters, Binding, ...) HID_BIND_##Binding(Name)
#define HID_ALIAS(Slot, Name) Bind<Slot>(#Name),
constexpr platform::SlotBinding kHidSlots[] = {
#include "winapi/hid/HidExports.h"
};
#undef HID_BIND_Bound
#undef HID_BIND_Nt5_0
#undef HID_BIND_Nt5_1
#undef HID_BIND_Unbound

int32_t hidUses = 0;
HMODULE hidLibrary = nullptr;

}  // namespace

bool LoadHid() {
  ++hidUses;
  // A use after the first only counts. It answers whether the library is held, so that a use taken
  // after a failed first load does not report slots that are empty as bound.
  if (hidUses > 1) return hidLibrary != nullptr;
  hidLibrary = platform::LoadSystemLibrary(u"HID.dll");
  if (!hidLibrary) return false;
  if (platform::LookUpAll(hidLibrary, kHidSlots)) return true;
  UnloadHid();
  return false;
}

void UnloadHid() {
  --hidUses;
  if (hidUses > 0) return;
  if (hidLibrary) FreeLibrary(hidLibrary);
  hidLibrary = nullptr;
  platform::EmptyAll(kHidSlots);
}

bool IsHidLoaded() { return hidLibrary != nullptr; }

int32_t HidUseCount() { return hidUses; }

HMODULE HidModuleHandle() { return hidLibrary; }

std::span<const platform::SlotBinding> HidSlots() { return kHidSlots; }

// The binding's own, where the list leaves a service unbound.
NTSTATUS WINAPI HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                                   PUSHORT ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
  return HidP_GetSpecificButtonCaps(ReportType, 0, 0, 0, ButtonCaps, ButtonCapsLength, PreparsedData);
}

NTSTATUS WINAPI HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                                  PUSHORT ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
  return HidP_GetSpecificValueCaps(ReportType, 0, 0, 0, ValueCaps, ValueCapsLength, PreparsedData);
}
