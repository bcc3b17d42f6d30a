// app/ConsoleInterruptWin32.cpp - Ctrl-C on Windows: the console's control handler sets an event.
#include "app/ConsoleInterrupt.h"

#include <atomic>

#include "rtl/Exception.h"
#include "winapi/Windows.h"

namespace {

std::atomic<HANDLE> InterruptEvent{nullptr};
std::atomic<bool> Interrupted{false};

// The system runs it on a thread of its own. The first Ctrl-C is the session's; after that the
// handler steps aside and the next one ends the process.
BOOL WINAPI OnControl(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) return FALSE;
  if (Interrupted.exchange(true)) return FALSE;
  if (HANDLE Wake = InterruptEvent.load()) SetEvent(Wake);
  return TRUE;
}

}  // namespace

struct TConsoleInterrupt::TState {
  HANDLE Wake = nullptr;
};

TConsoleInterrupt::TConsoleInterrupt() : FState(std::make_unique<TState>()) {
  FState->Wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!FState->Wake) throw Exception(u"Cannot create the console's interrupt event");
  Interrupted = false;
  InterruptEvent = FState->Wake;
  SetConsoleCtrlHandler(&OnControl, TRUE);
}

TConsoleInterrupt::~TConsoleInterrupt() {
  SetConsoleCtrlHandler(&OnControl, FALSE);
  InterruptEvent = nullptr;
  CloseHandle(FState->Wake);
}

bool TConsoleInterrupt::Wait(std::optional<int> Seconds) {
  const DWORD Timeout = Seconds ? static_cast<DWORD>(*Seconds) * 1000u : INFINITE;
  WaitForSingleObject(FState->Wake, Timeout);
  return Interrupted.load();
}

void TConsoleInterrupt::Cancel() { SetEvent(FState->Wake); }
