// tests/hid/ReadThreadTest.cpp - the device's read thread and its file I/O on the simulated bus.
//
// The read thread hands every report to the main thread through Synchronize, so these tests pump
// synchronized calls on the test's main thread (CheckSynchronize) until what they wait for has
// happened or a generous deadline has passed; nothing here asserts how fast anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

using namespace std::chrono_literals;

// Input only: 8 data bytes without report IDs, so InputReportByteLength is 9.
const std::vector<uint8_t> kVendor8 = {
    0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x08,        //   Report Count (8)
    0x09, 0x02,        //   Usage (2)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0xC0,              // End Collection
};

sim::DeviceSpec Vendor8Device() {
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.ReportDescriptor = kVendor8;
  return Spec;
}

struct TReceived {
  THidDevice* Dev = nullptr;
  uint8_t ReportID = 0;
  std::vector<uint8_t> Data;
};

struct TRecorder {
  std::vector<TReceived> Reports;
  std::vector<uint32_t> Errors;
  int OtherCalls = 0;
  void Data(THidDevice* Dev, uint8_t ReportID, const void* Data, uint16_t Size) {
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    Reports.push_back({Dev, ReportID, std::vector<uint8_t>(Bytes, Bytes + Size)});
  }
  void OtherData(THidDevice*, uint8_t, const void*, uint16_t) { ++OtherCalls; }
  void Throwing(THidDevice*, uint8_t, const void*, uint16_t) { throw std::runtime_error("handler"); }
  void DataError(THidDevice*, uint32_t Error) { Errors.push_back(Error); }

  THidDataEvent OnData() { return THidDataEvent::Bind<&TRecorder::Data>(this); }
  THidDataEvent OnOtherData() { return THidDataEvent::Bind<&TRecorder::OtherData>(this); }
  THidDataEvent OnThrowing() { return THidDataEvent::Bind<&TRecorder::Throwing>(this); }
  THidDataErrorEvent OnDataError() { return THidDataErrorEvent::Bind<&TRecorder::DataError>(this); }
};

// Runs synchronized calls until Done holds or the deadline passes; returns Done().
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Deadline = 10s) {
  const auto End = std::chrono::steady_clock::now() + Deadline;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return false;
    CheckSynchronize(10);
  }
  return true;
}

// Runs synchronized calls for a while, for tests that check that something does not happen.
void PumpFor(std::chrono::milliseconds Duration) {
  const auto End = std::chrono::steady_clock::now() + Duration;
  while (std::chrono::steady_clock::now() < End) CheckSynchronize(10);
}

// How often CancelIo was looked up in kernel32.dll, as CancelIO does at every call.
long CancelIoLookups() {
  const std::vector<std::string> Names = winapi::GetModuleStats(u"kernel32.dll").LookedUp;
  return std::count(Names.begin(), Names.end(), "CancelIo");
}

void SendReport(sim::DeviceId Id, const std::vector<uint8_t>& Report) {
  sim::Bus::Instance().SendInput(Id, Report);
}

// The recorder outlives the controller, which the fixture frees after the test: freeing it unplugs
// the lent devices and stops their read threads, which may still call the recorder's handlers.
class ReadThread : public HidSimTest {
protected:
  TRecorder R;
};

TEST_F(ReadThread, CannotBeCreatedDirectly) {
  try {
    THidDeviceReadThread Direct(false);
    FAIL() << "constructed";
  } catch (const EControllerError& E) {
    EXPECT_EQ(E.Message(), u"Direct creation of a TDeviceReadThread object is not allowed");
  }
}

