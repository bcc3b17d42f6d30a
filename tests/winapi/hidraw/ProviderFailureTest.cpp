// tests/winapi/hidraw/ProviderFailureTest.cpp - the provider's threads failing: the machine refusing
// inotify or epoll, epoll_wait failing. Each failure is said once, through the failure handler, and
// what depends on the failed part fails with it as the cause instead of waiting forever.
#include <errno.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/winapi/hidraw/HidrawFixture.h"
#include "winapi/hidraw/HostFaults.h"
#include "winapi/kernel32/LastError.h"

namespace hidrawtest {
namespace {

struct ReadCompletion {
  int count = 0;
  DWORD error = 0;
  static void WINAPI Routine(DWORD error, DWORD, LPOVERLAPPED overlapped) {
    auto* self = static_cast<ReadCompletion*>(overlapped->hEvent);
    ++self->count;
    self->error = error;
  }
};

class ProviderFailureTest : public HidrawTest {
protected:
  void SetUp() override {
    HidrawTest::SetUp();
    provider.SetFailureHandler([this](const std::string& failure) {
      std::lock_guard lock(mutex);
      said.push_back(failure);
    });
  }
  void TearDown() override {
    hidraw::SetHostFaultsForTests({});
    provider.SetFailureHandler({});
    HidrawTest::TearDown();
  }

  // Starts the provider again with the host calls failing as `faults` says.
  void RestartWith(const hidraw::HostFaults& faults) {
    provider.Deactivate();
    hidraw::SetHostFaultsForTests(faults);
    provider.Activate();
  }

  std::vector<std::string> Said() {
    std::lock_guard lock(mutex);
    return said;
  }

  std::mutex mutex;
  std::vector<std::string> said;
};

TEST_F(ProviderFailureTest, NoInotifyNoHotPlugWatchAndItIsSaid) {
  EXPECT_TRUE(provider.WatchingHotPlug());
  RestartWith({.InotifyInit = EMFILE});
  const std::string failure = "hot-plug watch unavailable: inotify_init1: Too many open files (EMFILE)";
  EXPECT_EQ(Said(), std::vector<std::string>{failure});
  EXPECT_EQ(provider.Failures(), std::vector<std::string>{failure});
  EXPECT_FALSE(provider.WatchingHotPlug());
  // Devices are still found by those who look.
  tree.Add(FakeHid{});
  EXPECT_EQ(Enumerate().size(), 1u);

  RestartWith({});
  EXPECT_TRUE(provider.WatchingHotPlug());
  EXPECT_TRUE(provider.Failures().empty());
}

TEST_F(ProviderFailureTest, NoEpollReadsFailAtOnceWithTheCause) {
  RestartWith({.EpollCreate = EMFILE});
  const std::string failure = "input pump unavailable: epoll_create1: Too many open files (EMFILE)";
  EXPECT_EQ(Said(), std::vector<std::string>{failure});
  tree.Add(FakeHid{});
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1u);
  Handle handle = Open(found[0].path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(handle.valid());
  DeviceEnd device(tree.Node(0));

  // Overlapped, so that a read that would wait forever fails the test instead of hanging it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ReadCompletion completion;
    OVERLAPPED overlapped{};
    overlapped.hEvent = &completion;
    BYTE buffer[kVendorInputLength] = {};
    EXPECT_FALSE(ReadFileEx(handle.get(), buffer, sizeof buffer, &overlapped, ReadCompletion::Routine));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    EXPECT_EQ(winapi::LastErrorCause(), failure);
    if (completion.count == 0) CancelIo(handle.get());
    SleepEx(0, TRUE);
  }
  // The device itself is still there.
  EXPECT_EQ(Enumerate().size(), 1u);
}

TEST_F(ProviderFailureTest, EpollWaitFailingEndsTheWaitingReadsWithTheCause) {
  tree.Add(FakeHid{});
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1u);
  Handle handle = Open(found[0].path, GENERIC_READ, FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(handle.valid());
  DeviceEnd device(tree.Node(0));

  // A report read first: the node is watched, and the pump waits for its next report.
  ReadCompletion warmUp;
  OVERLAPPED warmUpOverlapped{};
  warmUpOverlapped.hEvent = &warmUp;
  BYTE warmUpBuffer[kVendorInputLength] = {};
  ASSERT_TRUE(ReadFileEx(handle.get(), warmUpBuffer, sizeof warmUpBuffer, &warmUpOverlapped,
                         ReadCompletion::Routine));
  device.Send(std::vector<uint8_t>(64, 1));
  for (int waited = 0; waited < 5000 && warmUp.count == 0; waited += 10) SleepEx(10, TRUE);
  ASSERT_EQ(warmUp.count, 1);

  // Two reads wait; the report that wakes the pump completes the first, and its next wait fails.
  ReadCompletion first, second;
  OVERLAPPED firstOverlapped{}, secondOverlapped{};
  firstOverlapped.hEvent = &first;
  secondOverlapped.hEvent = &second;
  BYTE firstBuffer[kVendorInputLength] = {}, secondBuffer[kVendorInputLength] = {};
  ASSERT_TRUE(
      ReadFileEx(handle.get(), firstBuffer, sizeof firstBuffer, &firstOverlapped, ReadCompletion::Routine));
  ASSERT_TRUE(ReadFileEx(handle.get(), secondBuffer, sizeof secondBuffer, &secondOverlapped,
                         ReadCompletion::Routine));
  hidraw::SetHostFaultsForTests({.EpollWait = EBADF});
  device.Send(std::vector<uint8_t>(64, 7));
  for (int waited = 0; waited < 5000 && second.count == 0; waited += 10) SleepEx(10, TRUE);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(first.error, 0u);
  EXPECT_EQ(firstBuffer[1], 7);
  EXPECT_EQ(second.count, 1) << "the second read still waits";
  EXPECT_EQ(second.error, DWORD(ERROR_GEN_FAILURE));
  if (second.count == 0) {
    CancelIo(handle.get());
    SleepEx(0, TRUE);
  }

  const std::string failure = "input pump stopped: epoll_wait: Bad file descriptor (EBADF)";
  EXPECT_EQ(Said(), std::vector<std::string>{failure});
  ReadCompletion third;
  OVERLAPPED thirdOverlapped{};
  thirdOverlapped.hEvent = &third;
  EXPECT_FALSE(
      ReadFileEx(handle.get(), firstBuffer, sizeof firstBuffer, &thirdOverlapped, ReadCompletion::Routine));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
  EXPECT_EQ(winapi::LastErrorCause(), failure);
  if (third.count == 0) CancelIo(handle.get());
  SleepEx(0, TRUE);
}

// Without a handler, a failure is a warn line on standard error.
TEST_F(ProviderFailureTest, WithoutAHandlerAFailureIsAWarning) {
  provider.SetFailureHandler({});
  testing::internal::CaptureStderr();
  RestartWith({.InotifyInit = EMFILE});
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find(" warn: hot-plug watch unavailable: inotify_init1: Too many open files (EMFILE)\n"),
            std::string::npos)
      << written;
  EXPECT_TRUE(Said().empty());
}

}  // namespace
}  // namespace hidrawtest
