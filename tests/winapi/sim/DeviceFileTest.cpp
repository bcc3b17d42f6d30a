// tests/winapi/sim/DeviceFileTest.cpp - CreateFileW, reads and writes on simulated devices: access and
// share modes, per-handle input rings, overlapped completions inside SleepEx, unplug and close under a
// pending read.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/winapi/sim/SimFixture.h"

namespace simtest {
namespace {

using namespace winapi::hid;

// Exercises simulated devices through the Win32 file calls: a test plugs a device into the bus,
// opens its path, and then plays both sides. Input goes in through bus.SendInput and comes out of
// ReadFile or ReadFileEx; output goes in through WriteFile or HidD_SetOutputReport and comes out
// of bus.TakeOutput. The first tests use blocking handles. The later fixture starts each test with
// an overlapped read already pending, whose routine reports through a global pointer and runs only
// while the issuing thread waits alertably.
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Byte 0 stays 0, as for a report without an ID, and the tag goes into byte 1, so the length must
// be at least 2.
std::vector<uint8_t> Report(uint8_t tag, size_t length = kVendorInputLength) {
  std::vector<uint8_t> report(length, 0);
  report[1] = tag;
  return report;
}

// Reads one report synchronously; the tag is its byte 1.
int ReadTag(HANDLE handle) {
  std::vector<uint8_t> buffer(kVendorInputLength);
  DWORD read = 0;
  // A short read counts as a failure too. The result -1 cannot be mistaken for a tag, which lies
  // between 0 and 255. With no report waiting, the call blocks until one arrives.
  if (!ReadFile(handle, buffer.data(), kVendorInputLength, &read, nullptr) || read != kVendorInputLength)
    return -1;
  return buffer[1];
}

class DeviceFileTest : public SimTest {};

TEST_F(DeviceFileTest, AccessModesAndRefusals) {
  struct Case {
    const char* what;
    sim::DeviceFaults faults;
    DWORD access;
    DWORD error;  // 0: opens
  };
  sim::DeviceFaults readWriteRefused;
  // Despite its name this fault also refuses read-only access, as the table shows; only an open
  // that asks for no access gets through.
  readWriteRefused.ReadWriteOpenFails = true;
  sim::DeviceFaults openRefused;
  openRefused.OpenFails = true;
  openRefused.OpenError = ERROR_GEN_FAILURE;
  const Case cases[] = {
      {"read/write", {}, kReadWrite, 0},
      {"read only", {}, GENERIC_READ, 0},
      {"write only", {}, GENERIC_WRITE, 0},
      {"query only", {}, 0, 0},
      {"read/write refused", readWriteRefused, kReadWrite, ERROR_ACCESS_DENIED},
      {"read refused", readWriteRefused, GENERIC_READ, ERROR_ACCESS_DENIED},
      {"query only still opens", readWriteRefused, 0, 0},
      {"refused entirely", openRefused, 0, ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) {
    // Each case plugs in a device of its own, so its counters start at zero and the expected
    // numbers do not depend on the cases before.
    sim::DeviceSpec spec = WatchedDevice();
    spec.Faults = c.faults;
    const sim::DeviceId id = bus.Plug(spec);
    Handle handle = Open(bus.DevicePath(id), c.access);
    EXPECT_EQ(handle.valid(), c.error == 0) << c.what;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // A refused open leaves no handle behind, but it is still counted as a CreateFile call.
    EXPECT_EQ(bus.Counters(id).OpenHandles, c.error == 0 ? 1u : 0u) << c.what;
    EXPECT_EQ(bus.Counters(id).CreateFileCalls, 1u) << c.what;
    handle.Close();
    EXPECT_EQ(bus.Counters(id).OpenHandles, 0u) << c.what;
    bus.Unplug(id);
  }
}

TEST_F(DeviceFileTest, PathsCompareWithoutCaseAndUnknownOnesDoNotExist) {
  const sim::DeviceId id = bus.Plug(WatchedDevice());
  std::u16string upper = bus.DevicePath(id);
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  EXPECT_TRUE(Open(upper).valid());
  EXPECT_FALSE(Open(bus.DevicePath(id) + u"x").valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Two opens were tried, but the one with the unknown path is not counted.
  EXPECT_EQ(bus.CreateFileCalls(), 1u);

  // The path is taken while the device is still plugged in, so the open below uses a name that was
  // valid a moment before.
  const std::u16string path = bus.DevicePath(id);
  bus.Unplug(id);
  EXPECT_FALSE(Open(path).valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DeviceFileTest, ShareModes) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  // The second open succeeds only if each side's share mode permits the other side's access. In
  // the fifth row the first handle shares reading only, so a writer is refused. In the sixth the
  // first handle shares everything, but the newcomer shares only writing while the first one
  // reads, so it is refused as well.
  const Case cases[] = {
      {kReadWrite, kShareAll, kReadWrite, kShareAll, true},
      {kReadWrite, 0, kReadWrite, kShareAll, false},
      {kReadWrite, kShareAll, kReadWrite, 0, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, false},
      {GENERIC_READ, kShareAll, GENERIC_WRITE, FILE_SHARE_WRITE, false},
      {kReadWrite, 0, 0, 0, true},  // query-only opens take no part
      {0, 0, kReadWrite, 0, true},
  };
  const sim::DeviceId id = bus.Plug(WatchedDevice());
  // All cases use the same device, so the handles of one case must be closed before the next
  // begins, or they would take part in its sharing check.
  for (const Case& c : cases) {
    Handle first = Open(bus.DevicePath(id), c.firstAccess, c.firstShare);
    ASSERT_TRUE(first.valid());
    Handle second = Open(bus.DevicePath(id), c.secondAccess, c.secondShare);
    EXPECT_EQ(second.valid(), c.secondOpens) << c.firstAccess << "/" << c.firstShare << " then "
                                             << c.secondAccess << "/" << c.secondShare;
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      // Repeating the refused open with the first handle closed shows that this handle was the
      // only obstacle.
      first.Close();
      EXPECT_TRUE(Open(bus.DevicePath(id), c.secondAccess, c.secondShare).valid()) << "once the first is closed";
    }
  }
}

TEST_F(DeviceFileTest, EveryReadHandleGetsEveryReportInOrder) {
  sim::DeviceId id;
  Handle a = PlugAndOpen(WatchedDevice(), id);
  Handle b = Open(bus.DevicePath(id), GENERIC_READ);
  Handle queryOnly = Open(bus.DevicePath(id), 0);
  for (uint8_t tag = 1; tag <= 3; ++tag) bus.SendInput(id, Report(tag));
  // The first handle is drained completely before the second is read, and the second still gets 1,
  // 2, 3. Reading on one handle therefore takes nothing from the other.
  for (HANDLE h : {a.get(), b.get()})
    for (int tag = 1; tag <= 3; ++tag) EXPECT_EQ(ReadTag(h), tag);

  uint8_t buffer[kVendorInputLength];
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(queryOnly.get(), buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // This handle was opened for reading only, so the write is refused for lack of access.
  EXPECT_FALSE(WriteFile(b.get(), buffer, kVendorOutputLength, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(DeviceFileTest, FullRingDropsTheOldestReport) {
  struct Case {
    ULONG buffers;  // 0: the default
    int sent;
  };
  // With the default ring of 32 and 40 reports sent, tags 8 to 39 survive; with 2 and 5, tags 3
  // and 4. With 512 and 520 the survivors are 8 to 519, and since a tag is one byte the last one
  // reads as 519 % 256 = 7.
  for (const Case c : {Case{0, 40}, Case{2, 5}, Case{512, 520}}) {
    sim::DeviceId id;
    Handle handle = PlugAndOpen(WatchedDevice(), id);
    if (c.buffers) {
      ASSERT_TRUE(HidD_SetNumInputBuffers(handle.get(), c.buffers));
    }
    ULONG ring = 0;
    ASSERT_TRUE(HidD_GetNumInputBuffers(handle.get(), &ring));
    for (int tag = 0; tag < c.sent; ++tag) bus.SendInput(id, Report(static_cast<uint8_t>(tag)));
    // Starts at the oldest survivor, sent minus ring. Starting any earlier would ask for dropped
    // reports, and the last reads would then block.
    for (int tag = c.sent - static_cast<int>(ring); tag < c.sent; ++tag)
      EXPECT_EQ(ReadTag(handle.get()), tag % 256) << "ring of " << ring;
    EXPECT_EQ(ring, c.buffers ? c.buffers : 32u);
    bus.Unplug(id);
  }
}

TEST_F(DeviceFileTest, ReportsAreCutOrPaddedAndBuffersMustHoldOne) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  // Three bytes are fewer than a report, so the rest has to arrive as zeros.
  bus.SendInput(id, std::vector<uint8_t>{0, 7, 8});
  std::vector<uint8_t> longReport(100, 0x55);
  bus.SendInput(id, longReport);

  // The filler differs from both 0 and 0x55, so a byte that the read failed to write shows up in
  // the comparisons.
  std::vector<uint8_t> buffer(3 * kVendorInputLength, 0xEE);
  DWORD read = 0;
  // One byte too few for a report is refused, and nothing is consumed: the next read still gets
  // both.
  EXPECT_FALSE(ReadFile(handle.get(), buffer.data(), kVendorInputLength - 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  // Both waiting reports fit into one read of two report lengths.
  ASSERT_TRUE(ReadFile(handle.get(), buffer.data(), 2 * kVendorInputLength, &read, nullptr));
  ASSERT_EQ(read, 2u * kVendorInputLength);
  std::vector<uint8_t> padded(kVendorInputLength, 0);
  padded[1] = 7;
  padded[2] = 8;
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + kVendorInputLength), padded);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + kVendorInputLength, buffer.begin() + 2 * kVendorInputLength),
            std::vector<uint8_t>(kVendorInputLength, 0x55));
}

TEST_F(DeviceFileTest, SynchronousReadWaitsForTheDevice) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  std::thread device([&] {
    // The pause gives the main thread time to block in its read. Should the report come first
    // after all, the read finds it waiting and the result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bus.SendInput(id, Report(9));
  });
  EXPECT_EQ(ReadTag(handle.get()), 9);
  device.join();
}

TEST_F(DeviceFileTest, WritesAreRecorded) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  std::vector<uint8_t> report = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xAA};  // one byte beyond the report
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(handle.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr));
  EXPECT_EQ(written, kVendorOutputLength);
  // A write shorter than a report is refused and must not be recorded; the final comparison would
  // show it as a third entry.
  EXPECT_FALSE(WriteFile(handle.get(), report.data(), kVendorOutputLength - 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  // Changing the caller's buffer now also shows that the first write was recorded by value, since
  // its byte 1 is still expected to be 1.
  report[1] = 0x11;
  ASSERT_TRUE(HidD_SetOutputReport(handle.get(), report.data(), kVendorOutputLength));
  // From here the buffer is reused to build the expected output: the surplus byte is cut off, the
  // copy keeps 0x11 for the second write, and byte 1 goes back to 1 for the first.
  report.resize(kVendorOutputLength);
  auto second = report;
  report[1] = 1;
  EXPECT_EQ(bus.TakeOutput(id), (std::vector<std::vector<uint8_t>>{report, second}));
  // Taking the output also empties it.
  EXPECT_TRUE(bus.TakeOutput(id).empty());
}

// ---- overlapped reads ----

struct Completion {
  // Polled by WaitForCompletion and raised last in OnRead, so a non-zero value means that the
  // other fields are filled in.
  std::atomic<int> calls = 0;
  DWORD error = 0;
  DWORD bytes = 0;
  std::thread::id thread;
};
// Where OnRead puts its results. It must point to a live object whenever a completion routine can
// still run; the fixture sets it before issuing the read and clears it after the last alertable
// wait.
Completion* current = nullptr;

void WINAPI OnRead(DWORD error, DWORD bytes, LPOVERLAPPED) {
  current->error = error;
  current->bytes = bytes;
  current->thread = std::this_thread::get_id();
  ++current->calls;
}

class OverlappedReadTest : public SimTest {
protected:
  // The order matters: the result pointer is set before the read is issued, and the handle needs
  // FILE_FLAG_OVERLAPPED for ReadFileEx to accept it.
  void SetUp() override {
    SimTest::SetUp();
    current = &completion;
    handle = PlugAndOpen(WatchedDevice(), id, GENERIC_READ, FILE_FLAG_OVERLAPPED);
    ASSERT_TRUE(handle.valid());
    ASSERT_TRUE(ReadFileEx(handle.get(), buffer.data(), kVendorInputLength, &overlapped, OnRead));
  }
  void TearDown() override {
    // Closing aborts a read that is still pending, which queues its routine; the alertable sleep
    // then runs it before the pointer is cleared.
    handle.Close();
    SleepEx(0, TRUE);  // let an aborted read's routine run while `completion` lives
    current = nullptr;
    SimTest::TearDown();
  }

  // Alertable waits until the completion routine has run (or five seconds have passed).
  DWORD WaitForCompletion() {
    // Waits in slices of 100 ms, so the deadline is noticed even if nothing ever completes. The
    // result is that of the last SleepEx: WAIT_IO_COMPLETION if a routine ran during it, 0 if it
    // timed out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    DWORD result = 0;
    while (completion.calls == 0 && std::chrono::steady_clock::now() < deadline) result = SleepEx(100, TRUE);
    return result;
  }

  Completion completion;
  sim::DeviceId id = 0;
  Handle handle;
  // The pending read uses this and the buffer after SetUp has returned, so both are members and
  // not locals.
  OVERLAPPED overlapped{};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kVendorInputLength);
};

TEST_F(OverlappedReadTest, CompletesInsideTheIssuingThreadsAlertableWait) {
  std::thread device([&] { bus.SendInput(id, Report(42)); });
  // Joining first makes sure the report has been delivered, so the routine not running in the next
  // wait is due to the kind of wait and not to timing.
  device.join();
  EXPECT_EQ(SleepEx(0, FALSE), 0u) << "a wait that is not alertable runs no routine";
  EXPECT_EQ(completion.calls, 0);
  EXPECT_EQ(WaitForCompletion(), static_cast<DWORD>(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.calls, 1);
  EXPECT_EQ(completion.error, 0u);
  EXPECT_EQ(completion.bytes, kVendorInputLength);
  EXPECT_EQ(completion.thread, std::this_thread::get_id());
  EXPECT_EQ(buffer[1], 42);
  DWORD count = 0;
  // The read is complete, so the call returns the count at once without having to wait.
  EXPECT_TRUE(GetOverlappedResult(handle.get(), &overlapped, &count, FALSE));
  EXPECT_EQ(count, kVendorInputLength);
}

TEST_F(OverlappedReadTest, UnplugEndsThePendingReadAndLaterRequests) {
  bus.Unplug(id);
  EXPECT_EQ(WaitForCompletion(), static_cast<DWORD>(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_EQ(completion.bytes, 0u);

  // This request fails on the spot instead of through the routine, so no further completion
  // follows. Reusing the buffer and the OVERLAPPED is fine because the first read has ended.
  EXPECT_FALSE(ReadFileEx(handle.get(), buffer.data(), kVendorInputLength, &overlapped, OnRead));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  HIDD_ATTRIBUTES attributes{};
  EXPECT_FALSE(HidD_GetAttributes(handle.get(), &attributes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(OverlappedReadTest, ClosingTheHandleAbortsThePendingRead) {
  handle.Close();
  // The routine still runs after its handle is gone, with the abort error and no bytes, so
  // whatever it touches must outlive the close.
  EXPECT_EQ(WaitForCompletion(), static_cast<DWORD>(WAIT_IO_COMPLETION));
  EXPECT_EQ(completion.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(completion.bytes, 0u);
  EXPECT_EQ(bus.Counters(id).OpenHandles, 0u);
  bus.SendInput(id, Report(1));  // nobody left to deliver to
}

}  // namespace
}  // namespace simtest