TEST_F(ReadThread, DeliversTheReportIdAndTheBytesAfterIt) {
  const sim::DeviceId Id = Bus().Plug(Vendor8Device());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  Dev->SetOnData(R.OnData());
  THidDeviceReadThread* Thread = Access::DataThread(*Dev);
  ASSERT_TRUE(Thread);
  EXPECT_EQ(Thread->Report().size(), 9u);
  EXPECT_EQ(Thread->Device(), Dev);

  // The thread opens its read handle itself; a report sent before that would find no reader.
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  SendReport(Id, {0, 11, 12, 13, 14, 15, 16, 17, 18});
  ASSERT_TRUE(PumpUntil([&] { return !R.Reports.empty(); }));
  EXPECT_EQ(R.Reports[0].Dev, Dev);
  EXPECT_EQ(R.Reports[0].ReportID, 0);
  EXPECT_EQ(R.Reports[0].Data, (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18}));

  Dev->SetOnData(nullptr);
  EXPECT_EQ(Access::DataThread(*Dev), nullptr);
}

TEST_F(ReadThread, SizeCountsTheBytesReadAfterTheReportId) {
  THidDevice* Dev = PlugInCheckedOut(Vendor8Device());
  ASSERT_TRUE(Dev);
  Dev->SetOnData(R.OnData());
  Access::EndThread(*Dev);
  THidDeviceReadThread& Thread = *Access::DataThread(*Dev);
  const std::vector<uint8_t> Report = {7, 1, 2, 3, 4, 5, 6, 7, 8};

  struct Case {
    DWORD NumBytesRead;
    std::vector<uint8_t> Data;
  };
  for (const Case& C : {Case{9, {1, 2, 3, 4, 5, 6, 7, 8}}, Case{3, {1, 2}}, Case{1, {}}}) {
    R.Reports.clear();
    Access::Deliver(Thread, Report, C.NumBytesRead);
    ASSERT_EQ(R.Reports.size(), 1u) << C.NumBytesRead;
    EXPECT_EQ(R.Reports[0].ReportID, 7);
    EXPECT_EQ(R.Reports[0].Data, C.Data) << C.NumBytesRead;
  }
  Dev->SetOnData(nullptr);
  EXPECT_EQ(Access::DataThread(*Dev), nullptr);
}

TEST_F(ReadThread, StartsOnlyForACheckedOutDeviceWithReadWriteAccess) {
  THidDevice* Plain = PlugIn(WatchedDevice());
  sim::DeviceSpec QueryOnlySpec = MouseDevice();
  QueryOnlySpec.Faults.ReadWriteOpenFails = true;
  THidDevice* QueryOnly = PlugIn(QueryOnlySpec);
  ASSERT_TRUE(Plain && QueryOnly);
  ASSERT_FALSE(QueryOnly->HasReadWriteAccess());

  for (THidDevice* Dev : {Plain, QueryOnly}) {
    Dev->SetOnData(R.OnData());
    EXPECT_EQ(Access::DataThread(*Dev), nullptr) << "not checked out";
    ASSERT_TRUE(Dev->CheckOut());
  }
  EXPECT_NE(Access::DataThread(*Plain), nullptr) << "the check-out starts it";
  EXPECT_EQ(Access::DataThread(*QueryOnly), nullptr) << "no read/write access";
}

TEST_F(ReadThread, AnotherHandlerKeepsTheThreadAndNoHandlerFreesIt) {
  const sim::DeviceId Id = Bus().Plug(Vendor8Device());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  Dev->SetOnData(R.OnData());
  THidDeviceReadThread* Thread = Access::DataThread(*Dev);
  ASSERT_TRUE(Thread);

  Dev->SetOnData(R.OnOtherData());
  EXPECT_EQ(Access::DataThread(*Dev), Thread);
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  SendReport(Id, {0, 1});
  ASSERT_TRUE(PumpUntil([&] { return R.OtherCalls == 1; })) << "the new handler gets the next report";
  EXPECT_TRUE(R.Reports.empty());

  Dev->SetOnData(nullptr);
  EXPECT_EQ(Access::DataThread(*Dev), nullptr);
  EXPECT_FALSE(Dev->OnData().Assigned());
}

