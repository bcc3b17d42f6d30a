// tests/winapi/sim/SimFixture.h - descriptors, specs and handles for the simulated-bus suites.
//
// Every test starts from an empty, active bus and leaves it empty and inactive; handles are closed by
// their RAII wrapper, so a failing assertion does not leak them into the next test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "winapi/Windows.h"
#include "winapi/hid/HidD.h"
#include "winapi/setupapi/SetupApi.h"
#include "winapi/sim/SampleDevices.h"
#include "winapi/sim/SimBus.h"

namespace simtest {

// Vendor page, no report IDs: 64-byte input (65 with the ID byte), 8-byte output (9), 8-byte feature (9).
inline const std::vector<uint8_t> kVendorDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,              // usage page FF00, usage 1, application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,              // logical 0..255, 8 bits
    0x09, 0x02, 0x95, 0x40, 0x81, 0x02,                    // 64 input bytes
    0x09, 0x03, 0x95, 0x08, 0x91, 0x02,                    // 8 output bytes
    0x09, 0x04, 0x95, 0x08, 0xB1, 0x02,                    // 8 feature bytes
    0xC0};
inline constexpr uint16_t kVendorInputLength = 65;
inline constexpr uint16_t kVendorOutputLength = 9;

// Vendor page with report IDs: input 1 (4 bytes), feature 2 (2 bytes), feature 3 (6 bytes).
inline const std::vector<uint8_t> kReportIdDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x85, 0x01, 0x09, 0x02, 0x95, 0x04, 0x81, 0x02,
    0x85, 0x02, 0x09, 0x03, 0x95, 0x02, 0xB1, 0x02,
    0x85, 0x03, 0x09, 0x04, 0x95, 0x06, 0xB1, 0x02,
    0xC0};
inline constexpr uint16_t kReportIdInputLength = 5;
inline constexpr uint16_t kReportIdFeatureLength = 7;

// Two top-level collections (usage FF00:01 and FF00:05), one device node on the system.
inline const std::vector<uint8_t> kTwoCollectionDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xC0,
    0x06, 0x00, 0xFF, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x02, 0x09, 0x06, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xC0};

inline sim::DeviceSpec WatchedDevice() {
  sim::DeviceSpec spec = sim::WatchedDeviceSpec();
  spec.Product = u"HID Test Board";
  spec.SerialNumber = u"MV-0042";
  spec.LanguageIDs = {0x0409, 0x0407};
  spec.IndexedStrings = {{4, u"Configuration A"}};
  spec.ReportDescriptor = kVendorDescriptor;
  return spec;
}

// A CreateFileW handle that closes itself.
class Handle {
public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    Close();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    return *this;
  }
  ~Handle() { Close(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

inline Handle Open(const std::u16string& path, DWORD access = GENERIC_READ | GENERIC_WRITE,
                   DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE, DWORD flags = 0) {
  return Handle(CreateFileW(winapi::WStr(path), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
}

class SimTest : public ::testing::Test {
protected:
  void SetUp() override {
    bus.Reset();
    bus.Activate();
  }
  void TearDown() override {
    bus.Reset();
    bus.Deactivate();
  }

  // Plugs a spec and opens its path.
  Handle PlugAndOpen(const sim::DeviceSpec& spec, sim::DeviceId& id, DWORD access = GENERIC_READ | GENERIC_WRITE,
                     DWORD flags = 0) {
    id = bus.Plug(spec);
    return Open(bus.DevicePath(id), access, FILE_SHARE_READ | FILE_SHARE_WRITE, flags);
  }

  sim::Bus& bus = sim::Bus::Instance();
};

}  // namespace simtest
