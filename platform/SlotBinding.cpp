// platform/SlotBinding.cpp - loading a system library and filling a binding's slots.
#include "platform/SlotBinding.h"

namespace platform {

namespace {

std::optional<OSVERSIONINFOW> SystemVersion() {
  OSVERSIONINFOW info{};
  // GetVersionExW reads this size to tell which structure it was given, and fails if it is not
  // set.
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return std::nullopt;
  return info;
}

// The minor version counts only when the majors are equal: for a wanted 5.1, system 6.0 passes on
// its major although 0 is below 1. An unknown version meets no requirement.
bool IsNtAtLeast(const std::optional<OSVERSIONINFOW>& system, NtVersion wanted) {
  if (!system || system->dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  if (system->dwMajorVersion != wanted.Major) return system->dwMajorVersion > wanted.Major;
  return system->dwMinorVersion >= wanted.Minor;
}

std::u16string SystemDirectoryPath(const std::u16string& name) {
  WCHAR directory[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  // For a buffer that is too small the call returns the size it needs, not a copied length, so
  // such a value must not be used to read the buffer.
  if (length == 0 || length >= MAX_PATH) return {};
  return winapi::FromWBuf(directory, length) + u"\\" + name;
}

}  // namespace

HMODULE LoadSystemLibrary(const std::u16string& name) {
  // The error mode belongs to the whole process, so the previous one is put back after both load
  // attempts.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HMODULE library = LoadLibraryExW(winapi::WStr(name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Systems that predate the search flags refuse them; the full path into the system directory is
  // the same safe choice there.
  if (!library && GetLastError() == ERROR_INVALID_PARAMETER) {
    const std::u16string path = SystemDirectoryPath(name);
    if (!path.empty()) library = LoadLibraryExW(winapi::WStr(path), nullptr, 0);
  }
  SetErrorMode(previousMode);
  return library;
}

bool LookUpAll(HMODULE library, std::span<const SlotBinding> slots) {
  const std::optional<OSVERSIONINFOW> system = SystemVersion();
  bool allFound = true;
  for (const SlotBinding& slot : slots) {
    if (slot.Requires && !IsNtAtLeast(system, *slot.Requires)) {
      // Clears a pointer left by an earlier lookup.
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