TEST_F(ReadThread, TimingSettingsTakeOnlyTheirRanges) {
  THidDevice* Dev = PlugIn(WatchedDevice());
  ASSERT_TRUE(Dev);
  Dev->SetThreadSleepTime(50);
  Dev->SetPollingDelayTime(20);
  for (int32_t Refused : {5, 9, 10001, 20000}) Dev->SetThreadSleepTime(Refused);
  for (int32_t Refused : {-1, 10001}) Dev->SetPollingDelayTime(Refused);
  EXPECT_EQ(Dev->ThreadSleepTime(), 50);
  EXPECT_EQ(Dev->PollingDelayTime(), 20);

  Dev->SetThreadSleepTime(10);
  Dev->SetPollingDelayTime(0);
  EXPECT_EQ(Dev->ThreadSleepTime(), 10);
  EXPECT_EQ(Dev->PollingDelayTime(), 0);
  Dev->SetThreadSleepTime(10000);
  Dev->SetPollingDelayTime(10000);
  EXPECT_EQ(Dev->ThreadSleepTime(), 10000);
  EXPECT_EQ(Dev->PollingDelayTime(), 10000);
}

TEST_F(ReadThread, AStopDuringAWaitEndsTheThreadWithItsReadCancelled) {
  THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
  ASSERT_TRUE(Dev);
  Dev->SetThreadSleepTime(20);
  Dev->SetOnData(R.OnData());
  // The record is the thread's while it runs: the test watches the handle the thread opens, then
  // gives it time to start its read.
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  PumpFor(50ms);
  const long LookupsBefore = CancelIoLookups();

  Dev->SetOnData(nullptr);
  EXPECT_EQ(Access::DataThread(*Dev), nullptr);
  EXPECT_EQ(CancelIoLookups(), LookupsBefore + 1) << "the thread cancels its own read";
  EXPECT_TRUE(HasOverlappedIoCompleted(&Access::OvlRead(*Dev))) << "the read ended with the thread";
  EXPECT_EQ(Dev->HidOverlappedReadResult(), 0u);
  EXPECT_TRUE(R.Reports.empty());
}

// Counts the calls that threads queue for the main thread, through the main thread's wake hook: a
// read thread that queues its delivery waits in Synchronize with the report it read.
class TQueuedCalls {
public:
  TQueuedCalls() {
    SetWakeMainThread([this] { ++FCount; });
  }
  ~TQueuedCalls() { SetWakeMainThread({}); }
  TQueuedCalls(const TQueuedCalls&) = delete;
  TQueuedCalls& operator=(const TQueuedCalls&) = delete;
  [[nodiscard]] int Count() const { return FCount; }

private:
  std::atomic<int> FCount{0};
};

// Sends Report to the checked-out device Id whose thread reads, and returns once the thread has read
// it and waits in Synchronize to hand it over. Nothing is pumped meanwhile, so it stays there.
void LeaveAReportInTheThreadsHand(sim::DeviceId Id, const std::vector<uint8_t>& Report) {
  TQueuedCalls Queued;
  ASSERT_TRUE(PumpUntil([&] { return sim::Bus::Instance().PendingReads(Id) > 0; }));
  const int Before = Queued.Count();
  SendReport(Id, Report);
  const auto End = std::chrono::steady_clock::now() + 10s;
  while (Queued.Count() == Before) {
    ASSERT_LT(std::chrono::steady_clock::now(), End) << "the thread did not hand the report over";
    std::this_thread::sleep_for(1ms);
  }
}

// What a handler saw of each report, the device's identity read during the call included: the
// device it is given is whole while it runs.
struct TWitness {
  struct TSeen {
    THidDevice* Dev;
    uint16_t VendorID;
    std::vector<uint8_t> Data;
  };
  std::vector<TSeen> Seen;
  std::function<void(THidDevice*)> Then;  // what the handler does after it noted the report
  void Data(THidDevice* Dev, uint8_t ReportID, const void* Data, uint16_t Size) {
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    std::vector<uint8_t> Report = {ReportID};
    Report.insert(Report.end(), Bytes, Bytes + Size);
    Seen.push_back({Dev, Dev->Attributes().VendorID, std::move(Report)});
    if (Then) Then(Dev);
  }
  THidDataEvent OnData() { return THidDataEvent::Bind<&TWitness::Data>(this); }
};

