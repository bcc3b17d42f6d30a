// tests/winapi/kernel32/OverlappedIoTest.cpp - ReadFileEx/WriteFileEx completions, CancelIo, and
// handles closed under a pending read.
#include <atomic>
#include <thread>
#include <vector>

#include "tests/winapi/kernel32/DeviceFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// One overlapped request and what its completion routine saw. The record rides in hEvent, which
// ReadFileEx leaves to the caller.
struct Request {
  // The pending operation refers to this record and to the buffer below by address, so a Request
  // must stay in place and alive until its read has ended.
  OVERLAPPED ovl = {};
  BYTE buffer[16] = {};
  int completions = 0;
  // Start values that no tested outcome produces, so a routine that never ran can't look like a
  // success with 0 bytes.
  DWORD error = 0xFFFFFFFF;
  DWORD bytes = 0xFFFFFFFF;
  DWORD thread = 0;
  LPOVERLAPPED seenOverlapped = nullptr;

  // Points at this very object, so a copy would still report to the original.
  Request() { ovl.hEvent = this; }

  // Static because Windows takes a plain function pointer. The way back to the request leads
  // through hEvent.
  static void WINAPI Completed(DWORD error, DWORD bytes, LPOVERLAPPED ovl) {
    auto* self = static_cast<Request*>(ovl->hEvent);
    ++self->completions;
    self->error = error;
    self->bytes = bytes;
    self->thread = GetCurrentThreadId();
    self->seenOverlapped = ovl;
  }

  BOOL StartRead(HANDLE h) { return ReadFileEx(h, buffer, sizeof buffer, &ovl, Completed); }
  // Valid only after Completed has run. Until then bytes is 0xFFFFFFFF and the range would reach
  // far beyond the buffer.
  Bytes Data() const { return Bytes(buffer, buffer + bytes); }

  // GetOverlappedResult without waiting: {result, count, last error}.
  struct Result {
    BOOL ok;
    DWORD count;
    DWORD error;
  };
  Result Outcome(HANDLE h) {
    DWORD count = 0xFFFFFFFF;
    // Cleared first, so that after a success the reported code isn't one from an earlier call.
    SetLastError(0);
    BOOL ok = GetOverlappedResult(h, &ovl, &count, FALSE);
    return {ok, count, GetLastError()};
  }
};

// Waits alertably, as a read thread does, until the request's routine has run.
DWORD WaitForCompletion(const Request& request) {
  DWORD result = 0;
  // At most 100 waits of 100 ms, about ten seconds, so a lost completion fails the test and
  // doesn't hang it. The count is checked after each wait because a wait may also time out or run
  // some other routine. If the routine has already run, no wait takes place and the result is 0.
  // This must run on the thread that issued the request.
  for (int slice = 0; slice < 100 && request.completions == 0; ++slice) result = SleepEx(100, TRUE);
  return result;
}

