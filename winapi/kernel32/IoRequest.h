// winapi/kernel32/IoRequest.h - one read or write on a device file, from its start to its completion.
//
// Internal to winapi/. Every ReadFile, WriteFile, ReadFileEx and WriteFileEx makes one request, owned
// by the thread that issued it. A device provider completes it, now or later and from any thread, with
// CompleteRead or CompleteWrite; CancelIo, closing the file and the issuing thread's end abort it with
// ERROR_OPERATION_ABORTED and 0 bytes. Whatever ends it first wins: later attempts return false and
// touch nothing, so a provider never writes into a buffer that its caller has already taken back.
//
// Completing records the status and count in the caller's OVERLAPPED record at once (Internal holds
// the status, InternalHigh the count, as GetOverlappedResult reads them), then queues the completion
// routine, if any, to the issuing thread, where it runs in that thread's next alertable wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "winapi/base/WinTypes.h"

namespace winapi {

class FileObject;
class ThreadContext;

enum class IoKind { Read, Write };

class IoRequest : public std::enable_shared_from_this<IoRequest> {
public:
  // A read into `buffer`. The buffer stays the caller's; only the completion writes into it.
  static std::shared_ptr<IoRequest> MakeRead(std::shared_ptr<FileObject> file, std::span<BYTE> buffer,
                                             LPOVERLAPPED overlapped,
                                             LPOVERLAPPED_COMPLETION_ROUTINE routine);
  // A write of `data`, which is copied: the provider may read it for as long as the request lives.
  static std::shared_ptr<IoRequest> MakeWrite(std::shared_ptr<FileObject> file,
                                              std::span<const BYTE> data, LPOVERLAPPED overlapped,
                                              LPOVERLAPPED_COMPLETION_ROUTINE routine);

  IoRequest(IoKind kind, std::shared_ptr<FileObject> file, std::span<BYTE> readBuffer,
            std::span<const BYTE> writeData, LPOVERLAPPED overlapped,
            LPOVERLAPPED_COMPLETION_ROUTINE routine);
  IoRequest(const IoRequest&) = delete;
  IoRequest& operator=(const IoRequest&) = delete;

  IoKind Kind() const { return kind_; }
  // Bytes asked for: the read buffer's size, or the size of the data to write.
  DWORD Length() const;
  // The data of a write.
  std::span<const BYTE> WriteData() const { return writeData_; }
  // The issuing thread: a provider that registered a PollSource for the request removes it there.
  const std::shared_ptr<ThreadContext>& Owner() const { return owner_; }
  std::shared_ptr<FileObject> File() const { return file_.lock(); }

  // Ends a read: copies at most Length() bytes of `data` into the caller's buffer and completes with
  // `error` (ERROR_SUCCESS, or the device's error; the count is what was copied). False when the
  // request had already ended.
  bool CompleteRead(DWORD error, std::span<const BYTE> data);
  // The same with the data in two pieces, one after the other (a ring that wraps).
  bool CompleteRead(DWORD error, std::span<const BYTE> first, std::span<const BYTE> second);
  // Ends a write with `error` and the count of bytes the device took (at most Length()).
  bool CompleteWrite(DWORD error, DWORD bytesWritten);
  // Ends the request with `error` and 0 bytes, as cancellation does.
  bool Abort(DWORD error);

  bool IsPending() const;
  // The outcome, once the request has ended.
  DWORD Error() const;
  DWORD BytesTransferred() const;

  // --- for the generic file layer ---

  // Marks the request started: its OVERLAPPED record shows it pending.
  void MarkStarted();
  // Drops a request whose start failed: it ends without a completion and without touching the
  // OVERLAPPED record again.
  void Discard();
  bool HasCompletionRoutine() const { return routine_ != nullptr; }
  // Runs the completion routine with the outcome; on the issuing thread, in an alertable wait.
  void RunCompletionRoutine();

private:
  bool Finish(DWORD error, std::span<const BYTE> first, std::span<const BYTE> second, DWORD bytes);
  void AnnounceEnd();

  const IoKind kind_;
  const std::weak_ptr<FileObject> file_;
  const std::shared_ptr<ThreadContext> owner_;
  const std::span<BYTE> readBuffer_;
  const std::vector<BYTE> writeData_;
  const LPOVERLAPPED overlapped_;
  const LPOVERLAPPED_COMPLETION_ROUTINE routine_;

  // Pending until one ender wins the exchange to kEnding; it writes the outcome and then kEnded, so a
  // thread that sees kEnded sees the outcome too. No lock: a completion races only with aborts.
  enum State : uint8_t { kPending, kEnding, kEnded };
  std::atomic<uint8_t> state_{kPending};
  DWORD error_ = 0;  // written once by the winner, before kEnded
  DWORD bytes_ = 0;
};

}  // namespace winapi