// A report the thread has read when its stop begins is not lost: the thread waits in Synchronize to
// hand it over, the stop's wait runs that call, and the handler that was assigned gets the report
// once, before the stop returns. So in every way of stopping: checking the device in, assigning no
// handler (the handler being replaced gets it: the thread stops before the new value is stored),
// freeing the device, and freeing the controller, which frees its devices.
TEST_F(ReadThread, AStopDeliversTheReportTheThreadHasInHand) {
  struct TCase {
    const char* Way;
    std::function<void(THidDevice*& Dev)> Stop;
  };
  const TCase Cases[] = {
      {"check-in", [this](THidDevice*& Dev) { Ctl->CheckIn(Dev); }},
      {"no handler", [](THidDevice*& Dev) { Dev->SetOnData(nullptr); }},
      {"device freed", [](THidDevice*& Dev) { delete std::exchange(Dev, nullptr); }},
      {"controller freed",
       [this](THidDevice*& Dev) {
         Ctl.reset();
         Dev = nullptr;
       }},
  };
  const std::vector<uint8_t> Report = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Way);
    if (!Ctl) Ctl = std::make_unique<THidDeviceController>(nullptr);
    const sim::DeviceId Id = Bus().Plug(Vendor8Device());
    THidDevice* Dev = TakeIn(Id);
    ASSERT_TRUE(Dev && Dev->CheckOut());
    THidDevice* const Stopped = Dev;
    TWitness Handler;
    Dev->SetOnData(Handler.OnData());
    LeaveAReportInTheThreadsHand(Id, Report);
    ASSERT_TRUE(Handler.Seen.empty());

    Case.Stop(Dev);
    EXPECT_EQ(Handler.Seen.size(), 1u) << "delivered during the stop";
    if (Handler.Seen.size() == 1) {
      EXPECT_EQ(Handler.Seen[0].Dev, Stopped);
      EXPECT_EQ(Handler.Seen[0].VendorID, Vendor8Device().VendorID);
      EXPECT_EQ(Handler.Seen[0].Data, Report);
    }
    if (Dev) {
      EXPECT_EQ(Access::DataThread(*Dev), nullptr);
      EXPECT_FALSE(Dev->OnData().Assigned()) << "the stop came first, then the empty handler";
    }
    PumpFor(20ms);
    EXPECT_EQ(Handler.Seen.size(), 1u) << "nothing after the stop";
    Bus().Unplug(Id);
  }
}

// The handler that a stop runs may stop the device once more: check it in, free it, or check in the
// device whose controller is being freed. The stop already waits for the thread, so that inner stop
// leaves the thread to it; the device is checked in or freed once, the outer operation touches
// nothing of a device that the handler freed, and the counters still add up to the entries.
TEST_F(ReadThread, AHandlerThatAStopRunsMayStopTheDeviceAgain) {
  struct TCase {
    const char* Way;
    bool Unplugged;  // the device leaves while the thread holds the report
    std::function<void(THidDevice*& Dev)> Stop;
    // Given the controller itself: the fixture's pointer to it is already empty while it is freed.
    std::function<void(THidDeviceController& Controller, THidDevice* Dev)> InHandler;
  };
  const auto CheckIn = [](THidDeviceController& Controller, THidDevice* Dev) { Controller.CheckIn(Dev); };
  const auto Free = [](THidDeviceController&, THidDevice* Dev) { delete Dev; };
  const TCase Cases[] = {
      {"check-in, checked in by the handler", false, [this](THidDevice*& Dev) { Ctl->CheckIn(Dev); },
       CheckIn},
      {"check-in of a vanished device, checked in by the handler", true,
       [this](THidDevice*& Dev) { Ctl->CheckIn(Dev); }, CheckIn},
      {"no handler, freed by the handler", false, [](THidDevice*& Dev) { Dev->SetOnData(nullptr); }, Free},
      {"freed, checked in by the handler", true, [](THidDevice*& Dev) { delete std::exchange(Dev, nullptr); },
       CheckIn},
      {"controller freed, checked in by the handler", false,
       [this](THidDevice*& Dev) {
         Ctl.reset();
         Dev = nullptr;
       },
       CheckIn},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Way);
    if (!Ctl) Ctl = std::make_unique<THidDeviceController>(nullptr);
    const sim::DeviceId Id = Bus().Plug(Vendor8Device());
    THidDevice* Dev = TakeIn(Id);
    ASSERT_TRUE(Dev && Dev->CheckOut());
    TWitness Handler;
    THidDeviceController* const Controller = Ctl.get();
    Handler.Then = [&](THidDevice* Seen) {
      if (Handler.Seen.size() == 1) Case.InHandler(*Controller, Seen);
    };
    Dev->SetOnData(Handler.OnData());
    LeaveAReportInTheThreadsHand(Id, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    if (Case.Unplugged) {
      Bus().Unplug(Id);
      Access::DoUnplug(*Dev);
      Access::Recount(*Ctl);
    }

    Case.Stop(Dev);
    EXPECT_EQ(Handler.Seen.size(), 1u);
    PumpFor(20ms);
    EXPECT_EQ(Handler.Seen.size(), 1u) << "nothing after the stop";
    if (!Ctl) continue;
    EXPECT_EQ(Ctl->NumCheckedOutDevices(), 0);
    EXPECT_EQ(Ctl->NumUnpluggedDevices(), 0);
    EXPECT_EQ(Ctl->NumCheckedInDevices(), static_cast<int32_t>(List().size()));
    for (THidDevice* Entry : List()) EXPECT_EQ(Access::DataThread(*Entry), nullptr);
    if (!Case.Unplugged) Bus().Unplug(Id);
    // Gone from the bus: the entries of earlier cases leave the list with the next scan.
    Ctl->DeviceChange();
  }
}

