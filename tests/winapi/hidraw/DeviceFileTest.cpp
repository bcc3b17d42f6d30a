// tests/winapi/hidraw/DeviceFileTest.cpp - CreateFileW, reads and writes on hidraw nodes (FIFOs here):
// the report-ID byte, completions inside the issuing thread's alertable wait, refusals, and a device
// that goes away under a pending read.
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/winapi/hidraw/HidrawFixture.h"
#include "winapi/hidraw/HidrawNode.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/Trace.h"

namespace hidrawtest {
namespace {

using namespace winapi::hid;

struct Completion {
  int count = 0;
  DWORD error = 0;
  DWORD bytes = 0;
  static void WINAPI Routine(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
    auto* self = static_cast<Completion*>(overlapped->hEvent);
    ++self->count;
    self->error = error;
    self->bytes = bytes;
  }
};

class DeviceFileTest : public HidrawTest {
protected:
  // Adds the device as hidraw0 and returns its path.
  std::u16string AddOne(const FakeHid& hid = FakeHid{}) {
    tree.Add(hid);
    const auto found = Enumerate();
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::u16string() : found[0].path;
  }
};

TEST_F(DeviceFileTest, ReadsDeliverWholeReportsWithTheReportIdFirst) {
  struct Case {
    const char* what;
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> sent;      // what hidraw's read() gives
    std::vector<uint8_t> expected;  // what ReadFile delivers
  };
  std::vector<uint8_t> vendorData(64), vendorReport(kVendorInputLength, 0);
  for (size_t i = 0; i < vendorData.size(); ++i) vendorReport[i + 1] = vendorData[i] = uint8_t(i + 1);
  const Case cases[] = {
      {"no report IDs: a 0 ID byte is put first", kVendorDescriptor, vendorData, vendorReport},
      {"report IDs: the report as it comes", kReportIdDescriptor, {1, 0xA, 0xB, 0xC, 0xD},
       {1, 0xA, 0xB, 0xC, 0xD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHid hid;
    hid.Descriptor = c.descriptor;
    const std::u16string path = AddOne(hid);
    Handle handle = Open(path, GENERIC_READ);
    ASSERT_TRUE(handle.valid()) << GetLastError();
    DeviceEnd device(tree.Node(0));
    device.Send(c.sent);
    std::vector<uint8_t> buffer(c.expected.size() + 3, 0xEE);
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr));
    EXPECT_EQ(read, c.expected.size());
    buffer.resize(read);
    EXPECT_EQ(buffer, c.expected);

    // A buffer shorter than one report is refused before anything is read.
    DWORD none = 0;
    EXPECT_FALSE(ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(c.expected.size() - 1), &none,
                          nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_USER_BUFFER));
    tree.Remove(0);
    provider.Rescan();
  }
}

TEST_F(DeviceFileTest, OverlappedReadCompletesInTheIssuingThreadsAlertableWait) {
  FakeHid hid;
  hid.Descriptor = kReportIdDescriptor;
  Handle handle = Open(AddOne(hid), GENERIC_READ, FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(handle.valid());
  DeviceEnd device(tree.Node(0));

  Completion completion;
  OVERLAPPED overlapped{};
  overlapped.hEvent = &completion;
  BYTE buffer[kReportIdInputLength] = {};
  ASSERT_TRUE(ReadFileEx(handle.get(), buffer, sizeof buffer, &overlapped, Completion::Routine));
  EXPECT_EQ(SleepEx(10, TRUE), 0u) << "nothing sent yet";
  std::thread sender([&] {
    Sleep(20);
    device.Send({1, 9, 8, 7, 6});
  });
  EXPECT_EQ(SleepEx(5000, TRUE), DWORD(WAIT_IO_COMPLETION));
  sender.join();
  EXPECT_EQ(completion.count, 1);
  EXPECT_EQ(completion.error, 0u);
  EXPECT_EQ(completion.bytes, kReportIdInputLength);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[4], 6);

  // CancelIo ends a pending one with ERROR_OPERATION_ABORTED; a later report is not lost.
  ASSERT_TRUE(ReadFileEx(handle.get(), buffer, sizeof buffer, &overlapped, Completion::Routine));
  EXPECT_TRUE(CancelIo(handle.get()));
  EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.error, DWORD(ERROR_OPERATION_ABORTED));
  device.Send({1, 5, 5, 5, 5});
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(handle.get(), buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(buffer[1], 5);
}

TEST_F(DeviceFileTest, WritesPassOneWholeReportWithItsIdByte) {
  const std::u16string path = AddOne();
  DeviceEnd device(tree.Node(0), O_RDONLY | O_NONBLOCK);  // the device side reads what is written
  // Write access only: a FIFO is one pipe, and a handle with read access would have the provider
  // read it too.
  Handle handle = Open(path, GENERIC_WRITE);
  ASSERT_TRUE(handle.valid()) << GetLastError();

  std::vector<uint8_t> report = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF};  // longer than one report
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(handle.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr));
  EXPECT_EQ(written, kVendorOutputLength);
  report.resize(kVendorOutputLength);
  EXPECT_EQ(device.Receive(64), report) << "hidraw takes the 0 ID byte of a device without IDs";

  EXPECT_FALSE(WriteFile(handle.get(), report.data(), kVendorOutputLength - 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_USER_BUFFER));
}

