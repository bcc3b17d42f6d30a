// winapi/kernel32/OverlappedIo.cpp - ReadFileEx, WriteFileEx, GetOverlappedResult and CancelIo.
#include <atomic>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/FileApi.h"
#include "winapi/kernel32/FileObject.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/NtStatus.h"
#include "winapi/kernel32/ThreadApi.h"
#include "winapi/kernel32/ThreadContext.h"

using winapi::FileObject;
using winapi::IoRequest;

namespace {

// How often a thread waiting for another thread's request looks again: that request's completion
// wakes only its own thread.
constexpr DWORD kForeignRequestRecheckMs = 10;

// SetLastError also picks up a cause noted for this same code, so the code from a failed start is
// passed on unchanged.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The checks ReadFileEx and WriteFileEx share; null with the last error set when the call is refused.
std::shared_ptr<FileObject> OverlappedFile(HANDLE handle, LPOVERLAPPED overlapped,
                                           LPOVERLAPPED_COMPLETION_ROUTINE routine) {
  auto file = winapi::LookupHandle<FileObject>(handle);
  if (!file) return nullptr;
  // A completion routine and an OVERLAPPED record are both required, and the file must have been
  // opened for overlapped use.
  if (!file->IsOverlapped() || !overlapped || !routine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return file;
}

BOOL StartOverlapped(FileObject& file, const std::shared_ptr<IoRequest>& request) {
  DWORD error = file.Start(request);
  if (error != ERROR_SUCCESS) return Fail(error);
  // Success resets the last error too, which also clears any cause left by an earlier failure.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The const_cast is there because atomic_ref needs a non-const object; the record is only read.
// The acquire load makes the count stored before the status visible to the caller.
DWORD StatusOf(const OVERLAPPED& overlapped) {
  auto& internal = const_cast<ULONG_PTR&>(overlapped.Internal);
  return static_cast<DWORD>(std::atomic_ref<ULONG_PTR>(internal).load(std::memory_order_acquire));
}

}  // namespace

BOOL WINAPI ReadFileEx(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                       LPOVERLAPPED lpOverlapped, LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  auto file = OverlappedFile(hFile, lpOverlapped, lpCompletionRoutine);
  if (!file) return FALSE;
  if (!file->CanRead()) return Fail(ERROR_ACCESS_DENIED);
  // A null buffer is refused only when bytes are asked for; a transfer of 0 bytes may pass null.
  if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_NOACCESS);
  // The span refers to the caller's own memory, which must stay valid until the read has ended.
  std::span<BYTE> buffer(static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead);
  return StartOverlapped(*file, IoRequest::MakeRead(file, buffer, lpOverlapped, lpCompletionRoutine));
}

BOOL WINAPI WriteFileEx(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                        LPOVERLAPPED lpOverlapped, LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  auto file = OverlappedFile(hFile, lpOverlapped, lpCompletionRoutine);
  if (!file) return FALSE;
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_NOACCESS);
  std::span<const BYTE> data(static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite);
  // MakeWrite copies the data before the start, so the caller's buffer is not needed after this
  // call returns.
  return StartOverlapped(*file, IoRequest::MakeWrite(file, data, lpOverlapped, lpCompletionRoutine));
}

BOOL WINAPI GetOverlappedResult(HANDLE, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                                BOOL bWait) {
  // Like the system, this reads the record only: the handle may be closed by now.
  if (!lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
  if (StatusOf(*lpOverlapped) == winapi::kStatusPending) {
    if (!bWait) return Fail(ERROR_IO_INCOMPLETE);
    // The request may belong to another thread, whose completion does not wake this one, so the
    // condition is also checked again at the recheck interval.
    winapi::ThreadContext::Current()->WaitUntil(
        [&] { return StatusOf(*lpOverlapped) != winapi::kStatusPending; }, kForeignRequestRecheckMs);
  }
  // Loaded afresh, as the status may have changed since the first test. This acquire load must
  // precede the relaxed read of the count below.
  DWORD status = StatusOf(*lpOverlapped);
  // The count is handed over before the status is judged, so a failed request reports its count as
  // well: ERROR_MORE_DATA returns FALSE together with the bytes copied.
  if (lpNumberOfBytesTransferred)
    *lpNumberOfBytesTransferred = static_cast<DWORD>(
        std::atomic_ref<ULONG_PTR>(lpOverlapped->InternalHigh).load(std::memory_order_relaxed));
  // Warning and error statuses have the top bit set.
  if (status & 0x80000000) return Fail(winapi::ErrorFromStatus(status));
  return TRUE;
}

// Aborts only the requests the calling thread issued on this file; those of other threads go on.
BOOL WINAPI CancelIo(HANDLE hFile) {
  auto file = winapi::LookupHandle<FileObject>(hFile);
  if (!file) return FALSE;
  auto thread = winapi::ThreadContext::Current();
  for (const auto& request : thread->RequestsOn(*file))
    if (request->Abort(ERROR_OPERATION_ABORTED)) file->RequestCancelled(request);
  // Having nothing to cancel still counts as success, and so does losing the race to a completion:
  // Abort then returns false and the file is not told.
  return TRUE;
}
