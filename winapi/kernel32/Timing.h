// winapi/kernel32/Timing.h - the system's clocks: tick count and performance counter.
#pragma once

#include "winapi/base/WinTypes.h"

// Milliseconds since an arbitrary fixed point (the host's boot); wraps after 49.7 days.
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();

// A monotonic counter of Frequency ticks per second (10 MHz, as on current systems). Never fail.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
