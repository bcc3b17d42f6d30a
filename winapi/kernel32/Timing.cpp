// winapi/kernel32/Timing.cpp - the clocks on the host's monotonic clock.
#include "winapi/kernel32/Timing.h"

#include <time.h>

namespace {

// One tick is 100 ns, which is why QueryPerformanceCounter divides tv_nsec by 100; the two must
// change together. At 2.5 s it adds 20,000,000 and 5,000,000 ticks.
constexpr LONGLONG kPerformanceFrequency = 10'000'000;

timespec Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

}  // namespace

// The cast keeps the low 32 bits, so 4,294,967,301 ms reads as 5.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG WINAPI GetTickCount64() {
  timespec now = Monotonic();
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1'000'000;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  timespec now = Monotonic();
  lpPerformanceCount->QuadPart =
      static_cast<LONGLONG>(now.tv_sec) * kPerformanceFrequency + now.tv_nsec / 100;
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  lpFrequency->QuadPart = kPerformanceFrequency;
  return TRUE;
}
