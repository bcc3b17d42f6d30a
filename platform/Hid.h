// platform/Hid.h - the run-time binding of the HID class services of HID.dll.
//
// HID.dll is the system's on Windows and our built-in module elsewhere; either way it is bound by name
// at run time, and the device code calls the services through the slots below, which carry the
// services' own names: HidD_GetAttributes(handle, &attributes). The slots, their types and the table
// that binds them come from the list of HID.dll's exports (winapi/hid/HidExports.h): one slot per
// line, in its order, plus its alias slots (HidP_GetButtons holds "HidP_GetUsages"). A slot is null
// while the library is not bound, and the services the list marks as newer than some systems stay null
// there even while it is bound (HidD_GetInputReport and HidD_SetOutputReport need Windows NT 5.1,
// HidP_GetExtendedAttributes and HidP_InitializeReportForID NT 5.0): test those before calling. The
// binding takes no lock; load and unload on the main thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/SlotBinding.h"
#include "winapi/Windows.h"
#include "winapi/hid/HidSdi.h"

// Takes one use of the binding. The first use loads HID.dll from the system directory and binds every
// slot; it fails (false) when the library is missing, and also when any name is missing, after all
// names were looked up, giving its use back. Later uses only count, and answer whether the library is
// held. A failed load still counts as a use, given back by UnloadHid.
bool LoadHid();

// Gives one use back; the last one (the count at 0 or below) frees the library and empties every slot.
void UnloadHid();

// True while the binding holds HID.dll.
bool IsHidLoaded();

// The binding's state, for diagnostics and tests: its use count, the library's module handle (null
// while none is held) and its table of slots.
int32_t HidUseCount();
HMODULE HidModuleHandle();
std::span<const platform::SlotBinding> HidSlots();

// The slots. The two services the list leaves unbound (HidP_GetButtonCaps, HidP_GetValueCaps) are the
// binding's own functions: every button or value capability of a report type, that is the Specific
// service with usage page, link collection and usage 0 (any); each returns that service's status.
#define HID_SLOT_Bound(Result, Name, Parameters) extern T##Name Name;
#define HID_SLOT_Nt5_0(Result, Name, Parameters) extern T##Name Name;
#define HID_SLOT_Nt5_1(Result, Name, Parameters) extern T##Name Name;
#define HID_SLOT_Unbound(Result, Name, Parameters) Result WINAPI Name Parameters;
#define HID_EXPORT(Result, Name, Parameters, Binding, ...) HID_SLOT_##Binding(Result, Name, Parameters)
#define HID_ALIAS(Slot, Name) extern T##Name Slot;
#include "winapi/hid/HidExports.h"
#undef HID_SLOT_Bound
#undef HID_SLOT_Nt5_0
#undef HID_SLOT_Nt5_1
#undef HID_SLOT_Unbound
