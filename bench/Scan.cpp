// bench/Scan.cpp - how long the controller's scan takes for many device interfaces, first and again.
//
// For each size, that many simulated vendor-defined devices (one interface on a node of its own) are
// plugged in. A fresh controller's first scan (DeviceChange, which builds a device object for every
// interface and takes them all in) is timed, then a second scan that finds nothing changed: it still
// collects every interface and builds its device object, and compares the result with the list.
// Each is repeated kRounds times with a fresh controller and the median is printed, wall-clock time
// on the result line and the scanning thread's CPU time on the comment line before it (the scan runs
// on one thread and never waits, so its CPU time is what a shared machine disturbs least).
//
// Usage: scan [--interfaces N]   (default: 16, 256 and 1024)
//   prints "scan: interfaces=<n> us_per_interface=<first scan> first_ms=<n> rescan_ms=<n>
//   rescan_us_per_interface=<n> rescan_to_first=<ratio>" per size
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/SimBench.h"
#include "hid/HidControllerClass.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 11;

struct TTimes {
  double WallMs = 0;
  double CpuMs = 0;
};

double ThreadCpuMs() {
  timespec Time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Time);
  return static_cast<double>(Time.tv_sec) * 1e3 + static_cast<double>(Time.tv_nsec) * 1e-6;
}

TTimes TimedScan(THidDeviceController& Ctl) {
  const double Cpu0 = ThreadCpuMs();
  const Clock::time_point Start = Clock::now();
  Ctl.DeviceChange();
  return {std::chrono::duration<double, std::milli>(Clock::now() - Start).count(), ThreadCpuMs() - Cpu0};
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Drops what the controllers' windows left queued (their first-scan message), unhandled.
void DiscardMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Times kRounds first scans and unchanged rescans of the devices plugged in; false when a scan did
// not take every interface in.
bool MeasureSize(uint32_t Interfaces) {
  std::vector<double> FirstWall, FirstCpu, RescanWall, RescanCpu;
  for (int Round = 0; Round < kRounds; ++Round) {
    auto Ctl = std::make_unique<THidDeviceController>(nullptr);
    const TTimes First = TimedScan(*Ctl);
    const int32_t Found = Ctl->NumCheckedInDevices();
    const TTimes Rescan = TimedScan(*Ctl);
    const int32_t FoundAgain = Ctl->NumCheckedInDevices();
    Ctl.reset();
    DiscardMessages();
    if (Found != static_cast<int32_t>(Interfaces) || FoundAgain != Found) {
      std::fprintf(stderr, "scan: %d, then %d of %u interfaces taken in\n", Found, FoundAgain, Interfaces);
      return false;
    }
    FirstWall.push_back(First.WallMs);
    FirstCpu.push_back(First.CpuMs);
    RescanWall.push_back(Rescan.WallMs);
    RescanCpu.push_back(Rescan.CpuMs);
  }
  const double N = Interfaces;
  const double FirstMs = Median(FirstWall), RescanMs = Median(RescanWall);
  const double FirstCpuMs = Median(FirstCpu), RescanCpuMs = Median(RescanCpu);
  std::printf("# interfaces=%u cpu: first_ms=%.3f rescan_ms=%.3f us_per_interface=%.2f rescan_us_per_interface=%.2f "
              "rescan_to_first=%.2f\n",
              Interfaces, FirstCpuMs, RescanCpuMs, FirstCpuMs * 1e3 / N, RescanCpuMs * 1e3 / N, RescanCpuMs / FirstCpuMs);
  std::printf("scan: interfaces=%u us_per_interface=%.2f first_ms=%.3f rescan_ms=%.3f rescan_us_per_interface=%.2f "
              "rescan_to_first=%.2f\n",
              Interfaces, FirstMs * 1e3 / N, FirstMs, RescanMs, RescanMs * 1e3 / N, RescanMs / FirstMs);
  std::fflush(stdout);
  return true;
}

int Usage(const char* Program) {
  std::fprintf(stderr, "usage: %s [--interfaces N]\n", Program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> Sizes = {16, 256, 1024};
  if (argc == 3 && std::string(argv[1]) == "--interfaces") {
    char* Rest = nullptr;
    const long Count = std::strtol(argv[2], &Rest, 10);
    if (*Rest != '\0' || Count < 1 || Count > 100000) return Usage(argv[0]);
    Sizes = {static_cast<uint32_t>(Count)};
  } else if (argc != 1) {
    return Usage(argv[0]);
  }

  bench::TSimBench Sim;
  for (const uint32_t Interfaces : Sizes) {
    Sim.Bus().Reset();
    for (uint32_t I = 0; I < Interfaces; ++I) Sim.Bus().Plug(bench::Vendor64Device(I));
    DiscardMessages();
    if (!MeasureSize(Interfaces)) return 1;
  }
  return 0;
}
