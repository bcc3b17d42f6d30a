// tests/winapi/kernel32/LastErrorTest.cpp - the last-error code belongs to the thread that set it.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

TEST(LastError, IsKeptPerThread) {
  // The threads meet through atomics only: starting and joining a thread are system calls that may
  // set the last error themselves.
  std::atomic<int> step = 0;
  DWORD seenByOther = 0xFFFFFFFF;
  DWORD otherAfterSet = 0;
  std::thread other([&] {
    while (step != 1) std::this_thread::yield();
    seenByOther = GetLastError();
    SetLastError(ERROR_INVALID_HANDLE);
    otherAfterSet = GetLastError();
    step = 2;
  });
  SetLastError(ERROR_ACCESS_DENIED);
  step = 1;
  while (step != 2) std::this_thread::yield();
  DWORD mine = GetLastError();
  other.join();
  EXPECT_NE(seenByOther, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(otherAfterSet, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(mine, DWORD(ERROR_ACCESS_DENIED));
}

}  // namespace