// A handler of another device that a stop runs may free the device being stopped, while that
// device's thread still waits for a read: the device stays whole until its thread has ended, and the
// stop touches nothing of it afterwards.
TEST_F(ReadThread, AnotherDevicesHandlerMayFreeTheDeviceBeingStopped) {
  const sim::DeviceId StoppedId = Bus().Plug(Vendor8Device());
  const sim::DeviceId OtherId = Bus().Plug(Vendor8Device());
  THidDevice* Stopped = TakeIn(StoppedId);
  THidDevice* Other = TakeIn(OtherId);
  ASSERT_TRUE(Stopped && Stopped->CheckOut() && Other && Other->CheckOut());
  TWitness StoppedHandler, OtherHandler;
  OtherHandler.Then = [&](THidDevice*) {
    if (OtherHandler.Seen.size() == 1) delete Stopped;
  };
  Stopped->SetOnData(StoppedHandler.OnData());
  Other->SetOnData(OtherHandler.OnData());
  ASSERT_TRUE(PumpUntil([&] { return Bus().PendingReads(StoppedId) > 0; }));
  LeaveAReportInTheThreadsHand(OtherId, {0, 1, 2, 3, 4, 5, 6, 7, 8});

  THidDevice* Held = Stopped;
  Ctl->CheckIn(Held);
  EXPECT_EQ(Held, nullptr);
  EXPECT_EQ(OtherHandler.Seen.size(), 1u);
  EXPECT_TRUE(StoppedHandler.Seen.empty());
  // Its entry now holds a fresh, checked-in object for the same interface.
  EXPECT_EQ(Ctl->NumCheckedInDevices(), 1);
  EXPECT_EQ(Ctl->NumCheckedOutDevices(), 1);
  Other->SetOnData(nullptr);
}

