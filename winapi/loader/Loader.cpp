// winapi/loader/Loader.cpp - the module loader of our Win32 subset: built-in modules, load counts and
// export lookup, plus the switches tests use to make modules or exports go missing.
//
// One mutex guards the loader's state: modules are loaded on the main thread, but any thread may look
// up an export (a read thread finds CancelIo in kernel32.dll when it cancels its own read).
#include "winapi/loader/Loader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/loader/BuiltInModules.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/kernel32/SystemDirectory.h"
#include "winapi/version/VersionSwitches.h"

namespace {

using winapi::Export;

struct Module {
  std::u16string_view Name;  // with its ".dll"
  std::span<const Export> (*Exports)();
  bool Pinned;  // loaded with the process and never unloaded
  int32_t LoadCount = 0;
  uint32_t RealLoads = 0;
  uint32_t RealFrees = 0;
  bool Missing = false;
  std::set<std::string, std::less<>> MissingExports;
  std::vector<std::string> LookedUp;

  bool IsLoaded() const { return LoadCount > 0; }
};

struct LoaderState {
  std::mutex Lock;
  std::array<Module, 3> Modules{{
      {u"kernel32.dll", &winapi::Kernel32Exports, true, 1},
      {u"HID.dll", &winapi::HidExports, false},
      {u"SetupApi.dll", &winapi::SetupApiExports, false},
  }};
  std::optional<winapi::LoadRequest> LastRequest;
  bool SearchFlagsUnsupported = false;
};

LoaderState& State() {
  static LoaderState state;
  return state;
}

std::atomic<UINT> errorMode{0};

// The process module has no exports; its handle only has to differ from every module's.
char processImage;

HMODULE HandleOf(Module& module) { return reinterpret_cast<HMODULE>(&module); }
HMODULE ProcessHandle() { return reinterpret_cast<HMODULE>(&processImage); }

Module* ModuleOf(HMODULE handle) {
  for (Module& module : State().Modules)
    if (HandleOf(module) == handle) return &module;
  return nullptr;
}

char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// "hid" and "hid.dll" both name HID.dll, as the system adds ".dll" to a name without an extension.
bool NamesModule(std::u16string_view baseName, const Module& module) {
  if (EqualsIgnoringCase(baseName, module.Name)) return true;
  const std::u16string_view stem = module.Name.substr(0, module.Name.size() - 4);
  return EqualsIgnoringCase(baseName, stem);
}

struct ParsedName {
  std::u16string_view BaseName;
  bool IsPath = false;        // has a directory part
  bool InSystemDir = false;   // and that directory is the system directory
};

ParsedName Parse(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) return {name};
  std::u16string directory(name.substr(0, slash));
  std::replace(directory.begin(), directory.end(), u'/', u'\\');
  return {name.substr(slash + 1), true, EqualsIgnoringCase(directory, winapi::SystemDirectory)};
}

Module* Find(std::u16string_view name) {
  const ParsedName parsed = Parse(name);
  if (parsed.IsPath && !parsed.InSystemDir) return nullptr;  // no other directory holds a module
  for (Module& module : State().Modules)
    if (NamesModule(parsed.BaseName, module)) return &module;
  return nullptr;
}

Module& FindForSwitch(std::u16string_view name) {
  Module* module = Find(name);
  if (!module) throw std::invalid_argument("not a built-in module");
  return *module;
}

constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS |
                               LOAD_LIBRARY_SEARCH_SYSTEM32_NO_FORWARDER;
constexpr DWORD kKnownFlags = kSearchFlags | DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                              LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_IGNORE_CODE_AUTHZ_LEVEL |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                              LOAD_LIBRARY_REQUIRE_SIGNED_TARGET | LOAD_LIBRARY_SAFE_CURRENT_DIRS;

bool AreValidFlags(DWORD flags) {
  if (flags & ~kKnownFlags) return false;
  // The altered search path is the older way of choosing directories; the two cannot be combined.
  return !((flags & LOAD_WITH_ALTERED_SEARCH_PATH) && (flags & kSearchFlags));
}

// Whether a search for a plain name under these flags includes the system directory.
bool SearchesSystemDirectory(DWORD flags) {
  if (!(flags & kSearchFlags)) return true;  // the standard search order includes it
  return (flags & (LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS |
                   LOAD_LIBRARY_SEARCH_SYSTEM32_NO_FORWARDER)) != 0;
}

