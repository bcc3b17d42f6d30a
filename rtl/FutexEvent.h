// rtl/FutexEvent.h - an auto-reset event for one waiting thread, on a bare Linux futex.
//
// The cheapest sound way for one thread to sleep until another says so: Post is one atomic exchange,
// and a system call only when the waiter is asleep; Wait returns at once when a post is already
// there. A post wakes at most one Wait and is consumed by it; posts that come before the waiter
// looks merge into one.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace rtl {

class TFutexEvent {
public:
  // Sleeps until a post is there and takes it. With Timeout negative it waits without limit;
  // otherwise false when no post came within it.
  bool Wait(std::chrono::nanoseconds Timeout = std::chrono::nanoseconds(-1)) {
    if (Timeout.count() < 0) return WaitForDeadline(nullptr);
    const timespec Deadline = DeadlineAfter(Timeout);
    return WaitForDeadline(&Deadline);
  }

  // The same with an absolute deadline on the steady clock (CLOCK_MONOTONIC, as the futex's).
  bool WaitUntil(std::chrono::steady_clock::time_point Deadline) {
    const auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Deadline.time_since_epoch()).count();
    const timespec Until{static_cast<time_t>(Ns / 1'000'000'000), static_cast<long>(Ns % 1'000'000'000)};
    return WaitForDeadline(&Until);
  }

  void Post() {
    if (FState.exchange(kPosted, std::memory_order_release) == kSleeping)
      syscall(SYS_futex, &FState, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }

private:
  static constexpr uint32_t kClear = 0, kSleeping = 1, kPosted = 2;

  // Deadline: an absolute CLOCK_MONOTONIC time, or null for no limit.
  bool WaitForDeadline(const timespec* Deadline) {
    uint32_t State = FState.load(std::memory_order_acquire);
    for (;;) {
      if (State == kPosted) {
        if (FState.compare_exchange_weak(State, kClear, std::memory_order_acquire)) return true;
        continue;
      }
      if (State == kClear && !FState.compare_exchange_weak(State, kSleeping, std::memory_order_relaxed))
        continue;
      // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC deadline, so spurious wake-ups do not
      // stretch the wait.
      const long Result = syscall(SYS_futex, &FState, FUTEX_WAIT_BITSET_PRIVATE, kSleeping, Deadline, nullptr,
                                  FUTEX_BITSET_MATCH_ANY);
      if (Result != 0 && errno == ETIMEDOUT) {
        State = kSleeping;
        if (FState.compare_exchange_strong(State, kClear, std::memory_order_relaxed)) return false;
        continue;  // posted meanwhile: take it
      }
      State = FState.load(std::memory_order_acquire);
    }
  }

  static timespec DeadlineAfter(std::chrono::nanoseconds Timeout) {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    const int64_t Ns = static_cast<int64_t>(Now.tv_nsec) + Timeout.count();
    return {Now.tv_sec + static_cast<time_t>(Ns / 1'000'000'000), static_cast<long>(Ns % 1'000'000'000)};
  }

  std::atomic<uint32_t> FState{kClear};
};

}  // namespace rtl
