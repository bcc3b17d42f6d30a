// tests/winapi/sim/BusEventsTest.cpp - what the bus does on its own: device-change broadcasts on plug
// and unplug, forgetting unplugged devices, and the report generator's paced, numbered reports.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/winapi/sim/SimFixture.h"

namespace simtest {
namespace {

using namespace winapi::hid;

// Counts the device-change messages dispatched to a window; lParam must be 0 (the broadcast's).
int deviceChanges = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE && wParam == DBT_DEVNODES_CHANGED && lParam == 0) ++deviceChanges;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow(HWND parent) {
  static const std::u16string kClass = u"MarvikSimBusTestWindow";
  static const ATOM atom = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.lpszClassName = winapi::WStr(kClass);
    return RegisterClassW(&windowClass);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, winapi::WStr(kClass), nullptr, 0, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
}

void DispatchWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class BusEventsTest : public SimTest {};

TEST_F(BusEventsTest, PlugAndUnplugReachTopLevelWindowsOnly) {
  HWND topLevel = MakeWindow(nullptr);
  ASSERT_NE(topLevel, nullptr);
  DispatchWaiting();
  deviceChanges = 0;

  const sim::DeviceId id = bus.Plug(WatchedDevice());
  DispatchWaiting();
  EXPECT_EQ(deviceChanges, 1);
  bus.Unplug(id);
  bus.Unplug(id);  // already gone: no second broadcast
  DispatchWaiting();
  EXPECT_EQ(deviceChanges, 2);

  DestroyWindow(topLevel);
  HWND messageOnly = MakeWindow(HWND_MESSAGE);
  deviceChanges = 0;
  bus.Plug(WatchedDevice());
  DispatchWaiting();
  EXPECT_EQ(deviceChanges, 0);
  DestroyWindow(messageOnly);
}

TEST_F(BusEventsTest, UnpluggedDevicesAreForgottenOnceNoHandleRefersToThem) {
  for (int cycle = 0; cycle < 1000; ++cycle) bus.Unplug(bus.Plug(WatchedDevice()));
  EXPECT_EQ(bus.UnpluggedRecords(), 0u);
  EXPECT_TRUE(bus.Devices().empty());

  // An open handle keeps its device's record readable after the unplug.
  sim::DeviceId held;
  Handle handle = PlugAndOpen(WatchedDevice(), held);
  ASSERT_TRUE(handle.valid());
  ASSERT_TRUE(HidD_SetOutputReport(handle.get(), std::vector<uint8_t>(kVendorOutputLength, 7).data(),
                                   kVendorOutputLength));
  bus.Unplug(held);
  EXPECT_EQ(bus.UnpluggedRecords(), 1u);
  EXPECT_EQ(bus.Counters(held).OpenHandles, 1u);
  EXPECT_EQ(bus.TakeOutput(held).size(), 1u);

  // Once it is closed, the bus lets the device go at its next plug or unplug.
  handle.Close();
  bus.Unplug(bus.Plug(WatchedDevice()));
  EXPECT_EQ(bus.UnpluggedRecords(), 0u);
}

// A report sent to a device that is not on the bus goes nowhere, and the call says so: while a handle
// of the unplugged device is still open, once the bus has forgotten it, and for an id never plugged
// in. The counters of a forgotten device are zeros, and asking keeps nothing of it.
TEST_F(BusEventsTest, AReportToADeviceThatLeftIsDroppedAndTheCallSaysSo) {
  const std::vector<uint8_t> report(kVendorInputLength, 7);
  sim::DeviceId id = 0;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  ASSERT_TRUE(handle.valid());
  EXPECT_TRUE(bus.SendInput(id, report)) << "plugged in";
  std::vector<uint8_t> buffer(kVendorInputLength);
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(handle.get(), buffer.data(), kVendorInputLength, &read, nullptr));
  EXPECT_EQ(buffer, report);

  bus.Unplug(id);
  EXPECT_FALSE(bus.SendInput(id, report)) << "unplugged, a handle still open";
  EXPECT_EQ(bus.Counters(id).OpenHandles, 1u);
  handle.Close();
  bus.Unplug(bus.Plug(WatchedDevice()));
  ASSERT_EQ(bus.UnpluggedRecords(), 0u) << "forgotten";

  EXPECT_FALSE(bus.SendInput(id, report)) << "forgotten";
  EXPECT_FALSE(bus.SendInput(0xFFFFFFF0u, report)) << "never plugged in";
  const sim::DeviceCounters counters = bus.Counters(id);
  EXPECT_EQ(counters.OpenHandles, 0u);
  EXPECT_EQ(counters.CreateFileCalls, 0u);
  EXPECT_EQ(counters.ReadWriteOpens, 0u);
  EXPECT_EQ(counters.QueryOnlyOpens, 0u);
  EXPECT_EQ(bus.PendingReads(id), 0u);
  EXPECT_EQ(bus.UnpluggedRecords(), 0u);
  EXPECT_THROW(bus.TakeOutput(id), std::out_of_range) << "what it wrote is gone with it";

  // A collection without an input report sends none.
  sim::DeviceSpec outputOnly = WatchedDevice();
  outputOnly.ReportDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                 0x75, 0x08, 0x09, 0x03, 0x95, 0x08, 0x91, 0x02, 0xC0};
  EXPECT_FALSE(bus.SendInput(bus.Plug(outputOnly), report));
}

