// winapi/version/Version.h - the version services of our Win32 subset: a file's version resource.
//
// Our subset has no module files, so exactly one file has version information: the system's HID class
// library, named "HID.dll" (found in the system directory, as the loader finds it) or by its path in
// the system directory ("C:\windows\system32\HID.dll"), in any case. Every other name is a file that
// does not exist. The resource is the binary VS_VERSIONINFO tree the system keeps in a module, and
// VerQueryValueW walks that tree, so a buffer filled by GetFileVersionInfoW reads as the system's does.
// Tests can replace the library's resource (winapi/version/VersionSwitches.h).
#pragma once

#include "winapi/base/WinTypes.h"

// The fixed part of a version resource; dwSignature holds VS_FFI_SIGNATURE.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_DLL 0x00000002L
#define VFT2_UNKNOWN 0x00000000L

// The size in bytes of the file's version information, 0 when it has none: GetLastError then gives
// ERROR_FILE_NOT_FOUND for a file that does not exist and ERROR_RESOURCE_TYPE_NOT_FOUND for one
// without a version resource. *lpdwHandle, when given, is set to 0.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);

// Copies the file's version information into lpData, at most dwLen bytes; a shorter buffer receives
// the start of it, and its root block then claims no more than the bytes copied, so that
// VerQueryValueW stays inside the buffer. dwHandle is ignored. FALSE with the errors of
// GetFileVersionInfoSizeW, or ERROR_INVALID_PARAMETER for a null buffer or dwLen 0.
BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);

// Finds a value in a buffer filled by GetFileVersionInfoW and points *lplpBuffer into that buffer.
// Sub-blocks are key paths separated by backslashes, compared without regard to case:
//   "\"                                  the VS_FIXEDFILEINFO; *puLen is its size in bytes
//   "\VarFileInfo\Translation"           the language and code-page WORD pairs; *puLen in bytes
//   "\StringFileInfo\040904B0\FileVersion"  a zero-terminated UTF-16 string; *puLen in characters,
//                                        with the terminator
// FALSE when a key on the path is missing or an argument is null.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
