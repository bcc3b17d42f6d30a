// winapi/kernel32/FileObject.cpp - the generic part of a device file: requests, access and closing.
#include "winapi/kernel32/FileObject.h"

#include <algorithm>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/FileApi.h"
#include "winapi/kernel32/ThreadContext.h"

namespace winapi {

// Passes requests to the provider's StartRead or StartWrite and ends the pending ones at close.
// Start and OnLastHandleClosed share startMutex_ and closed_, so a request is either refused or
// started before the close collects what is pending. The access and overlapped checks just test
// bits kept from the open parameters.
DWORD FileObject::DeviceIoControl(DWORD, std::span<const BYTE>, std::span<BYTE>,
                                  DWORD& bytesReturned) {
  bytesReturned = 0;
  return ERROR_INVALID_FUNCTION;
}

void FileObject::RequestCancelled(const std::shared_ptr<IoRequest>&) {}

void FileObject::Closed() {}

bool FileObject::CanRead() const {
  return (parameters_.desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
}

bool FileObject::CanWrite() const {
  return (parameters_.desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0;
}

bool FileObject::IsOverlapped() const {
  return (parameters_.flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
}

DWORD FileObject::Start(const std::shared_ptr<IoRequest>& request) {
  std::lock_guard start(startMutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  // Must precede the provider call, which may complete the request before it returns.
  request->MarkStarted();
  DWORD error = request->Kind() == IoKind::Read ? StartRead(request) : StartWrite(request);
  // Both codes mean accepted, so callers of Start see one success value whether or not the request
  // has finished.
  if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING) return ERROR_SUCCESS;
  request->Discard();
  return error;
}

void FileObject::OnLastHandleClosed() {
  {
    // Held for this block only, so RequestCancelled and Closed run without startMutex_.
    std::lock_guard start(startMutex_);
    closed_ = true;
  }
  // No request starts from here on: those pending now are all there will be.
  for (const auto& request : ThreadContext::PendingOn(*this))
    if (request->Abort(ERROR_OPERATION_ABORTED)) RequestCancelled(request);
  Closed();
}

}  // namespace winapi