TEST_F(DeviceFileTest, OpenRefusals) {
  const std::u16string path = AddOne();
  struct Case {
    const char* what;
    std::u16string path;
    DWORD error;
    std::string cause;  // the host's call and reason kept beside the error
  };
  fs::remove(tree.Node(0));  // gone since the scan; sysfs still lists it
  const Case cases[] = {
      {"a node gone since the scan", path, ERROR_FILE_NOT_FOUND,
       "open(" + tree.Node(0).string() + "): No such file or directory (ENOENT)"},
      {"a path of the HID form that no node has",
       u"\\\\?\\hid#vid_0000&pid_0000#7&00000000&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
       ERROR_FILE_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Handle handle = Open(c.path, GENERIC_READ | GENERIC_WRITE);
    EXPECT_FALSE(handle.valid());
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(winapi::LastErrorCause(), c.cause);
  }
  // The system's refusals as CreateFileW reports them.
  EXPECT_EQ(hidraw::ErrorFromHidrawErrno(EACCES), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(hidraw::ErrorFromHidrawErrno(EPERM), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(hidraw::ErrorFromHidrawErrno(ENODEV), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

// A node the user may only read is a query-only device; one the user may not open is refused.
TEST_F(DeviceFileTest, NodePermissionsDecideBetweenQueryOnlyAndRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens a node whatever its mode";
  const std::u16string path = AddOne();
  ASSERT_EQ(chmod(tree.Node(0).c_str(), 0400), 0);
  Handle readWrite = Open(path, GENERIC_READ | GENERIC_WRITE);
  EXPECT_FALSE(readWrite.valid());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  Handle queryOnly = Open(path, 0);
  ASSERT_TRUE(queryOnly.valid());
  HIDD_ATTRIBUTES attributes{};
  EXPECT_TRUE(HidD_GetAttributes(queryOnly.get(), &attributes));
  EXPECT_EQ(attributes.ProductID, 0xFE12);

  ASSERT_EQ(chmod(tree.Node(0).c_str(), 0), 0);
  Handle refused = Open(path, 0);
  EXPECT_FALSE(refused.valid());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(DeviceFileTest, ReportRequestsOnANodeWithoutThemFailCleanly) {
  Handle handle = Open(AddOne(), GENERIC_READ | GENERIC_WRITE);
  ASSERT_TRUE(handle.valid());
  BYTE report[9] = {};
  // A FIFO knows no hidraw ioctls: the requests fail, nothing is reported as done. The thread keeps
  // the failing call and the system's text beside the error code.
  EXPECT_FALSE(HidD_GetFeature(handle.get(), report, sizeof report));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(winapi::LastErrorCause(), "HIDIOCGFEATURE(9): Inappropriate ioctl for device (ENOTTY)");
  EXPECT_FALSE(HidD_SetOutputReport(handle.get(), report, sizeof report));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(winapi::LastErrorCause(), "HIDIOCSOUTPUT(9): Inappropriate ioctl for device (ENOTTY)");
  // The buffer rules come first; an error without a cause leaves none of the one before.
  EXPECT_FALSE(HidD_GetFeature(handle.get(), report, 4));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(winapi::LastErrorCause(), "");
  EXPECT_FALSE(HidD_GetIndexedString(handle.get(), 1, report, sizeof report));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
  EXPECT_EQ(winapi::LastErrorCause(), "");
}

// What the trace channels write for a failing request, and an unsupported control code reported
// once however often it is sent.
TEST_F(DeviceFileTest, TheTraceShowsEachServiceAndControlCodeWithItsCause) {
  static std::mutex linesLock;
  static std::vector<std::string> lines;
  lines.clear();
  winapi::trace::SetSink([](std::string_view line) {
    std::lock_guard lock(linesLock);
    lines.emplace_back(line);
  });
  const auto taken = [] {
    std::lock_guard lock(linesLock);
    return std::exchange(lines, {});
  };
  Handle handle = Open(AddOne(), GENERIC_READ | GENERIC_WRITE);
  ASSERT_TRUE(handle.valid());
  BYTE report[9] = {3};

  const uint32_t before = winapi::trace::SetChannels(0);
  EXPECT_FALSE(HidD_GetFeature(handle.get(), report, sizeof report));
  EXPECT_TRUE(taken().empty()) << "nothing is written while the channels are off";

  winapi::trace::SetChannels(static_cast<uint32_t>(winapi::trace::Channel::Hid) |
                             static_cast<uint32_t>(winapi::trace::Channel::Ioctl));
  EXPECT_FALSE(HidD_GetFeature(handle.get(), report, sizeof report));
  std::vector<std::string> got = taken();
  ASSERT_EQ(got.size(), 2u);
  const std::regex ioctl(
      R"(\[ *[0-9]+\.[0-9]{6}\] [0-9]+ ioctl: file 0x[0-9a-f]+ IOCTL_HID_GET_FEATURE in 0 out 9 -> ERROR_NOT_SUPPORTED, 0 bytes )"
      R"(\(HIDIOCGFEATURE\(9\): Inappropriate ioctl for device \(ENOTTY\)\)\n)");
  EXPECT_TRUE(std::regex_match(got[0], ioctl)) << got[0];
  EXPECT_NE(got[1].find("] " + std::to_string(gettid()) + " hid: HidD_GetFeature("), std::string::npos) << got[1];
  EXPECT_NE(got[1].find(", report 3, 9) -> FALSE, ERROR_NOT_SUPPORTED (HIDIOCGFEATURE(9): Inappropriate ioctl for device "
                        "(ENOTTY))\n"),
            std::string::npos)
      << got[1];

  // A code no handle answers: the caller's error as on the system, one fixme line for the code.
  const DWORD unsupported = (0xBu << 16) | (0x333u << 2) | 2;
  for (int i = 0; i < 2; ++i) {
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(handle.get(), unsupported, nullptr, 0, report, sizeof report, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  }
  got = taken();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NE(got[0].find(" fixme: ioctl: unsupported control code 0x000b0cce (device type 0xb, function 819, method 2, "
                        "access 0)\n"),
            std::string::npos)
      << got[0];
  EXPECT_NE(got[1].find(" ioctl: file "), std::string::npos) << got[1];
  EXPECT_NE(got[1].find(" 0x000b0cce in 0 out 9 -> ERROR_INVALID_FUNCTION, 0 bytes\n"), std::string::npos) << got[1];
  EXPECT_NE(got[2].find(" 0x000b0cce in 0 out 9 -> ERROR_INVALID_FUNCTION, 0 bytes\n"), std::string::npos) << got[2];

  winapi::trace::SetChannels(before);
  winapi::trace::SetSink(nullptr);
}

// Vendor page without report IDs, input and feature reports of `bytes` data bytes each.
std::vector<uint8_t> LongReportsDescriptor(uint16_t bytes) {
  const auto low = static_cast<uint8_t>(bytes & 0xFF), high = static_cast<uint8_t>(bytes >> 8);
  return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
          0x96, low, high, 0x09, 0x02, 0x81, 0x02,  // input
          0x96, low, high, 0x09, 0x04, 0xB1, 0x02,  // feature
          0xC0};
}

TEST_F(DeviceFileTest, ReportsLongerThanTheIoctlsLengthFieldAreRefusedNotWrapped) {
  // hidraw's report ioctls carry the length in 14 bits: 16383 bytes reach the node (a FIFO, which
  // knows no ioctls), 16384 would wrap to a request of 0 bytes and are refused first.
  FakeHid longest;
  longest.Descriptor = LongReportsDescriptor(16382);  // 16383 bytes with the ID byte
  FakeHid tooLong;
  tooLong.Number = 1;
  tooLong.Descriptor = LongReportsDescriptor(16383);  // 16384
  tree.Add(longest);
  tree.Add(tooLong);
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 2u);

  struct Case {
    size_t device;
    ULONG length;
    DWORD getFeature, setFeature, getInput;
  };
  const Case cases[] = {
      {0, 16383, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
      {1, 16384, ERROR_INVALID_USER_BUFFER, ERROR_INVALID_USER_BUFFER, ERROR_INVALID_USER_BUFFER},
  };
  for (const Case& c : cases) {
    Handle handle = Open(found[c.device].path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(handle.valid());
    std::vector<BYTE> report(c.length, 0);
    EXPECT_FALSE(HidD_GetFeature(handle.get(), report.data(), c.length));
    EXPECT_EQ(GetLastError(), c.getFeature) << c.length;
    EXPECT_FALSE(HidD_SetFeature(handle.get(), report.data(), c.length));
    EXPECT_EQ(GetLastError(), c.setFeature) << c.length;
    EXPECT_FALSE(HidD_GetInputReport(handle.get(), report.data(), c.length));
    EXPECT_EQ(GetLastError(), c.getInput) << c.length;
  }
}

TEST_F(DeviceFileTest, RemovedDeviceEndsPendingAndLaterRequestsWithDeviceNotConnected) {
  const std::u16string path = AddOne();
  Handle handle = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(handle.valid());
  Completion completion;
  OVERLAPPED overlapped{};
  overlapped.hEvent = &completion;
  std::vector<BYTE> buffer(kVendorInputLength);
  ASSERT_TRUE(ReadFileEx(handle.get(), buffer.data(), kVendorInputLength, &overlapped, Completion::Routine));

  tree.Remove(0);
  provider.Rescan();
  EXPECT_EQ(SleepEx(1000, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.count, 1);
  EXPECT_EQ(completion.error, DWORD(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_EQ(completion.bytes, 0u);

  EXPECT_FALSE(ReadFileEx(handle.get(), buffer.data(), kVendorInputLength, &overlapped, Completion::Routine));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
  HIDD_ATTRIBUTES attributes{};
  EXPECT_FALSE(HidD_GetAttributes(handle.get(), &attributes));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(DeviceFileTest, NodeHangingUpEndsAPendingReadWithDeviceNotConnected) {
  Handle handle = Open(AddOne(), GENERIC_READ, FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(handle.valid());
  auto device = std::make_unique<DeviceEnd>(tree.Node(0));
  Completion completion;
  OVERLAPPED overlapped{};
  overlapped.hEvent = &completion;
  std::vector<BYTE> buffer(kVendorInputLength);
  ASSERT_TRUE(ReadFileEx(handle.get(), buffer.data(), kVendorInputLength, &overlapped, Completion::Routine));
  device.reset();  // the far end hangs up, as a hidraw node does when its device is gone
  EXPECT_EQ(SleepEx(1000, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.error, DWORD(ERROR_DEVICE_NOT_CONNECTED));
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(handle.get(), buffer.data(), kVendorInputLength, &read, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

}  // namespace
}  // namespace hidrawtest