// The handler may stop its own thread: check the device in, take the handler away or free the
// device from inside OnData (or OnDataError). The thread waits in that very call, so waiting for it
// there would never end; it ends after the handler returns, and no further report reaches anyone.
TEST_F(ReadThread, AHandlerMayStopItsOwnThread) {
  struct TCase {
    const char* Way;
    bool FromError;
    std::function<void(THidDevice*& Dev)> Stop;
  };
  const TCase Cases[] = {
      {"check-in", false, [this](THidDevice*& Dev) { Ctl->CheckIn(Dev); }},
      {"no handler", false, [](THidDevice*& Dev) { Dev->SetOnData(nullptr); }},
      {"freed", false, [](THidDevice*& Dev) { delete std::exchange(Dev, nullptr); }},
      {"check-in on an error", true, [this](THidDevice*& Dev) { Ctl->CheckIn(Dev); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Way);
    const sim::DeviceId Id = Bus().Plug(Vendor8Device());
    THidDevice* Dev = TakeIn(Id);
    ASSERT_TRUE(Dev && Dev->CheckOut());
    Dev->SetThreadSleepTime(10);
    struct THandler {
      const TCase* Case;
      THidDevice* Dev;
      int Calls = 0;
      void Data(THidDevice*, uint8_t, const void*, uint16_t) { Stop(); }
      void Error(THidDevice*, uint32_t) { Stop(); }
      void Stop() {
        if (++Calls == 1) Case->Stop(Dev);
      }
    } Handler{&Case, Dev};
    Dev->SetOnDataError(THidDataErrorEvent::Bind<&THandler::Error>(&Handler));
    Dev->SetOnData(THidDataEvent::Bind<&THandler::Data>(&Handler));
    ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
    if (Case.FromError) {
      Bus().Unplug(Id);
      Access::DoUnplug(*Dev);
    } else {
      SendReport(Id, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    }
    ASSERT_TRUE(PumpUntil([&] { return Handler.Calls > 0; }));
    if (!Case.FromError) SendReport(Id, {0, 9, 9, 9, 9, 9, 9, 9, 9});
    PumpFor(50ms);
    EXPECT_EQ(Handler.Calls, 1) << "nothing after the stop";
    if (Case.FromError || std::string_view(Case.Way) == "freed") continue;
    // The device, still in the list, reads again with a new thread once checked out.
    if (!Dev->IsCheckedOut()) {
      ASSERT_TRUE(Dev->CheckOut());
    }
    TRecorder Again;
    Dev->SetOnData(Again.OnData());
    ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
    SendReport(Id, {0, 5, 5, 5, 5, 5, 5, 5, 5});
    EXPECT_TRUE(PumpUntil([&] { return Again.Reports.size() == 1; }));
    Dev->SetOnData(nullptr);
  }
}

// A device copies the controller's timing as it stands, which may be outside the device's ranges; the
// thread waits within them. A sleep time of -1 taken as it is would be an endless wait that never
// sees the stop (this test would hang), 0 would spin.
TEST_F(ReadThread, TimingCopiedFromTheControllerOutsideTheRangesStillStops) {
  for (int32_t SleepTime : {-1, 0}) {
    SCOPED_TRACE(SleepTime);
    Ctl->SetDevThreadSleepTime(SleepTime);
    Ctl->SetDevPollingDelayTime(-1);
    THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
    ASSERT_TRUE(Dev);
    EXPECT_EQ(Dev->ThreadSleepTime(), SleepTime) << "copied as it stands";
    TRecorder R;
    Dev->SetOnData(R.OnData());
    ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
    SendReport(Bus().Devices().back(), std::vector<uint8_t>(65, 7));
    ASSERT_TRUE(PumpUntil([&] { return R.Reports.size() == 1; }));
    PumpFor(50ms);  // the thread starts its next read and waits
    Dev->SetOnData(nullptr);
    EXPECT_EQ(Access::DataThread(*Dev), nullptr);
  }
}

TEST_F(ReadThread, AfterAnUnplugTheThreadReportsErrorsUntilStopped) {
  const sim::DeviceId Id = Bus().Plug(Vendor8Device());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  Dev->SetThreadSleepTime(10);
  Dev->SetOnDataError(R.OnDataError());
  Dev->SetOnData(R.OnData());
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));

  Bus().Unplug(Id);
  Access::DoUnplug(*Dev);
  ASSERT_TRUE(PumpUntil([&] { return R.Errors.size() >= 3; })) << "one error per wait slice";
  EXPECT_TRUE(R.Reports.empty()) << "the aborted read delivers nothing";
  EXPECT_NE(Access::DataThread(*Dev), nullptr);

  const long LookupsBefore = CancelIoLookups();
  Dev->SetOnData(nullptr);
  EXPECT_EQ(CancelIoLookups(), LookupsBefore) << "no read was pending";
  const std::size_t ErrorsAtStop = R.Errors.size();
  PumpFor(50ms);
  EXPECT_EQ(R.Errors.size(), ErrorsAtStop);
}

