// app/ConsoleFrontEnd.h - the tester without a window, for headless machines and scripts.
//
// Runs the tester's real window class on the stream backend (ui/console/StreamBackend.h): presses
// "1. Create", "2. OnDeviceChange", "3. Enumerate" and "4. ReadBuffer" in this order, letting the
// message loop run after each as a user's pauses would, then serves the loop (device changes, the
// watched device's reports) until Seconds have passed or the user presses Ctrl-C, and ends with
// "Close". Every log line and every shown report goes to Out as it happens; the session's own notices
// ("ends in 3 s", "interrupted") go to Notes.
#pragma once

#include <cstdio>
#include <optional>

#include "app/Main.h"

struct TConsoleOptions {
  std::optional<int> Seconds;  // none: until interrupted
  bool Simulated = false;      // for the opening notice only: the caller sets up the devices
  TFrmMain::TCheckOutWatched CheckOutWatched;  // empty: the tester's own watched device
};

// Returns the program's exit code: 0 when the session ran to its end.
int RunConsole(const TConsoleOptions& Options, std::FILE* Out, std::FILE* Notes);
