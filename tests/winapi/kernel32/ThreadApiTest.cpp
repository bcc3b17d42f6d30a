// tests/winapi/kernel32/ThreadApiTest.cpp - alertable waits, APCs and thread handles.
#include <atomic>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

std::atomic<int> apcRuns{0};
std::atomic<DWORD> apcThread{0};
std::atomic<ULONG_PTR> apcParameter{0};

void CALLBACK CountingApc(ULONG_PTR parameter) {
  apcThread = GetCurrentThreadId();
  apcParameter = parameter;
  ++apcRuns;
}

class ThreadApi : public testing::Test {
protected:
  void SetUp() override {
    SleepEx(0, TRUE);  // nothing left over from another test
    apcRuns = 0;
    apcThread = 0;
    apcParameter = 0;
  }

  // Queues CountingApc(parameter) to this thread from another thread, through OpenThread.
  static void QueueFromOtherThread(ULONG_PTR parameter) {
    DWORD target = GetCurrentThreadId();
    BOOL queued = FALSE;
    std::thread other([&] {
      HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, target);
      ASSERT_NE(thread, nullptr);
      queued = QueueUserAPC(CountingApc, thread, parameter) != 0;
      CloseHandle(thread);
    });
    other.join();
    ASSERT_TRUE(queued);
  }
};

TEST_F(ThreadApi, AlertableSleepRunsAnApcQueuedFromAnotherThread) {
  DWORD target = GetCurrentThreadId();
  std::thread other([&] {
    HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, target);
    Sleep(20);  // the main thread is waiting by now, most likely
    QueueUserAPC(CountingApc, thread, 42);
    CloseHandle(thread);
  });
  DWORD result = SleepEx(10000, TRUE);
  other.join();
  EXPECT_EQ(result, DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(apcRuns, 1);
  EXPECT_EQ(apcParameter, 42u);
  EXPECT_EQ(apcThread, target);
}

// Each APC is queued while the thread either sleeps or is on its way to sleep again: a wake-up that
// came while it was awake must still end its next wait, or the wait times out here.
TEST_F(ThreadApi, NoWakeUpIsLostWhetherTheThreadSleepsOrIsAwake) {
  constexpr int kRounds = 20000;
  const DWORD target = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  std::thread other([&] {
    HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, target);
    for (int round = 1; round <= kRounds && !stop; ++round) {
      // Waits of varying length after the last APC ran put the next one at every point of the
      // thread's way back to sleep.
      for (std::atomic<int> spin = round % 64 * 16; spin.fetch_sub(1, std::memory_order_relaxed) > 0;) {
      }
      QueueUserAPC(CountingApc, thread, static_cast<ULONG_PTR>(round));
      while (apcRuns < round && !stop) std::this_thread::yield();
    }
    CloseHandle(thread);
  });
  // A lost wake-up leaves the thread asleep until its wait's time is up: the APC then runs late.
  int lateWakeUps = 0;
  while (apcRuns < kRounds && lateWakeUps == 0) {
    const auto start = std::chrono::steady_clock::now();
    SleepEx(5000, TRUE);
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(4500)) ++lateWakeUps;
  }
  stop = true;
  other.join();
  EXPECT_EQ(lateWakeUps, 0) << "a queued APC did not end the wait; " << apcRuns << " ran";
  EXPECT_EQ(apcRuns, kRounds);
}

TEST_F(ThreadApi, NonAlertableWaitsLeaveApcsQueued) {
  QueueFromOtherThread(7);
  Sleep(30);
  EXPECT_EQ(SleepEx(30, FALSE), 0u);
  EXPECT_EQ(apcRuns, 0);
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(apcRuns, 1);
}

TEST_F(ThreadApi, AlertableSleepRunsEveryQueuedApcAtOnce) {
  QueueFromOtherThread(1);
  QueueFromOtherThread(2);
  EXPECT_EQ(SleepEx(INFINITE, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(apcRuns, 2);
  EXPECT_EQ(apcParameter, 2u);
}

TEST_F(ThreadApi, AlertableSleepWithoutApcsTimesOut) {
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  EXPECT_EQ(SleepEx(20, TRUE), 0u);
  EXPECT_EQ(apcRuns, 0);
}

TEST_F(ThreadApi, ApcToThePseudoHandleRunsOnTheCallingThread) {
  ASSERT_NE(QueueUserAPC(CountingApc, GetCurrentThread(), 5), 0u);
  EXPECT_EQ(apcRuns, 0);
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(apcRuns, 1);
  EXPECT_EQ(apcThread, GetCurrentThreadId());
}

TEST_F(ThreadApi, QueueingNeedsTheSetContextRight) {
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(QueueUserAPC(CountingApc, thread, 1), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
}

TEST_F(ThreadApi, ThreadIdentities) {
  DWORD mine = GetCurrentThreadId();
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(other, mine);
  EXPECT_NE(GetCurrentProcessId(), 0u);
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)));
  SetLastError(0);
  EXPECT_EQ(OpenThread(THREAD_SET_CONTEXT, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// On a thread of its own: where the host keeps priorities as nice values, a lowered one stays.
TEST(ThreadPriority, LevelsAreKeptAndOnlyKnownOnesTaken) {
  std::thread([] {
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    for (const int level : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST}) {
      SCOPED_TRACE(level);
      EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), level));
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), level);
    }
#ifndef _WIN32
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 10) << "LOWEST is nice 10";
#endif
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    HANDLE queryOnly = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
    ASSERT_NE(queryOnly, nullptr);
    EXPECT_EQ(GetThreadPriority(queryOnly), THREAD_PRIORITY_LOWEST);
    EXPECT_FALSE(SetThreadPriority(queryOnly, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(queryOnly));
  }).join();
}

TEST(Handles, ClosingWhatIsNotAnOpenHandleFails) {
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, GetCurrentThreadId());
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(thread));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
