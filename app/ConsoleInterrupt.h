// app/ConsoleInterrupt.h - the end of a console session: a time limit or the user's Ctrl-C.
//
// While an object exists, Ctrl-C (SIGINT, and SIGTERM, on Linux; the console's Ctrl-C and Ctrl-Break
// events on Windows) no longer ends the process: it wakes Wait instead, so that the session ends
// through its own "Close" and frees the controller. A second Ctrl-C ends the process as usual, for
// a session that no longer answers. The signal handler only writes to a descriptor.
#pragma once

#include <memory>
#include <optional>

class TConsoleInterrupt {
public:
  TConsoleInterrupt();
  ~TConsoleInterrupt();
  TConsoleInterrupt(const TConsoleInterrupt&) = delete;
  TConsoleInterrupt& operator=(const TConsoleInterrupt&) = delete;

  // Waits until the user interrupts, Seconds have passed (none: no limit) or Cancel is called, on
  // any thread. Returns true when the user interrupted.
  bool Wait(std::optional<int> Seconds);
  // Wakes Wait; it returns false unless the user had interrupted already.
  void Cancel();

private:
  struct TState;
  std::unique_ptr<TState> FState;
};
