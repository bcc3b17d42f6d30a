// tests/vm/ReportsTest.cpp - reports between the controller's devices and real HID devices: feature,
// input and output reports byte-exact both ways, a device that never answers, and the read thread
// keeping up with a device that sends 1000 reports a second.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "tests/vm/VmFixture.h"
#include "uhid/InputStream.h"

namespace vm_test {
namespace {

// Report Size bytes: Number first (the report-ID byte, 0 without IDs), then bytes that differ from
// report to report.
std::vector<uint8_t> Pattern(uint8_t Number, size_t Size, uint8_t Seed) {
  std::vector<uint8_t> Report(Size);
  std::iota(Report.begin(), Report.end(), Seed);
  Report[0] = Number;
  return Report;
}

// The device as the kernel passes it reports: without the ID byte when the device has no IDs.
std::vector<uint8_t> AsSent(const std::vector<uint8_t>& Report, bool HasIds) {
  return HasIds ? Report : std::vector<uint8_t>(Report.begin() + 1, Report.end());
}

struct TRecorder {
  std::vector<std::vector<uint8_t>> Reports;  // report-ID byte first
  void Data(THidDevice*, uint8_t ReportID, const void* Data, uint16_t Size) {
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    std::vector<uint8_t> Report{ReportID};
    Report.insert(Report.end(), Bytes, Bytes + Size);
    Reports.push_back(std::move(Report));
  }
  THidDataEvent OnData() { return THidDataEvent::Bind<&TRecorder::Data>(this); }
};

// A numbered 64-byte report as OnData gets it from a device without report IDs: the ID byte 0 first.
std::vector<uint8_t> AsRead(uint32_t Sequence) {
  std::vector<uint8_t> Report{0};
  const std::vector<uint8_t> Data = uhid::NumberedReport(Sequence, 64);
  Report.insert(Report.end(), Data.begin(), Data.end());
  return Report;
}

// Pumps until report Count - 1 has arrived, or nothing more came for a second.
void WaitForReports(const TRecorder& Recorder, uint32_t Count) {
  const std::vector<uint8_t> Last = AsRead(Count - 1);
  size_t Seen = 0;
  Clock::time_point LastNews = Clock::now();
  PumpUntil([&] {
    if (Recorder.Reports.size() != Seen) {
      Seen = Recorder.Reports.size();
      LastNews = Clock::now();
    }
    const bool LastArrived = !Recorder.Reports.empty() && Recorder.Reports.back() == Last;
    return LastArrived || Clock::now() - LastNews > 1s;
  }, 60s);
}

// How many reports arrived in order, numbered from 0, before the first missing or wrong one.
uint32_t CountInOrder(const TRecorder& Recorder) {
  uint32_t InOrder = 0;
  for (const std::vector<uint8_t>& Report : Recorder.Reports) {
    if (Report != AsRead(InOrder)) break;
    ++InOrder;
  }
  return InOrder;
}

struct TReportCase {
  uhid::DeviceSpec Spec;
  bool HasIds;
  uint8_t InputId, OutputId, FeatureId;
};

class CheckedOutDevice : public VmTest {
protected:
  void Open(const uhid::DeviceSpec& Spec) {
    Device = std::make_unique<uhid::Device>(Spec);
    MakeController();
    ASSERT_TRUE(Ctl->CheckOutByID(Dev, Spec.VendorID, Spec.ProductID));
  }
  void TearDown() override {
    if (Dev) Ctl->CheckIn(Dev);
    VmTest::TearDown();
    Device.reset();
  }

  // Starts the read thread and waits until its read handle is open: the kernel queues reports only
  // for files open when they arrive.
  void StartReading(TRecorder& Recorder) {
    Dev->SetOnData(Recorder.OnData());
    ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  }

  // Sends 200 reports at 200 a second and waits until the last has arrived, then forgets them. Under
  // emulation the first pass through the read path translates its code, a stall of its own that
  // says nothing of the rate the path keeps up.
  void WarmUp(TRecorder& Recorder) {
    const auto Report = [](uint32_t Sequence) { return uhid::NumberedReport(100000 + Sequence, 64); };
    uhid::InputStream Stream(*Device, Report, 200, 200);
    std::vector<uint8_t> Last{0};
    const std::vector<uint8_t> Data = Report(199);
    Last.insert(Last.end(), Data.begin(), Data.end());
    ASSERT_TRUE(PumpUntil([&] { return !Recorder.Reports.empty() && Recorder.Reports.back() == Last; }, 30s));
    Recorder.Reports.clear();
  }