HMODULE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName || hFile || !AreValidFlags(dwFlags)) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string_view name(lpLibFileName);

  LoaderState& state = State();
  std::lock_guard lock(state.Lock);
  state.LastRequest = winapi::LoadRequest{std::u16string(name), dwFlags, errorMode.load()};
  if (state.SearchFlagsUnsupported && (dwFlags & kSearchFlags)) return Fail(ERROR_INVALID_PARAMETER);
  Module* module = Find(name);
  if (!module) return Fail(ERROR_MOD_NOT_FOUND);
  if (!module->IsLoaded()) {
    const bool searched = Parse(name).IsPath || SearchesSystemDirectory(dwFlags);
    if (!searched || module->Missing) return Fail(ERROR_MOD_NOT_FOUND);
    ++module->RealLoads;
  }
  ++module->LoadCount;
  return HandleOf(*module);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  LoaderState& state = State();
  std::lock_guard lock(state.Lock);
  if (hModule == ProcessHandle()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  Module* module = ModuleOf(hModule);
  if (!module || !module->IsLoaded()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A "name" below 0x10000 is an ordinal; our modules export by name only.
  if (reinterpret_cast<uintptr_t>(lpProcName) <= 0xFFFF) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  const std::string_view name(lpProcName);
  module->LookedUp.emplace_back(name);
  const std::span<const Export> exports = module->Exports();
  const auto found = std::lower_bound(exports.begin(), exports.end(), name,
                                      [](const Export& e, std::string_view n) { return e.Name < n; });
  if (found == exports.end() || found->Name != name || module->MissingExports.contains(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return found->EntryPoint();
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  LoaderState& state = State();
  std::lock_guard lock(state.Lock);
  if (hLibModule == ProcessHandle()) return TRUE;
  Module* module = ModuleOf(hLibModule);
  if (!module || !module->IsLoaded()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (module->Pinned && module->LoadCount == 1) return TRUE;
  if (--module->LoadCount == 0) ++module->RealFrees;
  return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return ProcessHandle();
  LoaderState& state = State();
  std::lock_guard lock(state.Lock);
  Module* module = Find(std::u16string_view(lpModuleName));
  if (!module || !module->IsLoaded()) return Fail(ERROR_MOD_NOT_FOUND);
  return HandleOf(*module);
}

UINT WINAPI SetErrorMode(UINT uMode) { return errorMode.exchange(uMode); }

UINT WINAPI GetErrorMode() { return errorMode.load(); }

namespace winapi {

void SetModuleMissing(std::u16string_view module, bool missing) {
  std::lock_guard lock(State().Lock);
  FindForSwitch(module).Missing = missing;
}

void SetExportMissing(std::u16string_view module, std::string_view exportName, bool missing) {
  std::lock_guard lock(State().Lock);
  auto& names = FindForSwitch(module).MissingExports;
  if (missing)
    names.emplace(exportName);
  else if (const auto it = names.find(exportName); it != names.end())
    names.erase(it);
}

ModuleStats GetModuleStats(std::u16string_view module) {
  std::lock_guard lock(State().Lock);
  const Module& m = FindForSwitch(module);
  return {m.LoadCount, m.RealLoads, m.RealFrees, m.LookedUp};
}

void SetSearchFlagsUnsupported(bool unsupported) {
  std::lock_guard lock(State().Lock);
  State().SearchFlagsUnsupported = unsupported;
}

std::optional<LoadRequest> LastLoadRequest() {
  std::lock_guard lock(State().Lock);
  return State().LastRequest;
}

void ResetLoader() {
  LoaderState& state = State();
  {
    std::lock_guard lock(state.Lock);
    for (Module& module : state.Modules) {
      module.LoadCount = module.Pinned ? 1 : 0;
      module.RealLoads = 0;
      module.RealFrees = 0;
      module.Missing = false;
      module.MissingExports.clear();
      module.LookedUp.clear();
    }
    state.LastRequest.reset();
    state.SearchFlagsUnsupported = false;
  }
  errorMode.store(0);
  SetOsVersion(OsVersion{});
  ResetHidVersionResource();
}

}  // namespace winapi
