// winapi/kernel32/LocalMemory.cpp - fixed local blocks on the C heap.
#include "winapi/kernel32/LocalMemory.h"

#include <algorithm>
#include <cstdlib>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  if (uFlags & ~static_cast<UINT>(LMEM_ZEROINIT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A block of 0 bytes is still a distinct block, as on the system.
  size_t size = std::max<SIZE_T>(uBytes, 1);
  void* block = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}
