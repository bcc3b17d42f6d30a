// platform/SlotBinding.h - binding a system library's entry points to typed slots at run time.
//
// A binding is one table of {slot, entry-point name} per library: the slot is a global function
// pointer named after the service, the name is what GetProcAddress looks up. Usually the two agree;
// where they differ (an alias slot such as HidP_GetButtons bound to "HidP_GetUsages") the table shows
// it. An entry may be limited to Windows NT from a given version on; elsewhere its slot stays empty
// without failing the binding.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "winapi/Windows.h"

namespace platform {

struct NtVersion {
  DWORD Major;
  DWORD Minor;
};

struct SlotBinding {
  const char* EntryPoint;
  void (*Store)(FARPROC entry);  // sets the slot; null empties it
  bool (*IsBound)();
  std::optional<NtVersion> Requires;  // looked up only on Windows NT of at least this version
};

template <auto& Slot>
void StoreSlot(FARPROC entry) {
  using Slot_t = std::remove_reference_t<decltype(Slot)>;
  // Through void(*)(), which converts to and from any function pointer without a warning.
  Slot = reinterpret_cast<Slot_t>(reinterpret_cast<void (*)()>(entry));
}

template <auto& Slot>
bool SlotIsBound() {
  return Slot != nullptr;
}

template <auto& Slot>
constexpr SlotBinding Bind(const char* entryPoint, std::optional<NtVersion> minimum = std::nullopt) {
  return {entryPoint, &StoreSlot<Slot>, &SlotIsBound<Slot>, minimum};
}

// Loads a library from the system directory only, never from beside the program or the current
// directory, and without the system's error box when it is missing. Null on failure (GetLastError).
HMODULE LoadSystemLibrary(const std::u16string& name);

// Looks up every entry point of the table in the library and stores it, or none, in its slot. All
// lookups run even after one fails; the result tells whether every required name was found.
bool LookUpAll(HMODULE library, std::span<const SlotBinding> slots);

void EmptyAll(std::span<const SlotBinding> slots);

}  // namespace platform