// A thread that sends to a device, as a generator or a player does, asks whether reads are pending,
// sends and looks at the counters over and over, while the main thread plugs the device, opens it,
// unplugs it in the middle of those calls and closes its last handle, after which the bus forgets it.
// Every call answers throughout; none throws, and the thread goes on to the end.
TEST_F(BusEventsTest, ASenderGoesOnWhileItsDeviceLeaves) {
  std::atomic<sim::DeviceId> target{0};
  std::atomic<uint64_t> rounds{0};
  std::atomic<bool> stop{false}, ended{false};
  std::string failure;  // the sender's, read once it has ended
  std::thread sender([&] {
    const std::vector<uint8_t> report(kVendorInputLength, 0x5A);
    try {
      while (!stop) {
        if (const sim::DeviceId id = target) {
          static_cast<void>(bus.PendingReads(id));
          bus.SendInput(id, report);
          static_cast<void>(bus.Counters(id));
        }
        ++rounds;
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    ended = true;
  });
  // Lets the sender make a few rounds with the device as it is now.
  const auto letSend = [&] {
    const uint64_t from = rounds;
    while (rounds < from + 3 && !ended) std::this_thread::yield();
  };
  for (int cycle = 0; cycle < 50 && !ended; ++cycle) {
    sim::DeviceId id = 0;
    Handle handle = PlugAndOpen(WatchedDevice(), id);
    ASSERT_TRUE(handle.valid());
    target = id;
    letSend();
    bus.Unplug(id);
    letSend();
    handle.Close();
    // Forgotten now, unless the sender's call held it at that moment: then at the next plug.
    bus.Unplug(bus.Plug(WatchedDevice()));
    EXPECT_LE(bus.UnpluggedRecords(), 1u) << "the bus does not grow";
    letSend();
  }
  stop = true;
  sender.join();
  EXPECT_EQ(failure, "") << "the sender ended with an exception";
  bus.Unplug(bus.Plug(WatchedDevice()));
  EXPECT_EQ(bus.UnpluggedRecords(), 0u) << "nothing kept of the devices that left";
}

TEST_F(BusEventsTest, GeneratorSendsNumberedReportsInOrder) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  ASSERT_TRUE(HidD_SetNumInputBuffers(handle.get(), 512));
  constexpr uint32_t kCount = 300;
  sim::ReportGenerator generator;
  sim::GeneratorOptions options;
  options.Device = id;
  options.RatePerSecond = 5000;
  options.Count = kCount;
  generator.Start(options);

  auto previousTime = std::chrono::steady_clock::time_point::min();
  std::vector<uint8_t> buffer(kVendorInputLength);
  for (uint32_t expected = 0; expected < kCount; ++expected) {
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(handle.get(), buffer.data(), kVendorInputLength, &read, nullptr));
    sim::SequencePayload payload;
    ASSERT_TRUE(sim::DecodeSequencePayload(buffer, payload));
    ASSERT_EQ(payload.Sequence, expected);
    EXPECT_GE(payload.SentAt, previousTime);
    EXPECT_LE(payload.SentAt, std::chrono::steady_clock::now());
    previousTime = payload.SentAt;
  }
  generator.Stop();
  EXPECT_EQ(generator.Sent(), kCount);
  EXPECT_FALSE(generator.Running());
}

// A generator whose first report waits for a reader stops waiting when the device leaves: a device
// that is gone has no reader to wait for, whether the bus still keeps its record or has forgotten it.
TEST_F(BusEventsTest, AGeneratorWaitingForAReaderGoesOnOnceTheDeviceLeft) {
  for (const bool handleOpen : {false, true}) {
    SCOPED_TRACE(handleOpen ? "a handle without a read open" : "forgotten");
    sim::DeviceId id = 0;
    Handle handle = PlugAndOpen(WatchedDevice(), id);
    if (!handleOpen) handle.Close();
    sim::ReportGenerator generator;
    sim::GeneratorOptions options;
    options.Device = id;
    options.RatePerSecond = 1000;
    options.Count = 3;
    options.FirstWaitsForReader = true;
    generator.Start(options);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(generator.Sent(), 0u) << "no read pending yet";
    bus.Unplug(id);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (generator.Running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(generator.Running()) << "still waiting for a reader of a device that left";
    EXPECT_EQ(generator.Sent(), 3u);
  }
}

TEST_F(BusEventsTest, GeneratorStopsOnRequestAndWritesText) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  sim::ReportGenerator generator;
  sim::GeneratorOptions options;
  options.Device = id;
  options.RatePerSecond = 50;
  options.Payload = sim::GeneratorOptions::PayloadKind::Text;
  options.Text = "Hello";
  generator.Start(options);

  std::vector<uint8_t> buffer(kVendorInputLength);
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(handle.get(), buffer.data(), kVendorInputLength, &read, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data() + 1)), "Hello #0");
  EXPECT_TRUE(generator.Running());
  generator.Stop();
  EXPECT_FALSE(generator.Running());
  const uint64_t sent = generator.Sent();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(generator.Sent(), sent) << "nothing is sent after Stop";
  EXPECT_THROW(generator.Start(sim::GeneratorOptions{}), std::out_of_range);
}

}  // namespace
}  // namespace simtest