  std::unique_ptr<uhid::Device> Device;
  THidDevice* Dev = nullptr;
};

class RoundTrip : public CheckedOutDevice, public testing::WithParamInterface<TReportCase> {};

TEST_P(RoundTrip, FeatureInputAndOutputReportsAreByteExactBothWays) {
  const TReportCase& Case = GetParam();
  Open(Case.Spec);
  const HIDP_CAPS Caps = Dev->Caps();

  // Feature: set, seen by the device with its number, then read back (the device keeps what was set).
  const std::vector<uint8_t> Feature = Pattern(Case.FeatureId, Caps.FeatureReportByteLength, 0x40);
  std::vector<uint8_t> Buffer = Feature;
  ASSERT_TRUE(Dev->SetFeature(Buffer));
  EXPECT_EQ(Device->TakeSetReports(), (std::vector<uhid::Report>{{uhid::ReportType::Feature, Case.FeatureId, Feature}}));
  std::vector<uint8_t> Read(Caps.FeatureReportByteLength, 0);
  Read[0] = Case.FeatureId;
  ASSERT_TRUE(Dev->GetFeature(Read));
  EXPECT_EQ(Read, Feature);

  // Output, through HidD_SetOutputReport and through a write of the file: the kernel passes both to
  // the device's output channel, the whole buffer, the 0 byte of a device without IDs included.
  const std::vector<uint8_t> Output = Pattern(Case.OutputId, Caps.OutputReportByteLength, 0x80);
  auto OutputArrives = [&] {
    std::vector<uhid::Report> Received;
    PumpUntil([&] {
      for (uhid::Report& Report : Device->TakeOutput()) Received.push_back(std::move(Report));
      return !Received.empty();
    }, 5s);
    return Received;
  };
  Buffer = Output;
  ASSERT_TRUE(Dev->SetOutputReport(Buffer));
  EXPECT_EQ(OutputArrives(), (std::vector<uhid::Report>{{uhid::ReportType::Output, 0, Output}}));
  DWORD Written = 0;
  ASSERT_TRUE(Dev->WriteFile(Output.data(), static_cast<DWORD>(Output.size()), Written));
  EXPECT_EQ(Written, Output.size());
  EXPECT_EQ(OutputArrives(), (std::vector<uhid::Report>{{uhid::ReportType::Output, 0, Output}}));
  EXPECT_EQ(Device->TakeSetReports(), std::vector<uhid::Report>{});

  // Input, asked for and sent by the device.
  const std::vector<uint8_t> Input = Pattern(Case.InputId, Caps.InputReportByteLength, 0xC0);
  Device->SetAnswer(uhid::ReportType::Input, Case.InputId, Input);
  std::vector<uint8_t> Asked(Caps.InputReportByteLength, 0);
  Asked[0] = Case.InputId;
  ASSERT_TRUE(Dev->GetInputReport(Asked));
  EXPECT_EQ(Asked, Input);

  TRecorder Recorder;
  StartReading(Recorder);
  ASSERT_TRUE(Device->SendInput(AsSent(Input, Case.HasIds)));
  ASSERT_TRUE(PumpUntil([&] { return !Recorder.Reports.empty(); }, 5s));
  EXPECT_EQ(Recorder.Reports, std::vector<std::vector<uint8_t>>{Input});
}

INSTANTIATE_TEST_SUITE_P(Devices, RoundTrip,
                         testing::Values(TReportCase{WatchedSpec(), false, 0, 0, 0},
                                         TReportCase{NumberedSpec(), true, 1, 3, 2}),
                         [](const testing::TestParamInfo<TReportCase>& Info) {
                           return Info.param.HasIds ? std::string("WithReportIds") : std::string("WithoutReportIds");
                         });

struct TStallCase {
  const char* Name;
  uhid::RequestMode Mode;
};

class Stall : public CheckedOutDevice, public testing::WithParamInterface<TStallCase> {};

// The kernel gives up on a request the device leaves unanswered (after 5 s); the controller must
// pass the failure on, and must not wait for ever.
TEST_P(Stall, AFeatureRequestTheDeviceStallsFailsInsteadOfHanging) {
  Open(WatchedSpec());
  Device->SetRequestMode(GetParam().Mode, EPIPE);
  const int Before = Device->GetReportRequests();
  const Clock::time_point Start = Clock::now();
  auto Asked = std::async(std::launch::async, [this] {
    std::vector<uint8_t> Report(65, 0);
    return Dev->GetFeature(Report);
  });
  if (Asked.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "GetFeature still waits after 30 s";
    Device->Destroy();  // ends the request, so that the test can end
  }
  EXPECT_FALSE(Asked.get());
  EXPECT_EQ(Device->GetReportRequests(), Before + 1) << "the request reached the device";
  std::printf("vm_stall: mode=%s get_feature_failed_after_ms=%.0f\n", GetParam().Name, Milliseconds(Clock::now() - Start));

  std::vector<uint8_t> Report = Pattern(0, 65, 1);
  EXPECT_FALSE(Dev->SetFeature(Report));
}

INSTANTIATE_TEST_SUITE_P(Modes, Stall,
                         testing::Values(TStallCase{"NeverAnswer", uhid::RequestMode::NeverAnswer},
                                         TStallCase{"AnswerError", uhid::RequestMode::AnswerError}),
                         [](const testing::TestParamInfo<TStallCase>& Info) { return std::string(Info.param.Name); });

// The read thread against a device sending 1000 numbered reports a second: every one reaches OnData
// once, in order, byte-exact.
TEST_F(CheckedOutDevice, TheReadThreadTakesEveryReportAt1000PerSecond) {
  Open(WatchedSpec());
  TRecorder Recorder;
  StartReading(Recorder);
  WarmUp(Recorder);
  constexpr uint32_t Count = 1000;
  uhid::InputStream Stream(*Device, [](uint32_t Sequence) { return uhid::NumberedReport(Sequence, 64); }, 1000, Count);
  ASSERT_TRUE(PumpUntil([&] { return Stream.Done(); }, 30s));
  ASSERT_EQ(Stream.Sent(), Count);
  WaitForReports(Recorder, Count);
  const uint32_t InOrder = CountInOrder(Recorder);
  std::printf("vm_read: rate=1000 sent=%u received=%zu in_order=%u in_s=%.2f\n", Stream.Sent(),
              Recorder.Reports.size(), InOrder, Stream.Elapsed().count());
  EXPECT_EQ(Recorder.Reports.size(), Count) << "reports lost or doubled";
  EXPECT_EQ(InOrder, Count) << "report " << InOrder << " is not the one sent as number " << InOrder;
}

constexpr uint32_t kStallEvery = 500;
constexpr std::chrono::milliseconds kStall{100};

// An OnData that stalls for 100 ms every 500 reports, at 1000 reports a second: with 512 input buffers
// the read handle's ring holds what arrives meanwhile and nothing is lost. A plain read loop on the
// node with the same stalls loses reports, as the kernel keeps only about 64 per open file.
TEST_F(CheckedOutDevice, A512ReportRingRidesOutAHandlerThatStalls) {
  constexpr uint32_t Count = 2000;
  Open(WatchedSpec());
  struct TStallingRecorder : TRecorder {
    void Data(THidDevice* Dev, uint8_t ReportID, const void* Bytes, uint16_t Size) {
      TRecorder::Data(Dev, ReportID, Bytes, Size);
      if (Reports.size() % kStallEvery == 0) std::this_thread::sleep_for(kStall);
    }
  } Recorder;
  Dev->SetOnData(THidDataEvent::Bind<&TStallingRecorder::Data>(&Recorder));
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  Dev->SetNumOverlappedBuffers(512);
  ASSERT_EQ(Dev->NumOverlappedBuffers(), 512);
  WarmUp(Recorder);

  uhid::InputStream Stream(*Device, [](uint32_t Sequence) { return uhid::NumberedReport(Sequence, 64); }, 1000, Count);
  ASSERT_TRUE(PumpUntil([&] { return Stream.Done(); }, 30s));
  WaitForReports(Recorder, Count);
  const uint32_t InOrder = CountInOrder(Recorder);

  // The read thread stops while the recorder it hands reports to still lives.
  Ctl->CheckIn(Dev);

  // The same stalls in a plain loop on the node.
  const int Fd = open(Device->HidrawNode().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(Fd, 0) << errno;
  uhid::InputStream Plain(*Device, [](uint32_t Sequence) { return uhid::NumberedReport(Sequence, 64); }, 1000, Count);
  uint32_t PlainRead = 0;
  std::vector<uint8_t> Buffer(64);
  pollfd Wait{Fd, POLLIN, 0};
  while (poll(&Wait, 1, 1000) > 0 && read(Fd, Buffer.data(), Buffer.size()) > 0)
    if (++PlainRead % kStallEvery == 0) std::this_thread::sleep_for(kStall);
  close(Fd);
  std::printf("vm_stalling_handler: rate=1000 sent=%u ours_received=%zu ours_in_order=%u plain_read_loop_received=%u\n",
              Count, Recorder.Reports.size(), InOrder, PlainRead);
  EXPECT_EQ(Recorder.Reports.size(), Count);
  EXPECT_EQ(InOrder, Count);
  EXPECT_LT(PlainRead, Count) << "the kernel's own queue held every report through the stalls";
}

}  // namespace
}  // namespace vm_test
