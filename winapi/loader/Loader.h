// winapi/loader/Loader.h - loading modules and finding their exports, on non-Windows hosts.
//
// Our Win32 subset has no DLL files: its modules are built into the program. kernel32.dll is always
// loaded; HID.dll and SetupApi.dll are loaded on request and found only by their own names ("hid",
// "HID.dll", any case) or by their path in the system directory ("C:\windows\system32\hid.dll").
// Each module has one export table (winapi/kernel32/Export.h), the only thing GetProcAddress consults.
// Load counts are kept per module as the system keeps them; the last FreeLibrary unloads.
#pragma once

#include "winapi/base/WinTypes.h"
#include "winapi/loader/OsVersion.h"

// LoadLibraryExW flags. The search flags choose where a plain name is looked for; a built-in module is
// a system module, so a search that leaves out the system directory does not find it unless it is
// loaded already. The other documented flags are accepted and change nothing here.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_REQUIRE_SIGNED_TARGET 0x00000080
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#define LOAD_LIBRARY_SAFE_CURRENT_DIRS 0x00002000
#define LOAD_LIBRARY_SEARCH_SYSTEM32_NO_FORWARDER 0x00004000

// Error modes (SetErrorMode): which failures the system reports itself instead of to the caller.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004
#define SEM_NOOPENFILEERRORBOX 0x8000

// Loads a module or raises its load count. Null with GetLastError ERROR_MOD_NOT_FOUND when no module
// of that name exists, ERROR_INVALID_PARAMETER for a non-null hFile or unknown or conflicting flags.
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);

// The entry point of an export, looked up by its exact (case-sensitive) name. Null with
// ERROR_PROC_NOT_FOUND when the module does not export it (ordinals are not exported), with
// ERROR_MOD_NOT_FOUND when hModule is not a loaded module.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Gives back one load; the module is unloaded when its count reaches 0. kernel32.dll and the process
// module stay loaded. FALSE with ERROR_MOD_NOT_FOUND when hModule is not a loaded module.
BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// The handle of a loaded module without touching its count; null names the process module. Null with
// ERROR_MOD_NOT_FOUND when the module is not loaded.
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);

// The process's error mode; SetErrorMode returns the previous one.
UINT WINAPI SetErrorMode(UINT uMode);
UINT WINAPI GetErrorMode();
