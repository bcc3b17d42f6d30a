// winapi/loader/LoaderSwitches.h - what tests can change and observe in the loader.
//
// Code that binds a system module at run time has to cope with the module or one of its exports
// missing, and with older systems. These switches let a test make that happen on our built-in modules
// and watch what the code under test did: how often it loaded and freed a module, which names it
// looked up, and how it asked for the load. Modules are named as LoadLibraryW accepts them ("HID.dll");
// naming a module that is not built in throws std::invalid_argument. Not part of the Win32 API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/base/WinTypes.h"
#include "winapi/loader/OsVersion.h"

namespace winapi {

// The version GetVersionExW reports. The default is Windows 10.
struct OsVersion {
  DWORD Major = 10;
  DWORD Minor = 0;
  DWORD Build = 19045;
  DWORD PlatformId = VER_PLATFORM_WIN32_NT;
};

// A missing module cannot be loaded (ERROR_MOD_NOT_FOUND); a copy already loaded stays loaded.
void SetModuleMissing(std::u16string_view module, bool missing = true);

// GetProcAddress answers ERROR_PROC_NOT_FOUND for a missing export, as if the table did not list it.
void SetExportMissing(std::u16string_view module, std::string_view exportName, bool missing = true);

void SetOsVersion(const OsVersion& version);

// LoadLibraryExW refuses the LOAD_LIBRARY_SEARCH_* flags with ERROR_INVALID_PARAMETER, as systems do
// that predate them.
void SetSearchFlagsUnsupported(bool unsupported = true);

struct ModuleStats {
  int32_t LoadCount = 0;              // the current load count; kernel32.dll is always at least 1
  uint32_t RealLoads = 0;             // loads that found the module unloaded
  uint32_t RealFrees = 0;             // frees that unloaded it
  std::vector<std::string> LookedUp;  // every name passed to GetProcAddress, in order
};
ModuleStats GetModuleStats(std::u16string_view module);

// How the last LoadLibraryW/LoadLibraryExW call asked for a module, whether it succeeded or not.
struct LoadRequest {
  std::u16string Name;
  DWORD Flags = 0;
  UINT ErrorMode = 0;  // the error mode in force during the call
};
std::optional<LoadRequest> LastLoadRequest();

// Back to the start: only kernel32.dll loaded, nothing missing, statistics cleared, Windows 10,
// error mode 0, no load request recorded, the search flags supported, and HID.dll's own version
// resource (winapi/version/VersionSwitches.h).
void ResetLoader();

}  // namespace winapi
