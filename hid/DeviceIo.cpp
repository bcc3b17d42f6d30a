// hid/DeviceIo.cpp - THidDevice: synchronous and overlapped reads and writes, cancelling, flushing.
//
// The synchronous handle serves ReadFile, WriteFile and FlushQueue; the overlapped read handle serves
// the read thread's ReadFileEx, and the overlapped write handle WriteFileEx. Each operation opens its
// handle on demand and leaves it open; failures come back as false or 0, never as exceptions.
#include "hid/HidControllerClass.h"

#include "platform/Hid.h"

namespace {

using TCancelIo = BOOL(WINAPI*)(HANDLE hFile);

// CancelIo is looked up when it is needed: systems before NT 4 lack it.
TCancelIo FindCancelIo() {
  const HMODULE Kernel = GetModuleHandleW(winapi::WStr(u"kernel32.dll"));
  if (!Kernel) return nullptr;
  const FARPROC Entry = GetProcAddress(Kernel, "CancelIo");
  if (!Entry) return nullptr;
  return reinterpret_cast<TCancelIo>(reinterpret_cast<void (*)()>(Entry));
}

// The bytes an overlapped request moved; 0 while it runs or when it failed.
DWORD OverlappedResult(HANDLE Handle, OVERLAPPED& Ovl) {
  if (Handle == INVALID_HANDLE_VALUE) return 0;
  DWORD Count = 0;
  if (!GetOverlappedResult(Handle, &Ovl, &Count, FALSE)) return 0;
  return Count;
}

}  // namespace

bool THidDevice::ReadFile(void* Report, DWORD ToRead, DWORD& BytesRead) {
  if (!OpenFile()) return false;
  return ::ReadFile(FHidFileHandle.Get(), Report, ToRead, &BytesRead, nullptr) != FALSE;
}

bool THidDevice::WriteFile(const void* Report, DWORD ToWrite, DWORD& BytesWritten) {
  if (!OpenFile()) return false;
  return ::WriteFile(FHidFileHandle.Get(), Report, ToWrite, &BytesWritten, nullptr) != FALSE;
}

// The completion routine gets the record; its hEvent, unused by this kind of I/O, leads back to
// the device.
bool THidDevice::ReadFileEx(void* Report, DWORD ToRead, LPOVERLAPPED_COMPLETION_ROUTINE CallBack) {
  if (!OpenFileEx(omhRead)) return false;
  FOvlRead = OVERLAPPED{};
  FOvlRead.hEvent = this;
  return ::ReadFileEx(FHidOverlappedRead.Get(), Report, ToRead, &FOvlRead, CallBack) != FALSE;
}

bool THidDevice::WriteFileEx(const void* Report, DWORD ToWrite,
                             LPOVERLAPPED_COMPLETION_ROUTINE CallBack) {
  if (!OpenFileEx(omhWrite)) return false;
  FOvlWrite = OVERLAPPED{};
  FOvlWrite.hEvent = this;
  return ::WriteFileEx(FHidOverlappedWrite.Get(), Report, ToWrite, &FOvlWrite, CallBack) != FALSE;
}

DWORD THidDevice::GetOverlappedReadResult() {
  return OverlappedResult(FHidOverlappedRead.Get(), FOvlRead);
}

DWORD THidDevice::GetOverlappedWriteResult() {
  return OverlappedResult(FHidOverlappedWrite.Get(), FOvlWrite);
}

// Cancelling reaches only the I/O that the calling thread started on the handle.
bool THidDevice::CancelIO(THidOpenExMode Mode) {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  switch (Mode) {
    case omhRead:
      Handle = FHidOverlappedRead.Get();
      break;
    case omhWrite:
      Handle = FHidOverlappedWrite.Get();
      break;
  }
  if (Handle == INVALID_HANDLE_VALUE) return false;
  const TCancelIo Cancel = FindCancelIo();
  if (!Cancel) return false;
  return Cancel(Handle) != FALSE;
}

bool THidDevice::FlushQueue() {
  if (!OpenFile()) return false;
  return HidD_FlushQueue(FHidFileHandle.Get()) != FALSE;
}
