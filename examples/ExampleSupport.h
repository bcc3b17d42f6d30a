// ExampleSupport.h - what every example needs around the controller: its devices and its loop.
//
// The devices: on Windows the system's HID stack answers by itself. On Linux the controller works on
// a device provider that the program activates before it makes the controller and deactivates after
// freeing it: the machine's hidraw nodes (hidraw::Provider), or with --simulate the simulated HID bus
// inside the program (sim::Bus), on which an example plugs in devices of its own.
//
// The loop: the controller is used on the thread that made it (the main thread). Its hidden window
// receives the system's device-change broadcasts as messages, and each device's read thread hands
// its reports to the main thread as synchronized calls; the main thread's loop serves both. A
// program with a loop of its own (Qt, a GUI framework) serves them from there instead: see
// rtl/MainThread.h and, on Linux, winapi/user32/QueueWakeFd.h.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"
#include "rtl/Utf16.h"

#ifndef _WIN32
#include "winapi/hidraw/Hidraw.h"
#include "winapi/sim/SimBus.h"
#endif

namespace example {

// The device provider for the program's lifetime: make it before the controller, free it after.
class TDevices {
public:
  explicit TDevices(bool Simulate) : FSimulate(Simulate) {
#ifdef _WIN32
    if (Simulate) {
      std::fputs("--simulate: the simulated HID bus exists only in the Linux build\n", stderr);
      std::exit(2);
    }
#else
    if (Simulate)
      sim::Bus::Instance().Activate();
    else
      hidraw::Provider::Instance().Activate();
#endif
  }
  ~TDevices() {
#ifndef _WIN32
    if (FSimulate) {
      sim::Bus::Instance().Reset();
      sim::Bus::Instance().Deactivate();
    } else {
      hidraw::Provider::Instance().Deactivate();
    }
#endif
  }
  TDevices(const TDevices&) = delete;
  TDevices& operator=(const TDevices&) = delete;

  [[nodiscard]] bool Simulated() const noexcept { return FSimulate; }

private:
  bool FSimulate;
};

// Runs what is waiting now: the synchronized calls of the read threads (OnData, OnDataError) and the
// messages of the controller's window (the scans, with OnArrival, OnRemoval and OnDeviceChange).
inline void ProcessMessages() {
  CheckSynchronize();
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  CheckSynchronize();
}

// Serves the loop until Done answers true or Seconds have passed (0 or less: no limit).
inline void RunLoop(double Seconds, const std::function<bool()>& Done = {}) {
  const auto Start = std::chrono::steady_clock::now();
  const auto Elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  };
  while (!(Done && Done()) && (Seconds <= 0 || Elapsed() < Seconds)) {
    // Waits up to 10 ms for a synchronized call, then looks at the message queue again.
    CheckSynchronize(10);
    ProcessMessages();
  }
}

// "04d8:fe12  Marvik HID Demo Board" for a device.
inline std::string Describe(THidDevice& Device) {
  char Ids[16];
  std::snprintf(Ids, sizeof Ids, "%04x:%04x", Device.Attributes().VendorID, Device.Attributes().ProductID);
  const std::string Product = Utf16ToUtf8(Device.ProductName());
  return std::string(Ids) + "  " + (Product.empty() ? "(no product string)" : Product);
}

// The command line every example takes: --simulate, --seconds N and a device as VID:PID in hex.
struct TArguments {
  bool Simulate = false;
  double Seconds = 0;
  int Vid = 0x04D8, Pid = 0xFE12;  // the demo board of the simulated bus
  long Value = -1;
  bool HasValue = false;
};

inline bool ParseIds(std::string_view Text, int& Vid, int& Pid) {
  const std::string S(Text);
  unsigned V = 0, P = 0;
  char Rest = 0;
  if (std::sscanf(S.c_str(), "%4x:%4x%c", &V, &P, &Rest) != 2) return false;
  Vid = static_cast<int>(V);
  Pid = static_cast<int>(P);
  return true;
}

// Parses the arguments or ends the program with exit code 2 and a line naming the bad one.
inline TArguments ParseArguments(int argc, char** argv, std::string_view Usage, bool TakesValue = false) {
  TArguments Args;
  for (int I = 1; I < argc; ++I) {
    const std::string_view Arg = argv[I];
    char* End = nullptr;
    if (Arg == "--simulate") {
      Args.Simulate = true;
    } else if (Arg == "--seconds" && I + 1 < argc) {
      Args.Seconds = std::strtod(argv[++I], &End);
      if (*End || Args.Seconds < 0) {
        std::fprintf(stderr, "--seconds: not a number of seconds: %s\n", argv[I]);
        std::exit(2);
      }
    } else if (TakesValue && Arg == "--value" && I + 1 < argc) {
      Args.Value = std::strtol(argv[++I], &End, 0);
      if (*End || Args.Value < 0) {
        std::fprintf(stderr, "--value: not a value: %s\n", argv[I]);
        std::exit(2);
      }
      Args.HasValue = true;
    } else if (ParseIds(Arg, Args.Vid, Args.Pid)) {
    } else {
      std::fprintf(stderr, "%s: cannot be used\nusage: %s %.*s\n", argv[I], argv[0],
                   static_cast<int>(Usage.size()), Usage.data());
      std::exit(2);
    }
  }
  return Args;
}

}  // namespace example
