// tests/winapi/kernel32/LastErrorTest.cpp - the last-error code belongs to the thread that set it.
#include <thread>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seenByOther = 0;
  DWORD otherAfterSet = 0;
  std::thread other([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_INVALID_HANDLE);
    otherAfterSet = GetLastError();
  });
  other.join();
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(otherAfterSet, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

}  // namespace
