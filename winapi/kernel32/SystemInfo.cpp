// winapi/kernel32/SystemInfo.cpp - the system directory, shared with the loader's module paths.
#include "winapi/kernel32/SystemInfo.h"

#include <algorithm>

#include "winapi/kernel32/SystemDirectory.h"

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  const auto& directory = winapi::SystemDirectory;
  UINT length = static_cast<UINT>(directory.size());
  if (!lpBuffer || uSize <= length) return length + 1;
  std::copy(directory.begin(), directory.end(), lpBuffer);
  lpBuffer[length] = 0;
  return length;
}
