// winapi/version/FileVersionInfo.cpp - GetFileVersionInfoSizeW and GetFileVersionInfoW, and the
// switch that chooses the HID library's resource.
//
// The resource is laid out once, when it is chosen, so every call copies the same bytes. A mutex
// guards the choice and the record of requests: tests switch and look on one thread while the code
// under test may read on another.
#include "winapi/version/Version.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/SystemDirectory.h"
#include "winapi/version/VersionBlocks.h"
#include "winapi/version/VersionSwitches.h"

namespace {

constexpr std::u16string_view HidLibraryName = u"HID.dll";

struct ResourceState {
  std::mutex Lock;
  std::optional<std::vector<BYTE>> Bytes = winapi::LayOutVersionResource(winapi::DefaultHidVersionResource());
  std::vector<std::u16string> Requests;
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// "HID.dll" alone is found in the system directory, as the loader finds it; with a directory it must
// be the system directory's. Our subset has no other files.
bool NamesHidLibrary(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) return EqualsIgnoringCase(name, HidLibraryName);
  std::u16string directory(name.substr(0, slash));
  std::replace(directory.begin(), directory.end(), u'/', u'\\');
  return EqualsIgnoringCase(directory, winapi::SystemDirectory) &&
         EqualsIgnoringCase(name.substr(slash + 1), HidLibraryName);
}

// The file's resource, or none with the last error set.
std::optional<std::vector<BYTE>> ResourceOf(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  ResourceState& state = State();
  std::lock_guard lock(state.Lock);
  state.Requests.emplace_back(fileName);
  if (!NamesHidLibrary(fileName)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  if (!state.Bytes) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return state.Bytes;
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  const std::optional<std::vector<BYTE>> resource = ResourceOf(lptstrFilename);
  if (!resource) return 0;
  return static_cast<DWORD>(resource->size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  if (!lpData || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<std::vector<BYTE>> resource = ResourceOf(lptstrFilename);
  if (!resource) return FALSE;
  const size_t copied = std::min<size_t>(dwLen, resource->size());
  std::memcpy(lpData, resource->data(), copied);
  // A cut-off copy claims only what it holds, so a walk through it stays inside the buffer.
  if (copied < resource->size() && copied >= sizeof(WORD)) {
    const auto length = static_cast<WORD>(copied);
    std::memcpy(lpData, &length, sizeof length);
  }
  return TRUE;
}

namespace winapi {

void SetHidVersionResource(const std::optional<VersionResource>& resource) {
  std::optional<std::vector<BYTE>> bytes;
  if (resource) bytes = LayOutVersionResource(*resource);
  ResourceState& state = State();
  std::lock_guard lock(state.Lock);
  state.Bytes = std::move(bytes);
}

std::vector<std::u16string> VersionInfoRequests() {
  std::lock_guard lock(State().Lock);
  return State().Requests;
}

void ResetHidVersionResource() {
  SetHidVersionResource(DefaultHidVersionResource());
  std::lock_guard lock(State().Lock);
  State().Requests.clear();
}

}  // namespace winapi
