// winapi/hidraw/InputPump.cpp - epoll over the open nodes, on a thread of its own.
#include "winapi/hidraw/InputPump.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "winapi/hidraw/HostFaults.h"
#include "winapi/kernel32/PosixErrors.h"
#include "winapi/kernel32/Trace.h"

namespace hidraw {
namespace {
constexpr uint64_t kStopKey = 0;
using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// epoll_wait until `due` (Clock::time_point::max(): without a time limit). A drain a millisecond
// away must not wait two: the time is given to the nanosecond where the kernel takes it so
// (epoll_pwait2, Linux 5.11), else rounded up to the millisecond.
int WaitUntil(int epollFd, epoll_event* events, int size, Clock::time_point due) {
  if (InjectedFault(&HostFaults::EpollWait)) return -1;
  if (due == Clock::time_point::max()) return epoll_wait(epollFd, events, size, -1);
  static std::atomic<bool> fine{true};
  if (fine.load(std::memory_order_relaxed)) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(due - Clock::now(), Clock::duration::zero()));
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    const int ready = epoll_pwait2(epollFd, events, size, &timeout, nullptr);
    if (ready >= 0 || errno != ENOSYS) return ready;
    fine.store(false, std::memory_order_relaxed);
  }
  return epoll_wait(epollFd, events, size, MillisecondsUntil(due));
}
}  // namespace

InputPump::InputPump(FailedFunction failed) : failed_(std::move(failed)) {
  epollFd_ = InjectedFault(&HostFaults::EpollCreate) ? -1 : epoll_create1(EPOLL_CLOEXEC);
  if (epollFd_ < 0) {
    Fail("epoll_create1", errno, false);
    return;
  }
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stopFd_ < 0) {
    Fail("eventfd", errno, false);
    return;
  }
  epoll_event stop{};
  stop.events = EPOLLIN;
  stop.data.u64 = kStopKey;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, stopFd_, &stop) != 0) {
    Fail("epoll_ctl", errno, false);
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

void InputPump::Fail(const std::string& call, int error, bool stopped) {
  const std::string text = std::string(stopped ? "input pump stopped: " : "input pump unavailable: ") + call +
                           ": " + winapi::ErrnoText(error);
  std::vector<std::shared_ptr<InputSource>> watched;
  {
    std::lock_guard lock(mutex_);
    failure_ = PumpFailure{text, error};
    down_ = true;
    if (stopped)
      for (const auto& [key, entry] : sources_) watched.push_back(entry.source);
  }
  MARVIK_TRACE(Hidraw, "%s", text.c_str());
  if (failed_) failed_(text);
  for (const auto& source : watched) source->OnPumpStopped();
}

std::optional<PumpFailure> InputPump::Failure() const {
  if (!down_.load()) return std::nullopt;
  std::lock_guard lock(mutex_);
  return failure_;
}

InputPump::~InputPump() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] auto written = write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
  if (epollFd_ >= 0) close(epollFd_);
}

uint64_t InputPump::Add(std::shared_ptr<InputSource> source) {
  std::lock_guard lock(mutex_);
  if (failure_) return 0;  // nothing would read it
  const uint64_t key = nextKey_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = key;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, source->Fd(), &event) != 0) {
    MARVIK_TRACE(Hidraw, "pump: cannot watch fd %d: epoll_ctl: %s", source->Fd(),
                 winapi::ErrnoText(errno).c_str());
    return 0;
  }
  MARVIK_TRACE(Hidraw, "pump: watching fd %d (key %llu)", source->Fd(), static_cast<unsigned long long>(key));
  sources_.emplace(key, Watched{std::move(source), true});
  return key;
}

void InputPump::Remove(uint64_t key) {
  std::shared_ptr<InputSource> removed;  // released after the lock: it may close the descriptor
  std::lock_guard lock(mutex_);
  const auto found = sources_.find(key);
  if (found == sources_.end()) return;
  if (found->second.inEpoll) epoll_ctl(epollFd_, EPOLL_CTL_DEL, found->second.source->Fd(), nullptr);
  removed = std::move(found->second.source);
  sources_.erase(found);
}

