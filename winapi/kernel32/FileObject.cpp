// winapi/kernel32/FileObject.cpp - the generic part of a device file: requests, access and closing.
#include "winapi/kernel32/FileObject.h"

#include <algorithm>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/FileApi.h"

namespace winapi {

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
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(request);
  }
  request->MarkStarted();
  DWORD error = request->Kind() == IoKind::Read ? StartRead(request) : StartWrite(request);
  if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING) return ERROR_SUCCESS;
  request->Discard();
  return error;
}

void FileObject::ForgetRequest(const IoRequest& request) {
  std::lock_guard lock(pendingMutex_);
  std::erase_if(pending_, [&](const auto& r) { return r.get() == &request; });
}

bool FileObject::HasPendingRead() const {
  std::lock_guard lock(pendingMutex_);
  return std::any_of(pending_.begin(), pending_.end(),
                     [](const auto& r) { return r->Kind() == IoKind::Read; });
}

bool FileObject::CompleteNextRead(DWORD error, std::span<const BYTE> data) {
  for (;;) {
    std::shared_ptr<IoRequest> oldest;
    {
      std::lock_guard lock(pendingMutex_);
      auto it = std::find_if(pending_.begin(), pending_.end(),
                             [](const auto& r) { return r->Kind() == IoKind::Read; });
      if (it == pending_.end()) return false;
      oldest = *it;
    }
    if (oldest->CompleteRead(error, data)) return true;
    // Something else ended it in the meantime (a cancellation): it is on its way out; try the next.
    ForgetRequest(*oldest);
  }
}

void FileObject::OnLastHandleClosed() {
  {
    std::lock_guard start(startMutex_);
    closed_ = true;
  }
  std::vector<std::shared_ptr<IoRequest>> pending;
  {
    std::lock_guard lock(pendingMutex_);
    pending = pending_;
  }
  for (const auto& request : pending)
    if (request->Abort(ERROR_OPERATION_ABORTED)) RequestCancelled(request);
  Closed();
}

}  // namespace winapi
