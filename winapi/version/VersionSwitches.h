// winapi/version/VersionSwitches.h - what tests can change in the HID library's version resource.
//
// Code that reads a version resource has to cope with what systems actually ship: string blocks for
// other languages and code pages than it expects, no string blocks, no version resource at all. These
// switches give the HID class library such a resource, described by its contents; the version
// services lay it out as a module's VS_VERSIONINFO. Tests can also see which file names were asked
// for. winapi::ResetLoader() restores the default, as it does the loader's own switches. Not part of
// the Win32 API.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winapi/base/WinTypes.h"
#include "winapi/version/Version.h"

namespace winapi {

// One StringTable: its key names the language and code page as 8 hex digits ("040904B0").
struct VersionStringTable {
  std::u16string Block;
  std::vector<std::pair<std::u16string, std::u16string>> Strings;  // name and value, in order
};

// A version resource by its contents. No string tables: no StringFileInfo block; no translations: no
// VarFileInfo block.
struct VersionResource {
  VS_FIXEDFILEINFO FixedInfo{};
  std::vector<VersionStringTable> StringTables;
  std::vector<std::pair<WORD, WORD>> Translations;  // language and code page, in order
};

// What the library carries on a current system: one "040904B0" table and the translation
// 0x0409, 0x04B0.
VersionResource DefaultHidVersionResource();

// Replaces the library's resource; std::nullopt leaves it without one. Throws std::length_error for
// contents that do not fit the 16-bit block lengths.
void SetHidVersionResource(const std::optional<VersionResource>& resource);

// The file names GetFileVersionInfoSizeW and GetFileVersionInfoW were asked for since the last reset,
// in order, as the caller passed them.
std::vector<std::u16string> VersionInfoRequests();

// Back to DefaultHidVersionResource(), with no requests recorded.
void ResetHidVersionResource();

}  // namespace winapi
