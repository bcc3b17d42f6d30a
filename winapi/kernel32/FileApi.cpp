// winapi/kernel32/FileApi.cpp - CreateFileW, ReadFile, WriteFile and DeviceIoControl over FileObject.
#include "winapi/kernel32/FileApi.h"

#include <atomic>

#include "winapi/WideString.h"
#include "winapi/base/WinError.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/kernel32/FileObject.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/NtStatus.h"
#include "winapi/kernel32/ThreadApi.h"
#include "winapi/kernel32/ThreadContext.h"

using winapi::FileObject;
using winapi::IoRequest;

namespace {

// Carries the Win32 file calls over to FileObject. CreateFileW has the registered providers open a
// path and turns the resulting file into a handle; the other calls look that handle up again,
// check access or buffers, and pass the work on. Reads and writes become an IoRequest that
// RunRequest starts and either leaves running or waits for, while DeviceIoControl calls the file
// directly and returns with its result. Errors reach the caller through the thread's last error.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Runs a ReadFile/WriteFile request: an overlapped one is left running, any other is waited for.
BOOL RunRequest(FileObject& file, const std::shared_ptr<IoRequest>& request, LPDWORD count,
                bool leaveRunning) {
  DWORD error = file.Start(request);
  if (error != ERROR_SUCCESS) return Fail(error);
  // A request that Start has already finished is reported like a synchronous one, with its count
  // and error, even on an overlapped handle. ERROR_IO_PENDING therefore means the result comes
  // later through the OVERLAPPED.
  if (leaveRunning && request->IsPending()) return Fail(ERROR_IO_PENDING);
  winapi::ThreadContext::Current()->WaitUntil([&] { return !request->IsPending(); }, INFINITE);
  // The count is stored before the error is examined, so a failed request also reports what it
  // transferred.
  if (count) *count = request->BytesTransferred();
  error = request->Error();
  if (error != ERROR_SUCCESS) return Fail(error);
  return TRUE;
}

// Both are needed: an OVERLAPPED passed with a handle opened without overlapped mode still makes
// the call wait.
bool IsOverlappedCall(const FileObject& file, LPOVERLAPPED overlapped) {
  return overlapped && file.IsOverlapped();
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  winapi::OpenParameters parameters{winapi::FromWStr(lpFileName), dwDesiredAccess, dwShareMode,
                                    dwCreationDisposition, dwFlagsAndAttributes};
  auto result = winapi::OpenDevicePath(parameters);
  // No file covers an unclaimed path and a provider's refusal alike. The fallback code keeps a
  // failed open from reporting ERROR_SUCCESS.
  if (!result.File()) {
    SetLastError(result.Error() != ERROR_SUCCESS ? result.Error() : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The parameters are moved only now, after the providers have read them, and are recorded before
  // the handle exists, because later calls check access and overlapped mode on the file.
  result.File()->SetParameters(std::move(parameters));
  HANDLE handle = winapi::InsertHandle(result.File());
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  // Cleared first, so that every early failure, and a request left pending, shows 0.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = winapi::LookupHandle<FileObject>(hFile);
  if (!file) return FALSE;
  if (!file->CanRead()) return Fail(ERROR_ACCESS_DENIED);
  // Null is allowed with a length of 0, which gives an empty span.
  if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_NOACCESS);
  std::span<BYTE> buffer(static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead);
  auto request = IoRequest::MakeRead(file, buffer, lpOverlapped, nullptr);
  return RunRequest(*file, request, lpNumberOfBytesRead, IsOverlappedCall(*file, lpOverlapped));
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = winapi::LookupHandle<FileObject>(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_NOACCESS);
  std::span<const BYTE> data(static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite);
  auto request = IoRequest::MakeWrite(file, data, lpOverlapped, nullptr);
  return RunRequest(*file, request, lpNumberOfBytesWritten, IsOverlappedCall(*file, lpOverlapped));
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
  if (lpBytesReturned) *lpBytesReturned = 0;
  auto file = winapi::LookupHandle<FileObject>(hDevice);
  if (!file) return FALSE;
  // Each buffer may be null on its own, provided its size is 0. Unlike ReadFile and WriteFile, no
  // access right is checked here.
  if ((!lpInBuffer && nInBufferSize) || (!lpOutBuffer && nOutBufferSize)) return Fail(ERROR_NOACCESS);
  std::span<const BYTE> in(static_cast<const BYTE*>(lpInBuffer), nInBufferSize);
  std::span<BYTE> out(static_cast<BYTE*>(lpOutBuffer), nOutBufferSize);
  DWORD returned = 0;
  DWORD error = file->DeviceIoControl(dwIoControlCode, in, out, returned);
  if (lpBytesReturned) *lpBytesReturned = returned;
  if (lpOverlapped) {
    // InternalHigh goes first: a thread polling Internal for the final status must find the count
    // already in place when it sees it.
    std::atomic_ref<ULONG_PTR>(lpOverlapped->InternalHigh).store(returned);
    std::atomic_ref<ULONG_PTR>(lpOverlapped->Internal).store(winapi::StatusFromError(error));
  }
  if (error != ERROR_SUCCESS) return Fail(error);
  return TRUE;
}
