// tests/winapi/kernel32/DeviceFixture.h - a test with the in-memory device registered and helpers
// to open it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "tests/winapi/kernel32/TestDevice.h"
#include "winapi/Windows.h"

// Gives each test a fresh in-memory device, registered as a path provider, and an Open that
// defaults to overlapped read and write access.
class DeviceTest : public testing::Test {
protected:
  // An alertable wait of no length runs completion routines still queued to this thread, so they
  // can't end a wait in the new test.
  void SetUp() override { SleepEx(0, TRUE); }

  HANDLE Open(DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD flags = FILE_FLAG_OVERLAPPED) {
    return CreateFileW(winapi::WBuf(const_cast<char16_t*>(testdevice::kPath)), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  }

  std::shared_ptr<testdevice::Device> device_ = std::make_shared<testdevice::Device>();
  // Declared after device_, since members are initialised in order and this one takes the device.
  winapi::ScopedDevicePathProvider registration_{device_};
};
