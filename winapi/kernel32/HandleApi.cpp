// winapi/kernel32/HandleApi.cpp - CloseHandle over the handle table.
#include "winapi/kernel32/HandleApi.h"

#include "winapi/kernel32/HandleTable.h"
#include "winapi/kernel32/ThreadApi.h"

// Removes a handle's table entry; the current thread's pseudo-handle has none, so it is answered
// first.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (hObject == GetCurrentThread()) return TRUE;
  return winapi::CloseHandleEntry(hObject) ? TRUE : FALSE;
}
