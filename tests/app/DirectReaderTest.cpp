// tests/app/DirectReaderTest.cpp - reading the device files directly, on the simulated bus: every
// report in order with its time, also those still in the driver's buffers at Stop, the reports of
// several top-level collections in the order the device sent them, a device that goes away named, a
// path that cannot be opened refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/cli/DirectReader.h"
#include "platform/Hid.h"
#include "platform/SetupApi.h"
#include "rtl/Utf16.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/sim/SampleDevices.h"
#include "winapi/sim/SimBus.h"

namespace {

// A report of Length bytes (at least 3) that carries Number in bytes 1 and 2, little endian, and Fill
// in every other byte. Made by growing the first three bytes: written by index into a vector of
// Length bytes, the number trips GCC's overflow warning at -O2 and above, as GCC cannot bound Length.
std::vector<uint8_t> NumberedReport(std::size_t Length, int Number, uint8_t Fill) {
  std::vector<uint8_t> Report = {Fill, static_cast<uint8_t>(Number), static_cast<uint8_t>(Number >> 8)};
  Report.resize(Length, Fill);
  return Report;
}

class DirectReader : public testing::Test {
protected:
  void SetUp() override {
    winapi::ResetLoader();
    Bus().Reset();
    Bus().Activate();
    ASSERT_TRUE(LoadHid());
  }
  void TearDown() override {
    UnloadHid();
    Bus().Reset();
    Bus().Deactivate();
    winapi::ResetLoader();
  }
  static sim::Bus& Bus() { return sim::Bus::Instance(); }

  // Takes batches until Done says so or five seconds have passed; the reports' bytes are copied.
  template <class TDone>
  static void TakeUntil(TDirectReader& Reader, std::vector<std::vector<uint8_t>>& Reports,
                        std::vector<TDirectReader::TClock::time_point>& Times,
                        std::vector<std::string>& Errors, TDone Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TDirectReader::TBatch Batch;
    while (!Done() && std::chrono::steady_clock::now() < Deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Reader.Take(Batch);
      EXPECT_EQ(Batch.Dropped, 0u);
      for (const TDirectReader::TReport& Report : Batch.Reports) {
        EXPECT_EQ(Report.Interface, 0u);
        Reports.emplace_back(Report.Bytes.begin(), Report.Bytes.end());
        Times.push_back(Report.At);
      }
      Errors.insert(Errors.end(), Batch.Errors.begin(), Batch.Errors.end());
    }
  }
};

// More reports than the system's default buffer count, sent at once: the reader asked for enough
// buffers, so every one arrives, in order, whole and with times that do not go back. Unplugging ends
// the reading with the device's path in the error.
TEST_F(DirectReader, EveryReportInOrderThenTheUnplugNamed) {
  const sim::DeviceId Id = Bus().Plug(sim::WatchedDeviceSpec());
  const std::size_t Length = Bus().InputReportByteLength(Id);
  ASSERT_GE(Length, 3u) << "a report carries its number in bytes 1 and 2";
  const std::u16string Path = Bus().DevicePath(Id);
  TDirectReader Reader({{Path, Length}});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the first reads are pending
  constexpr int Count = 400;
  for (int I = 0; I < Count; ++I) {
    Bus().SendInput(Id, NumberedReport(Length, I, 0));
  }
  std::vector<std::vector<uint8_t>> Reports;
  std::vector<TDirectReader::TClock::time_point> Times;
  std::vector<std::string> Errors;
  TakeUntil(Reader, Reports, Times, Errors, [&] { return Reports.size() >= Count; });
  ASSERT_EQ(Reports.size(), static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    ASSERT_EQ(Reports[I].size(), Length);
    EXPECT_EQ(Reports[I][1] | Reports[I][2] << 8, I);
    if (I > 0) {
      EXPECT_LE(Times[I - 1], Times[I]);
    }
  }

  Bus().Unplug(Id);
  TakeUntil(Reader, Reports, Times, Errors, [&] { return !Errors.empty(); });
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].rfind("reading " + Utf16ToUtf8(Path) + " failed: ", 0), 0u) << Errors[0];
  EXPECT_EQ(Reports.size(), static_cast<std::size_t>(Count));
}

