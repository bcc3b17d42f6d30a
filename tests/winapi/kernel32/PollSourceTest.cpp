// tests/winapi/kernel32/PollSourceTest.cpp - device fds serviced by the owning thread's own waits.
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/winapi/kernel32/DeviceFixture.h"
#include "winapi/kernel32/ThreadContext.h"

namespace {

// A pipe standing in for a device node: each byte written to it becomes a one-byte report of the
// test device, delivered by the thread that registered the source, inside its wait.
class PipeSource : public winapi::PollSource {
public:
  explicit PipeSource(testdevice::Device& device) : device_(device) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
  }
  // Both descriptors belong to this object from the constructor on, so they stay open as long as a
  // shared_ptr, the test's or another, still holds the source.
  ~PipeSource() override {
    close(readEnd_);
    close(writeEnd_);
  }

  int Fd() const override { return readEnd_; }
  // Takes one byte per call. Further bytes stay in the pipe and keep the descriptor readable, and
  // a read that yields no byte sends no report.
  void OnReady(short) override {
    BYTE byte = 0;
    if (read(readEnd_, &byte, 1) != 1) return;
    readyThread = GetCurrentThreadId();
    device_.Send({byte});
  }

  void Put(BYTE byte) { EXPECT_EQ(write(writeEnd_, &byte, 1), 1); }

  std::atomic<DWORD> readyThread = 0;

private:
  // Held by reference only, so the device must outlive the source.
  testdevice::Device& device_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

struct Completion {
  int count = 0;
  DWORD error = 0;
  DWORD bytes = 0;
  static void WINAPI Routine(DWORD error, DWORD bytes, LPOVERLAPPED ovl) {
    // ReadFileEx leaves hEvent to its caller, so the tests carry the Completion's address in it.
    auto* self = static_cast<Completion*>(ovl->hEvent);
    ++self->count;
    self->error = error;
    self->bytes = bytes;
  }
};

TEST_F(DeviceTest, AnFdReadyDuringTheWaitCompletesTheRead) {
  HANDLE h = Open();
  auto source = std::make_shared<PipeSource>(*device_);
  auto thread = winapi::ThreadContext::Current();
  thread->AddPollSource(source);

  Completion completion;
  OVERLAPPED ovl = {};
  ovl.hEvent = &completion;
  BYTE buffer[4] = {};
  ASSERT_TRUE(ReadFileEx(h, buffer, sizeof buffer, &ovl, Completion::Routine));
  // The delay makes it likely that the main thread is already inside SleepEx when the byte
  // arrives. The 5000 ms there are only an upper bound.
  std::thread writer([&] {
    Sleep(20);
    source->Put(0x5A);
  });
  EXPECT_EQ(SleepEx(5000, TRUE), DWORD(WAIT_IO_COMPLETION));
  writer.join();
  EXPECT_EQ(source->readyThread, GetCurrentThreadId());
  EXPECT_EQ(completion.count, 1);
  EXPECT_EQ(completion.bytes, 1u);
  EXPECT_EQ(buffer[0], 0x5A);

  // Once removed, the source is no longer looked at.
  thread->RemovePollSource(*source);
  // No read is pending now, so a serviced byte would end up as a kept report. The count of 0 below
  // shows that OnReady did not run.
  source->Put(0x01);
  EXPECT_EQ(SleepEx(20, TRUE), 0u);
  EXPECT_EQ(device_->KeptReports(), 0u);
  CloseHandle(h);
}

TEST_F(DeviceTest, NonAlertableWaitsServiceSourcesButRunNoRoutines) {
  HANDLE h = Open();
  auto source = std::make_shared<PipeSource>(*device_);
  auto thread = winapi::ThreadContext::Current();
  thread->AddPollSource(source);
  Completion completion;
  OVERLAPPED ovl = {};
  ovl.hEvent = &completion;
  BYTE buffer[4] = {};
  ASSERT_TRUE(ReadFileEx(h, buffer, sizeof buffer, &ovl, Completion::Routine));
  // Written before the wait begins, so the descriptor is already readable when Sleep is entered.
  source->Put(0x33);
  Sleep(20);
  EXPECT_TRUE(HasOverlappedIoCompleted(&ovl));
  EXPECT_EQ(completion.count, 0);
  // The read was finished during Sleep but its routine is still queued. A zero timeout is enough
  // to run it, since this wait is alertable.
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.count, 1);
  thread->RemovePollSource(*source);
  CloseHandle(h);
}

}  // namespace
