// bench/vm/ReadBench.cpp - our read path (read thread, Synchronize, OnData on the main thread, through
// THidDeviceController and THidDevice) beside a plain read loop on hidapi, on one uhid generator.
//
// The readers take turns on the same device: ours reads only during its trials (the device is
// checked in for the peer's), the peer's file is open only during its own.
#include "bench/vm/VmBench.h"

#include <hidapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"
#include "winapi/hidraw/Hidraw.h"

namespace vm_bench {
namespace {

// Rates tried, lowest first, for the highest one each reader carries without a loss.
constexpr double kLadder[] = {250, 500, 1000, 2000, 3000, 4000, 5000, 7500, 10000, 15000, 20000, 30000, 50000};
constexpr double kTrialSeconds = 2;
constexpr uint32_t kFixedRateCount = 10000;
constexpr uint32_t kFloodCount = 30000;

void PumpOnce(int TimeoutMs) {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
  CheckSynchronize(TimeoutMs);
}

class TOurReader final : public TReader {
public:
  TOurReader() {
    hidraw::Provider::Instance().Activate();
    FCtl = std::make_unique<THidDeviceController>(nullptr);
    PumpOnce(0);
    if (!FCtl->CheckOutByID(FDev, 0x04D8, 0xFE12)) throw std::runtime_error("ours: the bench device cannot be checked out");
    FDev->SetOnData(THidDataEvent::Bind<&TOurReader::Data>(this));
    const Clock::time_point Deadline = Clock::now() + std::chrono::seconds(10);
    while (FDev->HidOverlappedRead() == INVALID_HANDLE_VALUE) {
      if (Clock::now() > Deadline) throw std::runtime_error("ours: the read thread did not open the device");
      PumpOnce(5);
    }
  }
  ~TOurReader() override {
    FCtl->CheckIn(FDev);
    FCtl.reset();
    hidraw::Provider::Instance().Deactivate();
  }

  const char* Name() const override { return "ours"; }
  void Reset(uint32_t Count) override { FTracker.Reset(Count); }
  void Poll() override { PumpOnce(2); }
  uint32_t Received() const override { return FTracker.Received(); }
  void Finish(TTrial& Trial, Clock::time_point Start) const override { FTracker.Finish(Trial, Start); }

private:
  void Data(THidDevice*, uint8_t, const void* Data, uint16_t Size) {
    FTracker.Take(static_cast<const uint8_t*>(Data), Size);
  }

  std::unique_ptr<THidDeviceController> FCtl;
  THidDevice* FDev = nullptr;
  TSequenceTracker FTracker;
};

// The plain program a hidapi user writes: open the path, read in a loop on a thread.
class TPeerReader final : public TReader {
public:
  explicit TPeerReader(const std::string& Node) {
    FDevice = hid_open_path(Node.c_str());
    if (!FDevice) throw std::runtime_error("peer: hid_open_path failed for " + Node);
    FThread = std::thread([this] { ReadLoop(); });
  }
  ~TPeerReader() override {
    FStop = true;
    FThread.join();
    hid_close(FDevice);
  }

  const char* Name() const override { return "peer"; }
  void Reset(uint32_t Count) override {
    std::lock_guard Lock(FLock);
    FTracker.Reset(Count);
  }
  void Poll() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
  uint32_t Received() const override {
    std::lock_guard Lock(FLock);
    return FTracker.Received();
  }
  void Finish(TTrial& Trial, Clock::time_point Start) const override {
    std::lock_guard Lock(FLock);
    FTracker.Finish(Trial, Start);
  }

private:
  void ReadLoop() {
    unsigned char Buffer[65];
    while (!FStop) {
      const int Read = hid_read_timeout(FDevice, Buffer, sizeof Buffer, 50);
      if (Read < 0) return;
      if (Read == 0) continue;
      std::lock_guard Lock(FLock);
      FTracker.Take(Buffer, static_cast<size_t>(Read));
    }
  }

  hid_device* FDevice = nullptr;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  mutable std::mutex FLock;
  TSequenceTracker FTracker;
};

struct TFigures {
  // The highest rate carried without a loss, as sent: the generator shares the guest's processor
  // with the reader, so a reader that takes much of it slows the stream below the rate asked for.
  double Lossless = 0;
  TTrial At2000, At5000, Flood;
};

TFigures Measure(uhid::Device& Device, TReader& Reader) {
  TFigures Figures;
  for (const double Rate : kLadder) {
    const TTrial Trial = RunTrial(Device, Reader, Rate, static_cast<uint32_t>(Rate * kTrialSeconds));
    PrintTrial(Reader, Trial);
    if (Trial.Lost > 0 || Trial.Sent == 0) break;
    Figures.Lossless = std::max(Figures.Lossless, Trial.Sent / Trial.SentSeconds);
  }
  Figures.At2000 = RunTrial(Device, Reader, 2000, kFixedRateCount);
  PrintTrial(Reader, Figures.At2000);
  Figures.At5000 = RunTrial(Device, Reader, 5000, kFixedRateCount);
  PrintTrial(Reader, Figures.At5000);
  Figures.Flood = RunTrial(Device, Reader, 0, kFloodCount);
  PrintTrial(Reader, Figures.Flood);
  return Figures;
}

}  // namespace

void BenchRead(const std::string& Readers) {
  if (hid_init() != 0) throw std::runtime_error("hid_init failed");
  uhid::Device Device(BenchDevice());
  TFigures Ours, Peer;
  if (Readers != "peer") {
    TOurReader Reader;
    Ours = Measure(Device, Reader);
  }
  if (Readers != "ours") {
    TPeerReader Reader(Device.HidrawNode());
    Peer = Measure(Device, Reader);
  }
  hid_exit();

  std::printf("vm_read: lossless ours_per_s=%.0f peer_per_s=%.0f ratio=%.2f\n", Ours.Lossless, Peer.Lossless,
              Peer.Lossless > 0 ? Ours.Lossless / Peer.Lossless : 0.0);
  for (const auto& [Rate, Our, Their] : {std::tuple{2000, Ours.At2000, Peer.At2000}, std::tuple{5000, Ours.At5000, Peer.At5000}})
    std::printf("vm_read: rate=%d sent=%u ours_lost=%u peer_lost=%u\n", Rate, Our.Sent, Our.Lost, Their.Lost);
  std::printf("vm_read: flood sent=%u sent_per_s=%.0f ours_per_s=%.0f peer_per_s=%.0f ours_lost=%u peer_lost=%u\n",
              Ours.Flood.Sent, Ours.Flood.SentSeconds > 0 ? Ours.Flood.Sent / Ours.Flood.SentSeconds : 0,
              Ours.Flood.ReceivedPerSecond(), Peer.Flood.ReceivedPerSecond(), Ours.Flood.Lost, Peer.Flood.Lost);
  std::fflush(stdout);
}

}  // namespace vm_bench
