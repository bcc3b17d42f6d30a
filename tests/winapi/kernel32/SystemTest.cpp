// tests/winapi/kernel32/SystemTest.cpp - clocks, the system directory and local memory.
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

TEST(System, SystemDirectory) {
  UINT needed = GetSystemDirectoryW(nullptr, 0);
  EXPECT_EQ(needed, 20u);
  WCHAR buffer[64];
  UINT length = GetSystemDirectoryW(buffer, 64);
  EXPECT_EQ(length, 19u);
  EXPECT_EQ(winapi::FromWStr(buffer), u"C:\\windows\\system32");
  WCHAR small[10];
  EXPECT_EQ(GetSystemDirectoryW(small, 10), 20u);
}

TEST(System, ClocksMoveForward) {
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency.QuadPart, 0);
  DWORD ticksBefore = GetTickCount();
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  Sleep(50);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  DWORD ticksAfter = GetTickCount();
  // Lower bounds only: a sleep lasts at least as long as asked, whatever the machine's load.
  EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 40);
  EXPECT_GE(ticksAfter - ticksBefore, 30u);
}

TEST(System, LocalAllocZeroes) {
  auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, 64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(LocalFree(block), nullptr);
}

}  // namespace
