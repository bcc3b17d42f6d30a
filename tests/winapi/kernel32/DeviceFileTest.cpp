// tests/winapi/kernel32/DeviceFileTest.cpp - opening device paths and synchronous I/O on them.
#include <thread>
#include <vector>

#include "tests/winapi/kernel32/DeviceFixture.h"
#include "winapi/kernel32/HandleTable.h"

namespace {

using Bytes = std::vector<BYTE>;

// Opens handles with CreateFileW and checks what the blocking calls return together with the last
// error they leave. The fixture's Open leads to the registered in-memory device, which a test
// drives from the other side: it makes opens fail, sends reports, and reads back what was written
// or how often it was closed. The last error is set to a known value before a call whose code is
// checked, so a code left by an earlier call can't pass for the result.
TEST_F(DeviceTest, PathsNobodyClaimsDoNotExist) {
  SetLastError(0);
  HANDLE h = CreateFileW(winapi::WStr(u"\\\\?\\nobody#knows#this"), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(DeviceTest, TheClaimingProviderDecidesTheError) {
  // Must come before Open, since the device applies it to the open itself.
  device_->FailOpensWith(ERROR_ACCESS_DENIED);
  SetLastError(0);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(DeviceTest, AnOpenedDeviceHasAHandleUntilClosed) {
  // Taken as a baseline, because other handles may already be open in the process.
  size_t before = winapi::OpenHandleCount();
  // A non-zero start value shows that a successful open itself resets the code to ERROR_SUCCESS.
  SetLastError(ERROR_GEN_FAILURE);
  HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  auto value = reinterpret_cast<uintptr_t>(h);
  EXPECT_NE(value, 0u);
  // Win32 handles are multiples of four, which leaves the two low bits free.
  EXPECT_EQ(value % 4, 0u);
  EXPECT_EQ(winapi::OpenHandleCount(), before + 1);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(winapi::OpenHandleCount(), before);
  EXPECT_EQ(device_->Closes(), 1);
}

TEST_F(DeviceTest, SynchronousReadWaitsForTheDevice) {
  // Without FILE_FLAG_OVERLAPPED a ReadFile with a null OVERLAPPED blocks until a report arrives.
  HANDLE h = Open(GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::thread sender([&] {
    // Gives the read time to start first. If the report wins the race the device keeps it and the
    // read still succeeds.
    Sleep(20);
    device_->Send({0x01, 0x02, 0x03});
  });
  BYTE buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  sender.join();
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0x01, 0x02, 0x03}));

  const BYTE out[] = {0x00, 0xAA};
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, out, sizeof out, &written, nullptr));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(device_->Written(), (std::vector<Bytes>{{0x00, 0xAA}}));
  CloseHandle(h);
}

TEST_F(DeviceTest, ReportsLongerThanTheBufferAreCut) {
  HANDLE h = Open(GENERIC_READ, 0);
  // Sent before any read is pending, so the device holds the five bytes. The read then takes three
  // and counts as a success, with no error for the rest.
  device_->Send({1, 2, 3, 4, 5});
  BYTE buffer[3];
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 3u);
  CloseHandle(h);
}

TEST_F(DeviceTest, AccessIsChecked) {
  // Access 0 still opens the device, but such a handle carries neither read nor write rights.
  HANDLE queryOnly = Open(0, FILE_FLAG_OVERLAPPED);
  ASSERT_NE(queryOnly, INVALID_HANDLE_VALUE);
  BYTE buffer[4];
  DWORD count = 0;
  OVERLAPPED ovl = {};
  SetLastError(0);
  // The handle is overlapped and no OVERLAPPED is passed, yet the missing right is what gets
  // reported.
  EXPECT_FALSE(ReadFile(queryOnly, buffer, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SetLastError(0);
  EXPECT_FALSE(WriteFile(queryOnly, buffer, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SetLastError(0);
  EXPECT_FALSE(ReadFileEx(queryOnly, buffer, 4, &ovl, [](DWORD, DWORD, LPOVERLAPPED) {}));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(queryOnly);
}

TEST_F(DeviceTest, WrongHandlesAreRefused) {
  BYTE buffer[4];
  DWORD count = 0;
  SetLastError(0);
  // A multiple of four, so the value has the form of a handle and is refused because the table has
  // no such entry.
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(uintptr_t{0x7FFC}), buffer, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // A thread handle is a handle, but not a file.
  HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, GetCurrentThreadId());
  SetLastError(0);
  EXPECT_FALSE(ReadFile(thread, buffer, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(thread);
}

TEST_F(DeviceTest, DeviceControlWithoutCodesIsAnInvalidFunction) {
  HANDLE h = Open();
  // Starts non-zero so that the check for 0 proves the failed call wrote the count.
  DWORD returned = 99;
  SetLastError(0);
  EXPECT_FALSE(DeviceIoControl(h, 0x000B0192, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  EXPECT_EQ(returned, 0u);
  CloseHandle(h);
}

}  // namespace
