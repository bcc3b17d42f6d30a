// platform/SlotBinding.cpp - loading a system library and filling a binding's slots.
#include "platform/SlotBinding.h"

namespace platform {

namespace {

std::optional<OSVERSIONINFOW> SystemVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return std::nullopt;
  return info;
}

bool IsNtAtLeast(const std::optional<OSVERSIONINFOW>& system, NtVersion wanted) {
  if (!system || system->dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  if (system->dwMajorVersion != wanted.Major) return system->dwMajorVersion > wanted.Major;
  return system->dwMinorVersion >= wanted.Minor;
}

}  // namespace

HMODULE LoadSystemLibrary(const std::u16string& name) {
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HMODULE library = LoadLibraryExW(winapi::WStr(name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetErrorMode(previousMode);
  return library;
}

bool LookUpAll(HMODULE library, std::span<const SlotBinding> slots) {
  const std::optional<OSVERSIONINFOW> system = SystemVersion();
  bool allFound = true;
  for (const SlotBinding& slot : slots) {
    if (slot.Requires && !IsNtAtLeast(system, *slot.Requires)) {
      slot.Store(nullptr);
      continue;
    }
    const FARPROC entry = GetProcAddress(library, slot.EntryPoint);
    slot.Store(entry);
    if (!entry) allFound = false;
  }
  return allFound;
}

void EmptyAll(std::span<const SlotBinding> slots) {
  for (const SlotBinding& slot : slots) slot.Store(nullptr);
}

}  // namespace platform
