// winapi/kernel32/LocalMemory.h - the local heap: LocalAlloc and LocalFree.
//
// FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER hands its caller a block that the caller frees
// with LocalFree. Only fixed blocks exist here: the handle is the block's address.
#pragma once

#include "winapi/base/WinTypes.h"

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// A fixed block of uBytes bytes (zeroed with LMEM_ZEROINIT); its address is its handle. NULL with
// ERROR_NOT_ENOUGH_MEMORY when memory is short, with ERROR_INVALID_PARAMETER for LMEM_MOVEABLE or
// unknown flags (movable blocks are not supported).
HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Frees a block from LocalAlloc; NULL is accepted. Returns NULL.
HLOCAL WINAPI LocalFree(HLOCAL hMem);
