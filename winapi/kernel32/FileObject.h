// winapi/kernel32/FileObject.h - an open device file: the object behind a CreateFileW handle.
//
// Internal to winapi/. A device provider (the simulated bus, the hidraw provider) derives one class
// from FileObject per kind of device file and hands out instances from DevicePathProvider::Open
// (winapi/kernel32/DevicePaths.h). The generic file services (ReadFile, WriteFile, ReadFileEx,
// WriteFileEx, GetOverlappedResult, CancelIo, DeviceIoControl, CloseHandle) do the Win32 bookkeeping:
// access checks, OVERLAPPED records, the issuing thread's completion routines, cancellation and the
// end of I/O when the file is closed. The provider only moves data:
//
//   - StartRead/StartWrite receive every request, synchronous or overlapped. Complete it at once or
//     keep it and complete it later, from any thread, with IoRequest::CompleteRead/CompleteWrite.
//     A device that receives reports on its own thread keeps the reads it accepted, oldest first,
//     completes the oldest with each report and keeps the report when none waits; StartRead then
//     hands the oldest kept report to the new request. Do both under one lock of the device, so a
//     report cannot slip in between.
//   - A device whose data shows up on an fd registers a PollSource with the issuing thread
//     (ThreadContext::Current()->AddPollSource) in StartRead; the thread's waits then service it.
//   - RequestCancelled tells the provider that a request it holds was aborted (CancelIo, the handle
//     closed, the issuing thread ended): drop it. Closed runs once after the last handle is closed.
//
// Synchronous reads are requests too: ReadFile starts one and waits for it without running APCs.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "winapi/base/WinTypes.h"
#include "winapi/kernel32/HandleTable.h"
#include "winapi/kernel32/IoRequest.h"
#include "winapi/kernel32/RequestMemory.h"

namespace winapi {

// What the caller of CreateFileW asked for.
struct OpenParameters {
  std::u16string path;
  DWORD desiredAccess = 0;
  DWORD shareMode = 0;
  DWORD creationDisposition = 0;
  DWORD flagsAndAttributes = 0;
};

class FileObject : public KernelObject {
public:
  FileObject* AsFile() final { return this; }

  // --- implemented by providers ---

  // Takes a read request. Return ERROR_SUCCESS (or ERROR_IO_PENDING) once it is accepted, whether it
  // was completed already or will be later; return an error code, without completing the request, to
  // make the caller's ReadFile/ReadFileEx fail with that code.
  virtual DWORD StartRead(const std::shared_ptr<IoRequest>& request) = 0;
  // The same for writes; the request carries a copy of the data (IoRequest::WriteData).
  virtual DWORD StartWrite(const std::shared_ptr<IoRequest>& request) = 0;
  // A synchronous device control. Returns ERROR_SUCCESS or an error code; bytesReturned is the count
  // written to `out`. The default knows no codes: ERROR_INVALID_FUNCTION.
  virtual DWORD DeviceIoControl(DWORD ioControlCode, std::span<const BYTE> in, std::span<BYTE> out,
                                DWORD& bytesReturned);
  // A request the provider may hold was aborted; on any thread, with no lock of this layer held.
  virtual void RequestCancelled(const std::shared_ptr<IoRequest>& request);
  // The last handle was closed and every pending request has been aborted.
  virtual void Closed();

  // --- helpers for providers ---

  // What CreateFileW asked for; set before the handle is handed out, so other threads may read it only
  // once CreateFileW has returned (the provider's Open already has them as its argument).
  const OpenParameters& Parameters() const { return parameters_; }
  bool CanRead() const;
  bool CanWrite() const;
  bool IsOverlapped() const;
  // True once the last handle has been closed.
  bool IsClosed() const { return closed_.load(); }

  // --- for the generic file services ---

  // Records the open parameters; CreateFileW calls it once, before the handle exists.
  void SetParameters(OpenParameters parameters) { parameters_ = std::move(parameters); }
  // Starts a request made on the calling thread: it is registered with that thread for cancellation
  // and passed to StartRead/StartWrite. ERROR_INVALID_HANDLE once the file is closed.
  DWORD Start(const std::shared_ptr<IoRequest>& request);
  // Where the file's requests are made, so that their memory is reused.
  RequestMemory* RequestBlocks() const { return requestBlocks_.Get(); }

protected:
  void OnLastHandleClosed() final;

private:
  OpenParameters parameters_;
  // Held across a start, so that closing waits for a start in progress and no request slips in after
  // the close has aborted the pending ones. The pending requests are known to the threads that
  // started them (ThreadContext), where CancelIo and a thread's end look too; the file keeps no list
  // of its own, so a request's end touches nothing of the file.
  std::mutex startMutex_;
  std::atomic<bool> closed_ = false;
  const RequestMemoryOwner requestBlocks_;
};

}  // namespace winapi
