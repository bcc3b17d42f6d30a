// tests/winapi/kernel32/ThreadApiTest.cpp - alertable waits, APCs and thread handles.
#include <atomic>
#include <thread>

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