TEST_F(ReadThread, AnExceptionFromTheHandlerEndsTheThreadWhichIsKeptUntilStopped) {
  const sim::DeviceId Id = Bus().Plug(Vendor8Device());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  Dev->SetOnData(R.OnThrowing());
  THidDeviceReadThread* Thread = Access::DataThread(*Dev);
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  SendReport(Id, {0, 1});
  ASSERT_TRUE(PumpUntil([&] { return Thread->Finished(); }));
  EXPECT_TRUE(Thread->FatalException());

  Dev->SetOnData(R.OnData());
  EXPECT_EQ(Access::DataThread(*Dev), Thread) << "no second thread while the ended one is kept";
  Dev->SetOnData(nullptr);
  Dev->SetOnData(R.OnData());
  ASSERT_NE(Access::DataThread(*Dev), nullptr);
  EXPECT_FALSE(Access::DataThread(*Dev)->Finished());
  PumpFor(50ms);  // the new thread reads from the handle still open
  SendReport(Id, {0, 2});
  ASSERT_TRUE(PumpUntil([&] { return !R.Reports.empty(); }));
  EXPECT_EQ(R.Reports[0].Data[0], 2);
}

TEST_F(ReadThread, EveryReportArrivesOnceAndInOrder) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  constexpr uint64_t Count = 300;
  // Room for every report even if the reader fell behind completely.
  Dev->SetNumOverlappedBuffers(512);
  ASSERT_EQ(Dev->NumOverlappedBuffers(), 512);
  Dev->SetOnData(R.OnData());

  sim::ReportGenerator Generator;
  Generator.Start({.Device = Id, .RatePerSecond = 2000, .Count = Count});
  ASSERT_TRUE(PumpUntil([&] { return R.Reports.size() >= Count; }, 30s));
  Generator.Stop();
  PumpFor(30ms);
  ASSERT_EQ(R.Reports.size(), Count) << "no report twice";
  for (uint32_t I = 0; I < Count; ++I) {
    std::vector<uint8_t> Report = {R.Reports[I].ReportID};
    Report.insert(Report.end(), R.Reports[I].Data.begin(), R.Reports[I].Data.end());
    sim::SequencePayload Payload;
    ASSERT_TRUE(sim::DecodeSequencePayload(Report, Payload));
    ASSERT_EQ(Payload.Sequence, I);
  }
}

TEST_F(ReadThread, CancelIoNeedsAnOpenHandleOfItsKindAndTheSystemService) {
  THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
  ASSERT_TRUE(Dev);
  EXPECT_FALSE(Dev->CancelIO(omhRead)) << "closed";
  ASSERT_TRUE(Dev->OpenFileEx(omhRead));
  EXPECT_FALSE(Dev->CancelIO(omhWrite)) << "only the read handle is open";
  EXPECT_TRUE(Dev->CancelIO(omhRead));

  winapi::SetExportMissing(u"kernel32.dll", "CancelIo");
  EXPECT_FALSE(Dev->CancelIO(omhRead)) << "looked up at the call";
  winapi::SetExportMissing(u"kernel32.dll", "CancelIo", false);
  EXPECT_TRUE(Dev->CancelIO(omhRead));
}