// Reports sent in a quick run end up in the driver's buffers while the reader waits between two
// reads (or while the routine of the read they completed has yet to run): Stop still takes every
// one, whole and in order. Each round ends at a different point of the reader's cycle.
TEST_F(DirectReader, StopTakesWhatTheDriverHolds) {
  const sim::DeviceId Id = Bus().Plug(sim::WatchedDeviceSpec());
  const std::size_t Length = Bus().InputReportByteLength(Id);
  ASSERT_GE(Length, 3u) << "a report carries its number in bytes 1 and 2";
  for (const int Count : {1, 2, 3, 10, 60, 300}) {
    SCOPED_TRACE(Count);
    TDirectReader Reader({{Bus().DevicePath(Id), Length}});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the first read is pending
    for (int I = 0; I < Count; ++I) {
      Bus().SendInput(Id, NumberedReport(Length, I, 0x5A));
    }
    Reader.Stop();
    TDirectReader::TBatch Batch;
    Reader.Take(Batch);
    EXPECT_TRUE(Batch.Errors.empty());
    EXPECT_EQ(Batch.Dropped, 0u);
    ASSERT_EQ(Batch.Reports.size(), static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I) {
      const std::span<const uint8_t> Report = Batch.Reports[I].Bytes;
      ASSERT_EQ(Report.size(), Length);
      EXPECT_EQ(Report[1] | Report[2] << 8, I);
      EXPECT_EQ(Report.back(), 0x5A);
    }
  }
}

// Two top-level collections: report 1 (4 data bytes) in the first, report 4 (2 data bytes) in the
// second, as a touch screen's finger and pen reports are.
std::vector<uint8_t> TwoCollections() {
  return {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x85, 0x01, 0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08,
          0x95, 0x04, 0x09, 0x02, 0x81, 0x02, 0xc0, 0x06, 0x00, 0xff, 0x09, 0x03, 0xa1, 0x01, 0x85, 0x04,
          0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x02, 0x09, 0x04, 0x81, 0x02, 0xc0};
}

// The reports of the two collections alternate in uneven runs, microseconds apart, in bursts that
// outrun the reader's reads: whichever interface's read completes first, the stream has them as
// sent, with times that do not go back. Stopping in the middle of a burst keeps that order too.
TEST_F(DirectReader, TheCollectionsOfADeviceInTheOrderSent) {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x04f3;
  Spec.ProductID = 0x000c;
  Spec.Product = u"Touch Screen";
  Spec.ReportDescriptor = TwoCollections();
  const std::vector<sim::DeviceId> Ids = Bus().PlugDevice(Spec);
  ASSERT_EQ(Ids.size(), 2u);
  for (const bool StopEarly : {false, true}) {
    SCOPED_TRACE(StopEarly ? "stopped in a burst" : "read to the end");
    TDirectReader Reader({{Bus().DevicePath(Ids[0]), Bus().InputReportByteLength(Ids[0])},
                          {Bus().DevicePath(Ids[1]), Bus().InputReportByteLength(Ids[1])}});
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((Bus().PendingReads(Ids[0]) == 0 || Bus().PendingReads(Ids[1]) == 0) &&
           std::chrono::steady_clock::now() < Until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // A sequence number in the first data byte.
    constexpr int Count = 600;
    std::vector<uint8_t> Sent;
    for (int I = 0; I < Count; ++I) {
      const uint8_t Sequence = static_cast<uint8_t>(I);
      if ((I % 7) % 3 == 1)
        Bus().SendInput(Ids[1], std::vector<uint8_t>{0x04, Sequence, 0x00});
      else
        Bus().SendInput(Ids[0], std::vector<uint8_t>{0x01, Sequence, 0x00, 0x00, 0x00});
      Sent.push_back(Sequence);
      if (I % 50 == 49) std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    if (StopEarly) Reader.Stop();
    std::vector<uint8_t> Read;
    std::vector<TDirectReader::TClock::time_point> Times;
    TDirectReader::TBatch Batch;
    while (Read.size() < Sent.size() && std::chrono::steady_clock::now() < Until + std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Reader.Take(Batch);
      EXPECT_EQ(Batch.Dropped, 0u);
      for (const TDirectReader::TReport& Report : Batch.Reports) {
        ASSERT_GE(Report.Bytes.size(), 2u);
        EXPECT_EQ(Report.Interface, Report.Bytes[0] == 0x01 ? 0u : 1u);
        Read.push_back(Report.Bytes[1]);
        Times.push_back(Report.At);
      }
    }
    EXPECT_EQ(Read, Sent);
    EXPECT_TRUE(std::is_sorted(Times.begin(), Times.end()));
  }
}

TEST_F(DirectReader, APathThatCannotBeOpenedIsRefusedByName) {
  try {
    TDirectReader Reader({{u"\\\\?\\hid#vid_dead&pid_beef#0#{4d1e55b2-f16f-11cf-88cb-001111000030}", 65}});
    FAIL() << "opened";
  } catch (const std::runtime_error& E) {
    EXPECT_NE(std::string(E.what()).find("cannot open \\\\?\\hid#vid_dead&pid_beef"), std::string::npos)
        << E.what();
  }
}

}  // namespace