void InputPump::ReadStarted(uint64_t key) {
  std::lock_guard lock(mutex_);
  const auto found = sources_.find(key);
  if (found != sources_.end() && !found->second.inEpoll) Watch(found->second, key, true);
}

std::shared_ptr<InputSource> InputPump::Find(uint64_t key) {
  std::lock_guard lock(mutex_);
  const auto found = sources_.find(key);
  return found == sources_.end() ? nullptr : found->second.source;
}

void InputPump::Watch(Watched& watched, uint64_t key, bool inEpoll) {
  if (watched.inEpoll == inEpoll) return;
  // The descriptor leaves the set altogether: one left in it with no events still woke the thread
  // waiting for the next drain about once per report (measured on Linux 6.1: some 24,000 sleeps in
  // 1,300 waits of a flood), which cost as much as reading every report as it came.
  // Level-triggered: a descriptor put back while reports wait in the kernel is reported at once.
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = key;
  if (epoll_ctl(epollFd_, inEpoll ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, watched.source->Fd(), &event) != 0) return;
  watched.inEpoll = inEpoll;
  // Its rate is not known yet: the first drain comes soon.
  if (!inEpoll) watched.drainEvery = kMinDrainInterval;
}

size_t InputPump::Serve(uint64_t key) {
  auto source = Find(key);
  if (!source) return 0;  // removed meanwhile
  const size_t read = source->OnReady();
  const Clock::time_point now = Clock::now();
  // Decided under the lock that ReadStarted takes after its read started waiting: either the read
  // is seen here, or ReadStarted sees the source out of the set and puts it back.
  std::lock_guard lock(mutex_);
  const auto found = sources_.find(key);
  if (found == sources_.end() || found->second.source != source) return read;
  Watched& watched = found->second;
  const Clock::time_point previous = std::exchange(watched.served, now);
  if (watched.inEpoll) {
    if (read > 0 && source->ReportsCanWait()) Watch(watched, key, false);
    return read;
  }
  // A drain found what came since the source was last read. The source stays left to the drains
  // while they find reports: no read started waiting since it was left (ReadStarted would have put
  // it back), though the reader may have caught up with its rings meanwhile.
  if (read > 0) {
    watched.drainEvery = NextDrainInterval(read, now - previous);
    return read;
  }
  Watch(watched, key, true);
  return read;
}

void InputPump::Drain() {
  draining_.clear();
  {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    for (const auto& [key, watched] : sources_)
      if (!watched.inEpoll && watched.served + watched.drainEvery <= now) draining_.push_back(key);
  }
  for (const uint64_t key : draining_) Serve(key);
}

InputPump::Clock::duration InputPump::NextDrainInterval(size_t reports, Clock::duration covered) {
  if (reports == 0) return kMaxDrainInterval;
  return std::clamp<Clock::duration>(covered * kReportsPerDrain / reports, kMinDrainInterval, kMaxDrainInterval);
}

InputPump::Clock::time_point InputPump::NextDrain() {
  Clock::time_point next = Clock::time_point::max();
  std::lock_guard lock(mutex_);
  for (const auto& [key, watched] : sources_)
    if (!watched.inEpoll) next = std::min(next, watched.served + watched.drainEvery);
  return next;
}

void InputPump::Run() {
  epoll_event events[16];
  for (;;) {
    const int ready = WaitUntil(epollFd_, events, 16, NextDrain());
    // No other error passes: each says the epoll instance or the call is broken, and so would the next.
    if (ready < 0 && errno != EINTR) {
      Fail("epoll_wait", errno, true);
      return;
    }
    for (int i = 0; i < ready; ++i) {
      const uint64_t key = events[i].data.u64;
      if (key == kStopKey) return;
      if (events[i].events & EPOLLIN) Serve(key);
      if (events[i].events & (EPOLLERR | EPOLLHUP)) {
        auto source = Find(key);
        if (!source) continue;  // removed since epoll_wait returned
        Remove(key);
        MARVIK_TRACE(Hidraw, "pump: fd %d failed or hung up: its device is gone", source->Fd());
        source->OnLost();
      }
    }
    Drain();
  }
}

}  // namespace hidraw
