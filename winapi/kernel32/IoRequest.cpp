// winapi/kernel32/IoRequest.cpp - completing, aborting and reporting one device read or write.
#include "winapi/kernel32/IoRequest.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/FileObject.h"
#include "winapi/kernel32/NtStatus.h"
#include "winapi/kernel32/ThreadContext.h"

namespace winapi {
namespace {

// The OVERLAPPED fields are read by GetOverlappedResult on the issuing thread while a provider's
// thread completes the request, so they are accessed atomically: count first, status last.
void PublishOutcome(LPOVERLAPPED overlapped, DWORD status, DWORD bytes) {
  if (!overlapped) return;
  std::atomic_ref<ULONG_PTR>(overlapped->InternalHigh).store(bytes, std::memory_order_relaxed);
  std::atomic_ref<ULONG_PTR>(overlapped->Internal).store(status, std::memory_order_release);
}

}  // namespace

std::shared_ptr<IoRequest> IoRequest::MakeRead(std::shared_ptr<FileObject> file,
                                               std::span<BYTE> buffer, LPOVERLAPPED overlapped,
                                               LPOVERLAPPED_COMPLETION_ROUTINE routine) {
  RequestAllocator<IoRequest> allocator(file->RequestBlocks());
  return std::allocate_shared<IoRequest>(allocator, IoKind::Read, std::move(file), buffer,
                                         std::span<const BYTE>(), overlapped, routine);
}

std::shared_ptr<IoRequest> IoRequest::MakeWrite(std::shared_ptr<FileObject> file,
                                                std::span<const BYTE> data, LPOVERLAPPED overlapped,
                                                LPOVERLAPPED_COMPLETION_ROUTINE routine) {
  RequestAllocator<IoRequest> allocator(file->RequestBlocks());
  return std::allocate_shared<IoRequest>(allocator, IoKind::Write, std::move(file), std::span<BYTE>(),
                                         data, overlapped, routine);
}

IoRequest::IoRequest(IoKind kind, std::shared_ptr<FileObject> file, std::span<BYTE> readBuffer,
                     std::span<const BYTE> writeData, LPOVERLAPPED overlapped,
                     LPOVERLAPPED_COMPLETION_ROUTINE routine)
    : kind_(kind),
      file_(file),
      owner_(ThreadContext::Current()),
      readBuffer_(readBuffer),
      writeData_(writeData.begin(), writeData.end()),
      overlapped_(overlapped),
      routine_(routine) {}

DWORD IoRequest::Length() const {
  return static_cast<DWORD>(kind_ == IoKind::Read ? readBuffer_.size() : writeData_.size());
}

bool IoRequest::CompleteRead(DWORD error, std::span<const BYTE> data) {
  return Finish(error, data, {}, 0);
}

bool IoRequest::CompleteRead(DWORD error, std::span<const BYTE> first, std::span<const BYTE> second) {
  return Finish(error, first, second, 0);
}

bool IoRequest::CompleteWrite(DWORD error, DWORD bytesWritten) {
  return Finish(error, {}, {}, std::min(bytesWritten, Length()));
}

bool IoRequest::Abort(DWORD error) { return Finish(error, {}, {}, 0); }

bool IoRequest::Finish(DWORD error, std::span<const BYTE> first, std::span<const BYTE> second,
                       DWORD bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return false;
    if (kind_ == IoKind::Read) {
      const size_t head = std::min(first.size(), readBuffer_.size());
      const size_t tail = std::min(second.size(), readBuffer_.size() - head);
      if (head) std::memcpy(readBuffer_.data(), first.data(), head);
      if (tail) std::memcpy(readBuffer_.data() + head, second.data(), tail);
      bytes = static_cast<DWORD>(head + tail);
    }
    pending_ = false;
    error_ = error;
    bytes_ = bytes;
    PublishOutcome(overlapped_, StatusFromError(error), bytes);
  }
  AnnounceEnd();
  return true;
}

void IoRequest::AnnounceEnd() {
  auto self = shared_from_this();
  if (auto file = file_.lock()) file->ForgetRequest(*this);
  owner_->RequestEnded(self);
}

bool IoRequest::IsPending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

DWORD IoRequest::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

DWORD IoRequest::BytesTransferred() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void IoRequest::MarkStarted() {
  PublishOutcome(overlapped_, kStatusPending, 0);
  owner_->TrackRequest(shared_from_this());
}

void IoRequest::Discard() {
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
    pending_ = false;
  }
  if (auto file = file_.lock()) file->ForgetRequest(*this);
  // No completion routine: the caller learns of the failure from its own call's result.
  owner_->RequestDropped(shared_from_this());
}

void IoRequest::RunCompletionRoutine() {
  DWORD error = 0;
  DWORD bytes = 0;
  {
    std::lock_guard lock(mutex_);
    error = error_;
    bytes = bytes_;
  }
  if (routine_) routine_(error, bytes, overlapped_);
}

}  // namespace winapi
