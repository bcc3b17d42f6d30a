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
  // A request made without an OVERLAPPED record has nowhere to publish, and its outcome stays in
  // the request alone.
  if (!overlapped) return;
  std::atomic_ref<ULONG_PTR>(overlapped->InternalHigh).store(bytes, std::memory_order_relaxed);
  // The release store pairs with the acquire load in StatusOf: a thread that sees the final status
  // also sees the count and the bytes already copied into its buffer.
  std::atomic_ref<ULONG_PTR>(overlapped->Internal).store(status, std::memory_order_release);
}

}  // namespace

// The request and its reference count share one block, taken through the file's RequestBlocks().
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

// Must run on the issuing thread, because the current thread becomes the owner. The file is held
// weakly, so a request does not keep it alive and File() can return null.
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

// A count above the request's length is cut: 70 reported for a 64-byte write is recorded as 64.
bool IoRequest::CompleteWrite(DWORD error, DWORD bytesWritten) {
  return Finish(error, {}, {}, std::min(bytesWritten, Length()));
}

bool IoRequest::Abort(DWORD error) { return Finish(error, {}, {}, 0); }

// The `bytes` argument counts for writes only; a read's count is worked out from what is copied.
bool IoRequest::Finish(DWORD error, std::span<const BYTE> first, std::span<const BYTE> second,
                       DWORD bytes) {
  uint8_t pending = kPending;
  // Only one caller can move the state out of kPending. Losers return here, before the buffer, the
  // outcome or the OVERLAPPED record is touched.
  if (!state_.compare_exchange_strong(pending, kEnding, std::memory_order_acquire)) return false;
  if (kind_ == IoKind::Read) {
    // With an 8-byte buffer and pieces of 6 and 5 bytes, head is 6, tail is min(5, 2) = 2 and the
    // count is 8; the other 3 bytes are dropped.
    const size_t head = std::min(first.size(), readBuffer_.size());
    const size_t tail = std::min(second.size(), readBuffer_.size() - head);
    if (head) std::memcpy(readBuffer_.data(), first.data(), head);
    if (tail) std::memcpy(readBuffer_.data() + head, second.data(), tail);
    bytes = static_cast<DWORD>(head + tail);
  }
  error_ = error;
  bytes_ = bytes;
  // The outcome fields must be written before this store, since readers use them without a lock
  // once they see kEnded.
  state_.store(kEnded, std::memory_order_release);
  PublishOutcome(overlapped_, StatusFromError(error), bytes);
  // Comes last because the completion routine gets its arguments from Error() and
  // BytesTransferred(), which give 0 until kEnded is set.
  AnnounceEnd();
  return true;
}

void IoRequest::AnnounceEnd() { owner_->RequestEnded(*this); }

// kEnding still counts as pending, as the outcome may be half written then.
bool IoRequest::IsPending() const { return state_.load(std::memory_order_acquire) != kEnded; }

DWORD IoRequest::Error() const { return IsPending() ? 0 : error_; }

DWORD IoRequest::BytesTransferred() const { return IsPending() ? 0 : bytes_; }

// Has to run before anything can complete the request; a pending status stored later would
// overwrite the published outcome.
void IoRequest::MarkStarted() {
  PublishOutcome(overlapped_, kStatusPending, 0);
  owner_->TrackRequest(shared_from_this());
}

void IoRequest::Discard() {
  uint8_t pending = kPending;
  // Relaxed order is enough, as no outcome is written: error_ and bytes_ keep their initial 0.
  // Later attempts to complete or abort fail their exchange.
  if (!state_.compare_exchange_strong(pending, kEnded, std::memory_order_relaxed)) return;
  // No completion routine: the caller learns of the failure from its own call's result.
  owner_->RequestDropped(shared_from_this());
}

void IoRequest::RunCompletionRoutine() {
  if (routine_) routine_(Error(), BytesTransferred(), overlapped_);
}

}  // namespace winapi