TEST_F(DeviceTest, CompletionRunsOnlyInTheIssuingThreadsAlertableWait) {
  HANDLE h = Open();
  Request request;
  // A non-zero code shows that a successful start resets it.
  SetLastError(ERROR_GEN_FAILURE);
  ASSERT_TRUE(request.StartRead(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // Read before anything is sent, so the request is still open and the query must say so without
  // waiting.
  auto pending = request.Outcome(h);
  EXPECT_FALSE(pending.ok);
  EXPECT_EQ(pending.error, DWORD(ERROR_IO_INCOMPLETE));

  std::thread sender([&] {
    device_->Send({0x05, 0x10, 0x20});
    SleepEx(0, TRUE);  // not the issuing thread: nothing of the request runs here
  });
  sender.join();
  // A plain Sleep is not alertable, so even on the issuing thread the finished read's routine
  // stays queued.
  Sleep(10);
  EXPECT_EQ(request.completions, 0);

  // The record shows the outcome as soon as the device completed the read.
  auto done = request.Outcome(h);
  EXPECT_TRUE(done.ok);
  EXPECT_EQ(done.count, 3u);

  // The routine is already queued, so this returns at once. The 1000 ms are only an upper limit.
  EXPECT_EQ(SleepEx(1000, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(request.completions, 1);
  EXPECT_EQ(request.error, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(request.Data(), (Bytes{0x05, 0x10, 0x20}));
  EXPECT_EQ(request.thread, GetCurrentThreadId());
  EXPECT_EQ(request.seenOverlapped, &request.ovl);
  // A second alertable wait finds nothing, so the completion was delivered exactly once.
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  CloseHandle(h);
}

TEST_F(DeviceTest, AReadThatCompletesAtOnceStillWaitsForAnAlertableWait) {
  HANDLE h = Open();
  // The report is there before the read starts, so the read can finish inside ReadFileEx. Its
  // routine must still not run within that call, or callers would be re-entered while starting a
  // read.
  device_->Send({0x01});
  Request request;
  ASSERT_TRUE(request.StartRead(h));
  EXPECT_EQ(request.completions, 0);
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(request.completions, 1);
  EXPECT_EQ(request.Data(), Bytes{0x01});
  CloseHandle(h);
}

TEST_F(DeviceTest, CancelIoAbortsTheCallersReadWithNoBytes) {
  HANDLE h = Open();
  Request request;
  ASSERT_TRUE(request.StartRead(h));
  EXPECT_TRUE(CancelIo(h));
  EXPECT_EQ(device_->Cancellations(), 1);
  // Cancelling ends the read but doesn't skip the routine, which runs in the next alertable wait
  // with the abort code and 0 bytes.
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(request.completions, 1);
  EXPECT_EQ(request.error, DWORD(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(request.bytes, 0u);
  auto outcome = request.Outcome(h);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, DWORD(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(outcome.count, 0u);

  // The device no longer writes into the cancelled request's buffer.
  device_->Send({0x77});
  // With no read pending the device stores the report, which shows that the cancelled one was
  // really withdrawn.
  EXPECT_EQ(device_->KeptReports(), 1u);
  EXPECT_EQ(request.buffer[0], 0);
  EXPECT_TRUE(CancelIo(h));  // nothing pending: still a success
  CloseHandle(h);
}

TEST_F(DeviceTest, CancelIoLeavesOtherThreadsReadsAlone) {
  HANDLE h = Open();
  // Set after the read has been issued, so the CancelIo below can't run before there is something
  // it must leave alone.
  std::atomic<bool> started = false;
  Request theirs;
  std::thread reader([&] {
    ASSERT_TRUE(theirs.StartRead(h));
    started = true;
    WaitForCompletion(theirs);
  });
  while (!started) Sleep(1);
  EXPECT_TRUE(CancelIo(h));
  EXPECT_EQ(device_->Cancellations(), 0);
  device_->Send({0x42, 0x43});
  // The reader's routine writes plain fields of theirs, so they are read only after the join.
  reader.join();
  EXPECT_EQ(theirs.completions, 1);
  EXPECT_EQ(theirs.error, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(theirs.Data(), (Bytes{0x42, 0x43}));
  CloseHandle(h);
}

TEST_F(DeviceTest, ClosingTheHandleOnAnotherThreadEndsThePendingRead) {
  HANDLE h = Open();
  std::atomic<bool> started = false;
  Request request;
  DWORD waitResult = 0;
  BOOL restarted = TRUE;
  DWORD restartError = 0;
  std::thread reader([&] {
    ASSERT_TRUE(request.StartRead(h));
    started = true;
    waitResult = WaitForCompletion(request);
    // Tries the same handle value again, as a read loop would. The close has already removed it
    // from the table, so the start fails with ERROR_INVALID_HANDLE.
    restarted = request.StartRead(h);
    restartError = GetLastError();
  });
  while (!started) Sleep(1);
  Sleep(10);  // the reader is in its alertable wait by now, most likely
  EXPECT_TRUE(CloseHandle(h));
  reader.join();
  EXPECT_EQ(waitResult, DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(request.completions, 1);
  EXPECT_EQ(request.error, DWORD(ERROR_OPERATION_ABORTED));
  // The aborted read reports no data, so a report can't be lost in it. The one sent below is kept
  // by the device.
  EXPECT_EQ(request.bytes, 0u);
  EXPECT_FALSE(restarted);
  EXPECT_EQ(restartError, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(device_->Closes(), 1);
  device_->Send({0x11});
  EXPECT_EQ(device_->KeptReports(), 1u);
}

TEST_F(DeviceTest, ClosingTheHandleEndsTheReadsOfEveryThread) {
  HANDLE h = Open();
  Request mine;
  // This thread's own read stays pending without a wait, so its routine can only run further down.
  ASSERT_TRUE(mine.StartRead(h));
  Request theirs[2];
  std::atomic<int> started = 0;
  std::vector<std::thread> readers;
  // The reference is bound anew in each round, so each lambda works on its own array element.
  for (Request& request : theirs)
    readers.emplace_back([&] {
      ASSERT_TRUE(request.StartRead(h));
      ++started;
      WaitForCompletion(request);
    });
  while (started < 2) Sleep(1);
  EXPECT_TRUE(CloseHandle(h));
  for (auto& reader : readers) reader.join();
  for (const Request& request : theirs) {
    EXPECT_EQ(request.completions, 1);
    EXPECT_EQ(request.error, DWORD(ERROR_OPERATION_ABORTED));
  }
  // The handle is closed by now, yet the outcome can still be read, because it is kept in the
  // OVERLAPPED record.
  EXPECT_EQ(mine.Outcome(h).error, DWORD(ERROR_OPERATION_ABORTED));
  // One read of this thread and two of the readers, each withdrawn from the device once.
  EXPECT_EQ(device_->Cancellations(), 3);
  // The close queued this thread's abort too, and it was waiting for the first alertable wait.
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(mine.completions, 1);
}

TEST_F(DeviceTest, AThreadsEndAbortsItsReads) {
  HANDLE h = Open();
  Request request;  // outlives the thread, as a request's record must
  // The thread ends right after starting the read, without any alertable wait.
  std::thread reader([&] { ASSERT_TRUE(request.StartRead(h)); });
  reader.join();
  EXPECT_EQ(device_->Cancellations(), 1);
  // There is no routine call to learn from, so the record is the one place where the abort shows.
  auto outcome = request.Outcome(h);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, DWORD(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(request.completions, 0);  // its thread is gone: the routine never runs
  device_->Send({0x01, 0x02});
  EXPECT_EQ(device_->KeptReports(), 1u);
  // The buffer is untouched, so the device holds no pointer into a request whose thread has ended.
  EXPECT_EQ(request.buffer[0], 0);
  CloseHandle(h);
}

TEST_F(DeviceTest, AFailedStartRunsNoRoutine) {
  HANDLE h = Open();
  // Makes the start itself fail. Such an error comes back from ReadFileEx directly, and nothing is
  // queued for the wait below.
  device_->FailReadsWith(ERROR_DEVICE_NOT_CONNECTED);
  Request request;
  SetLastError(0);
  EXPECT_FALSE(request.StartRead(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  EXPECT_EQ(request.completions, 0);
  CloseHandle(h);
}

TEST_F(DeviceTest, ReadFileExNeedsAnOverlappedHandle) {
  // Flags 0 make a synchronous handle, which ReadFileEx refuses although the handle is valid and
  // has read access.
  HANDLE h = Open(GENERIC_READ, 0);
  Request request;
  SetLastError(0);
  EXPECT_FALSE(request.StartRead(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(h);
}

TEST_F(DeviceTest, WriteFileExReportsTheCountThroughItsRoutine) {
  HANDLE h = Open();
  Request request;
  const BYTE report[] = {0x00, 0x01, 0x02, 0x03};
  // The write shares the read's routine, so its count of 4 arrives in bytes. The request's own
  // buffer plays no part.
  ASSERT_TRUE(WriteFileEx(h, report, sizeof report, &request.ovl, Request::Completed));
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(request.error, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(request.bytes, 4u);
  EXPECT_EQ(device_->Written(), (std::vector<Bytes>{{0x00, 0x01, 0x02, 0x03}}));
  CloseHandle(h);
}

TEST_F(DeviceTest, OverlappedReadFileIsPendingUntilTheResultIsAwaited) {
  HANDLE h = Open();
  OVERLAPPED ovl = {};
  BYTE buffer[8];
  SetLastError(0);
  // FALSE with ERROR_IO_PENDING means the read was started, not that it failed. ovl and buffer now
  // belong to the operation until it ends, and the count comes from GetOverlappedResult.
  EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, nullptr, &ovl));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
  EXPECT_FALSE(HasOverlappedIoCompleted(&ovl));
  std::thread sender([&] {
    Sleep(20);
    device_->Send({0x0A, 0x0B});
  });
  DWORD count = 0;
  // The last argument makes the call wait, here for the report sent about 20 ms later.
  EXPECT_TRUE(GetOverlappedResult(h, &ovl, &count, TRUE));
  sender.join();
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(HasOverlappedIoCompleted(&ovl));
  EXPECT_EQ(SleepEx(0, TRUE), 0u);  // no routine, so nothing to run
  CloseHandle(h);
}

// A read thread's loop, raced against reports arriving from one thread and the handle being closed
// from another: every cycle must end cleanly, the last with the closed handle.
TEST_F(DeviceTest, ReadLoopSurvivesACloseRacingWithReports) {
  for (int round = 0; round < 20; ++round) {
    HANDLE h = Open();
    std::atomic<bool> stop = false;
    std::atomic<int> delivered = 0;
    DWORD endError = 0;
    std::thread reader([&] {
      for (;;) {
        // A new record for each read, kept alive by the wait below until its routine has run.
        Request request;
        // The loop leaves only here. An aborted read just starts the next attempt, which then
        // finds the handle closed.
        if (!request.StartRead(h)) {
          endError = GetLastError();
          return;
        }
        WaitForCompletion(request);
        if (request.error == ERROR_SUCCESS) ++delivered;
      }
    });
    std::thread sender([&] {
      while (!stop) {
        // Sending goes on after the close, so the device also gets reports with no handle open.
        device_->Send({0x01, static_cast<BYTE>(round)});
        Sleep(0);
      }
    });
    // The delay runs from 0 to 4 ms over the rounds, so the close meets the read loop at different
    // points.
    Sleep(round % 5);
    CloseHandle(h);
    // The reader is joined while the sender still runs, which keeps reports arriving during the
    // abort. endError is a plain variable and is read only after this join.
    reader.join();
    stop = true;
    sender.join();
    EXPECT_EQ(endError, DWORD(ERROR_INVALID_HANDLE)) << "round " << round;
  }
}

}  // namespace