// An overlapped read started and cancelled by the calling thread ends aborted, with 0 bytes.
TEST_F(ReadThread, OverlappedReadAndWriteOnTheCallingThread) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  std::vector<uint8_t> Out(65, 0);
  Out[1] = 0x42;
  ASSERT_TRUE(Dev->WriteFileEx(Out.data(), static_cast<DWORD>(Out.size()),
                               [](DWORD, DWORD, LPOVERLAPPED) {}));
  EXPECT_EQ(SleepEx(5000, TRUE), static_cast<DWORD>(WAIT_IO_COMPLETION));
  EXPECT_EQ(Dev->HidOverlappedWriteResult(), 65u);
  EXPECT_EQ(Bus().TakeOutput(Id), std::vector<std::vector<uint8_t>>{Out});

  std::vector<uint8_t> In(65, 0xEE);
  static DWORD CompletionError = 0;
  ASSERT_TRUE(Dev->ReadFileEx(In.data(), static_cast<DWORD>(In.size()),
                              [](DWORD Error, DWORD, LPOVERLAPPED) { CompletionError = Error; }));
  EXPECT_EQ(Dev->HidOverlappedReadResult(), 0u) << "still pending";
  EXPECT_EQ(Access::OvlRead(*Dev).hEvent, static_cast<HANDLE>(Dev));
  ASSERT_TRUE(Dev->CancelIO(omhRead));
  EXPECT_EQ(SleepEx(5000, TRUE), static_cast<DWORD>(WAIT_IO_COMPLETION));
  EXPECT_EQ(CompletionError, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(Dev->HidOverlappedReadResult(), 0u);

  Dev->CloseFileEx(omhWrite);
  EXPECT_EQ(Dev->HidOverlappedWriteResult(), 0u) << "closed handle";
}

TEST_F(ReadThread, SynchronousReadWriteAndFlushUseTheSynchronousHandle) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  std::vector<uint8_t> Buffer(65, 0);
  DWORD Moved = 0;
  const uint32_t CallsBefore = Bus().CreateFileCalls();
  EXPECT_FALSE(Dev->FlushQueue()) << "cannot be opened while checked in";
  EXPECT_FALSE(Dev->ReadFile(Buffer.data(), 65, Moved));
  EXPECT_FALSE(Dev->WriteFile(Buffer.data(), 65, Moved));
  EXPECT_EQ(Bus().CreateFileCalls(), CallsBefore);

  ASSERT_TRUE(Dev->CheckOut());
  Buffer[1] = 9;
  ASSERT_TRUE(Dev->WriteFile(Buffer.data(), 65, Moved));
  EXPECT_EQ(Moved, 65u);
  EXPECT_EQ(Bus().TakeOutput(Id), std::vector<std::vector<uint8_t>>{Buffer});

  SendReport(Id, {0, 1});
  ASSERT_TRUE(Dev->FlushQueue());
  EXPECT_NE(Dev->HidFileHandle(), INVALID_HANDLE_VALUE) << "left open";
  SendReport(Id, {0, 2});
  std::vector<uint8_t> In(65, 0xEE);
  ASSERT_TRUE(Dev->ReadFile(In.data(), 65, Moved));
  EXPECT_EQ(Moved, 65u);
  EXPECT_EQ(In[1], 2) << "the flushed report is gone";
}

TEST_F(ReadThread, BufferCountsAreSetOnTheirOwnHandleAndReadBack) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  ASSERT_TRUE(Dev->OpenFile());
  const int32_t Current = Dev->NumInputBuffers();
  ASSERT_GT(Current, 0);
  Dev->CloseFile();
  EXPECT_EQ(Dev->NumInputBuffers(), 0);

  const uint32_t CallsBefore = Bus().Counters(Id).CreateFileCalls;
  Dev->SetNumInputBuffers(0);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, CallsBefore) << "the current value opens nothing";

  Dev->SetNumInputBuffers(Current + 10);
  EXPECT_EQ(Dev->NumInputBuffers(), Current + 10);
  EXPECT_NE(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->HidOverlappedRead(), INVALID_HANDLE_VALUE);
  Dev->SetNumInputBuffers(1);  // below what the driver takes
  EXPECT_EQ(Dev->NumInputBuffers(), Current + 10) << "what the driver kept";

  Dev->SetNumOverlappedBuffers(Current + 20);
  EXPECT_EQ(Dev->NumOverlappedBuffers(), Current + 20);
  EXPECT_NE(Dev->HidOverlappedRead(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Dev->NumInputBuffers(), Current + 10);
}

}  // namespace
}  // namespace hid_test
