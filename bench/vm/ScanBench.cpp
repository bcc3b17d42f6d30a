// bench/vm/ScanBench.cpp - the controller's scan of 1, 16 and 64 real devices beside hid_enumerate.
//
// Ours: a new controller's first scan (the one its first message runs: every interface found, opened
// and identified) and a rescan that finds nothing changed. The peer: hid_enumerate of every HID
// device. Each figure is the median of five runs.
#include "bench/vm/VmBench.h"

#include <hidapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"
#include "winapi/hidraw/Hidraw.h"

namespace vm_bench {
namespace {

constexpr int kRuns = 5;

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

double MsSince(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

struct TOurScan {
  double FirstMs = 0;
  double RescanMs = 0;
  int32_t Found = 0;
};

TOurScan OurScan() {
  TOurScan Scan;
  const Clock::time_point Start = Clock::now();
  THidDeviceController Ctl(nullptr);
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
  Scan.FirstMs = MsSince(Start);
  Scan.Found = Ctl.CountByID(0x04D8, 0xFE12);
  const Clock::time_point Again = Clock::now();
  Ctl.DeviceChange();
  Scan.RescanMs = MsSince(Again);
  return Scan;
}

std::pair<double, int> PeerScan() {
  const Clock::time_point Start = Clock::now();
  hid_device_info* List = hid_enumerate(0x04D8, 0xFE12);
  const double Ms = MsSince(Start);
  int Found = 0;
  for (hid_device_info* Info = List; Info; Info = Info->next) ++Found;
  hid_free_enumeration(List);
  return {Ms, Found};
}

}  // namespace

void BenchScan() {
  if (hid_init() != 0) throw std::runtime_error("hid_init failed");
  hidraw::Provider::Instance().Activate();
  std::vector<std::unique_ptr<uhid::Device>> Devices;
  for (const uint32_t Count : {1u, 16u, 64u}) {
    while (Devices.size() < Count) Devices.push_back(std::make_unique<uhid::Device>(BenchDevice(Devices.size())));
    hidraw::Provider::Instance().Rescan();
    std::vector<double> First, Rescan, Peer;
    int32_t OursFound = 0;
    int PeerFound = 0;
    for (int Run = 0; Run < kRuns; ++Run) {
      const TOurScan Scan = OurScan();
      First.push_back(Scan.FirstMs);
      Rescan.push_back(Scan.RescanMs);
      OursFound = Scan.Found;
      const auto [Ms, Found] = PeerScan();
      Peer.push_back(Ms);
      PeerFound = Found;
    }
    std::printf("vm_scan: devices=%u ours_ms=%.1f ours_rescan_ms=%.1f peer_ms=%.1f ratio=%.2f ours_found=%d peer_found=%d\n",
                Count, Median(First), Median(Rescan), Median(Peer), Median(First) / Median(Peer), OursFound, PeerFound);
    std::fflush(stdout);
  }
  hidraw::Provider::Instance().Deactivate();
  hid_exit();
}

}  // namespace vm_bench
