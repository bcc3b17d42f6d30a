// hid/HidVersion.cpp - THidDeviceController::HidVersion: the file version of the system's HID class
// library, from its version resource.
//
// The resource is read by the library's full path in the system directory. A bare "HID.dll" would be
// looked for in the application's directory first, where anyone who can write there could put a file
// of that name and have its version reported.
//
// The FileVersion string lives in a string block keyed by language and code page. Current systems
// keep the library's strings in the US-English Unicode block "040904B0"; the code page 1252 block
// "040904E4" is what older systems had, and asking for it alone finds nothing today. So the Unicode
// block is asked first, then every block the resource's own translation table names, then the code
// page 1252 block.
#include "hid/HidControllerClass.h"

#include <cstring>
#include <string>
#include <vector>

#include "rtl/Utf16.h"
#include "winapi/Windows.h"

namespace {

constexpr char16_t UnicodeBlock[] = u"040904B0";
constexpr char16_t CodePage1252Block[] = u"040904E4";

// "<system directory>\HID.dll"; empty when the system directory cannot be had.
std::u16string HidLibraryPath() {
  WCHAR Directory[MAX_PATH] = {};
  const UINT Length = GetSystemDirectoryW(Directory, MAX_PATH);
  if (Length == 0 || Length >= MAX_PATH) return {};
  return winapi::FromWBuf(Directory, Length) + u"\\HID.dll";
}

// The string blocks that the translation table names, as 8 upper-case hex digits each: language,
// then code page.
std::vector<std::u16string> TranslationBlocks(const std::vector<BYTE>& Info) {
  LPVOID Value = nullptr;
  UINT Bytes = 0;
  if (!VerQueryValueW(Info.data(), winapi::WStr(u"\\VarFileInfo\\Translation"), &Value, &Bytes) || !Value)
    return {};
  std::vector<std::u16string> Blocks;
  const auto* Pairs = static_cast<const BYTE*>(Value);
  for (UINT Offset = 0; Offset + 2 * sizeof(WORD) <= Bytes; Offset += 2 * sizeof(WORD)) {
    WORD Language, CodePage;
    std::memcpy(&Language, Pairs + Offset, sizeof Language);
    std::memcpy(&CodePage, Pairs + Offset + sizeof Language, sizeof CodePage);
    Blocks.push_back(IntToHex(Language, 4) + IntToHex(CodePage, 4));
  }
  return Blocks;
}

// The FileVersion text of one string block; empty when the block or the string is missing.
std::u16string FileVersionIn(const std::vector<BYTE>& Info, const std::u16string& Block) {
  const std::u16string SubBlock = u"\\StringFileInfo\\" + Block + u"\\FileVersion";
  LPVOID Value = nullptr;
  UINT Length = 0;
  if (!VerQueryValueW(Info.data(), winapi::WStr(SubBlock), &Value, &Length) || !Value) return {};
  return winapi::FromWBuf(static_cast<const WCHAR*>(Value), Length);
}

}  // namespace

std::u16string THidDeviceController::HidVersion() {
  const std::u16string Path = HidLibraryPath();
  if (Path.empty()) return {};
  DWORD Handle = 0;
  const DWORD Size = GetFileVersionInfoSizeW(winapi::WStr(Path), &Handle);
  if (Size == 0) return {};
  std::vector<BYTE> Info(Size);
  if (!GetFileVersionInfoW(winapi::WStr(Path), Handle, Size, Info.data())) return {};

  std::vector<std::u16string> Blocks{UnicodeBlock};
  for (std::u16string& Block : TranslationBlocks(Info)) Blocks.push_back(std::move(Block));
  Blocks.emplace_back(CodePage1252Block);
  for (const std::u16string& Block : Blocks)
    if (std::u16string Version = FileVersionIn(Info, Block); !Version.empty()) return Version;
  return {};
}
