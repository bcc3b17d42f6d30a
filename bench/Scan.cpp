// bench/Scan.cpp - how long the controller's scan takes for many device interfaces.
//
// For each size, that many simulated vendor-defined devices (one interface on a node of its own) are
// plugged in, a fresh controller is made, and its first full scan (DeviceChange, which builds a device
// object for every interface and takes them all in) is timed. A second scan with nothing changed is
// timed too and printed as a comment line: it still opens every interface to compare it.
//
// Usage: scan   (prints "scan: interfaces=<n> ms=<n>" per size)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/SimBench.h"
#include "hid/HidControllerClass.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// Drops what the controllers' windows left queued (their first-scan message), unhandled.
void DiscardMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace

int main() {
  bench::TSimBench Sim;
  for (const uint32_t Interfaces : {1u, 16u, 256u, 1024u}) {
    Sim.Bus().Reset();
    for (uint32_t I = 0; I < Interfaces; ++I) Sim.Bus().Plug(bench::Vendor64Device(I));

    auto Ctl = std::make_unique<THidDeviceController>(nullptr);
    Clock::time_point Start = Clock::now();
    Ctl->DeviceChange();
    const double FirstMs = MillisecondsSince(Start);
    const int32_t Found = Ctl->NumCheckedInDevices();

    Start = Clock::now();
    Ctl->DeviceChange();
    const double RescanMs = MillisecondsSince(Start);

    Ctl.reset();
    DiscardMessages();
    if (Found != static_cast<int32_t>(Interfaces)) {
      std::fprintf(stderr, "scan: %d of %u interfaces taken in\n", Found, Interfaces);
      return 1;
    }
    std::printf("# unchanged second scan of %u interfaces: %.3f ms\n", Interfaces, RescanMs);
    std::printf("scan: interfaces=%u ms=%.3f\n", Interfaces, FirstMs);
    std::fflush(stdout);
  }
  return 0;
}
