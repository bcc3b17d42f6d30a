// app/ConsoleInterruptLinux.cpp - Ctrl-C on Linux: SIGINT and SIGTERM write to an eventfd.
#include "app/ConsoleInterrupt.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "rtl/Exception.h"

namespace {

// The descriptor the handler writes to; -1 while no session waits for a signal.
std::atomic<int> InterruptFd{-1};
// Tells a signal from Cancel: both write to the same descriptor, so Wait reads this flag to learn
// which of them woke it.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

// Only async-signal-safe work: a flag and one write.
extern "C" void OnInterrupt(int) {
  Interrupted = true;
  const int Fd = InterruptFd.load();
  if (Fd < 0) return;
  const std::uint64_t One = 1;
  // write may change errno, and the code that the signal broke into may be about to read its own
  // value.
  const int SavedErrno = errno;
  [[maybe_unused]] const ssize_t Written = write(Fd, &One, sizeof One);
  errno = SavedErrno;
}

}  // namespace

struct TConsoleInterrupt::TState {
  int WakeFd = -1;
  struct sigaction OldInt {};
  struct sigaction OldTerm {};
};

TConsoleInterrupt::TConsoleInterrupt() : FState(std::make_unique<TState>()) {
  FState->WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FState->WakeFd < 0) throw Exception(u"Cannot create the console's interrupt descriptor");
  // The flag and the descriptor are set before the handlers go in, so that a signal arriving at
  // once finds both ready.
  Interrupted = false;
  InterruptFd = FState->WakeFd;
  struct sigaction Action {};
  Action.sa_handler = &OnInterrupt;
  sigemptyset(&Action.sa_mask);
  // The next signal ends the process as usual.
  Action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &Action, &FState->OldInt);
  sigaction(SIGTERM, &Action, &FState->OldTerm);
}

TConsoleInterrupt::~TConsoleInterrupt() {
  // The old handlers come back before the descriptor is withdrawn and closed, so that a later
  // signal no longer reaches OnInterrupt.
  sigaction(SIGINT, &FState->OldInt, nullptr);
  sigaction(SIGTERM, &FState->OldTerm, nullptr);
  InterruptFd = -1;
  close(FState->WakeFd);
}

bool TConsoleInterrupt::Wait(std::optional<int> Seconds) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that a poll restarted after a signal gets only the time that is left.
  const auto Deadline = Clock::now() + std::chrono::seconds(Seconds.value_or(0));
  for (;;) {
    if (Interrupted) return true;
    int Timeout = -1;
    if (Seconds) {
      // Rounded up: with 0.4 ms left poll gets 1, while rounding down would give 0 and end the
      // wait early.
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      if (Left <= 0) return false;
      Timeout = static_cast<int>(Left);
    }
    pollfd Fd{FState->WakeFd, POLLIN, 0};
    const int Ready = poll(&Fd, 1, Timeout);
    if (Ready < 0 && errno == EINTR) continue;
    // Nothing reads the descriptor, so it stays readable: a Wait begun after Cancel returns at
    // once too.
    if (Ready > 0) return Interrupted.load();
  }
}

void TConsoleInterrupt::Cancel() {
  const std::uint64_t One = 1;
  [[maybe_unused]] const ssize_t Written = write(FState->WakeFd, &One, sizeof One);
}
