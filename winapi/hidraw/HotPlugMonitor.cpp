// winapi/hidraw/HotPlugMonitor.cpp - inotify on the device directory, scans at a bounded rate.
#include "winapi/hidraw/HotPlugMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "winapi/hidraw/HostFaults.h"
#include "winapi/kernel32/PosixErrors.h"
#include "winapi/kernel32/Trace.h"

namespace hidraw {
namespace {

// Scans follow one another at least this far apart, so a storm of plugs costs a bounded number.
constexpr auto kLeastGap = std::chrono::milliseconds(20);
// A burst has settled when no event came for this long: one more scan then.
constexpr auto kSettled = std::chrono::milliseconds(100);

bool IsHidrawName(const char* name) { return std::strncmp(name, "hidraw", 6) == 0; }

}  // namespace

HotPlugMonitor::HotPlugMonitor(const std::string& devDirectory, std::function<void()> changed,
                               FailedFunction failed)
    : changed_(std::move(changed)), failed_(std::move(failed)) {
  inotifyFd_ = InjectedFault(&HostFaults::InotifyInit) ? -1 : inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) {
    Fail("unavailable", "inotify_init1", errno);
    return;
  }
  if (inotify_add_watch(inotifyFd_, devDirectory.c_str(),
                        IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
    const int error = errno;
    close(inotifyFd_);
    inotifyFd_ = -1;
    Fail("unavailable", "inotify_add_watch(" + devDirectory + ")", error);
    return;
  }
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stopFd_ < 0) {
    const int error = errno;
    close(inotifyFd_);
    inotifyFd_ = -1;
    Fail("unavailable", "eventfd", error);
    return;
  }
  MARVIK_TRACE(Hidraw, "hot-plug: watching %s", devDirectory.c_str());
  thread_ = std::thread([this] { Run(); });
}

HotPlugMonitor::~HotPlugMonitor() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] auto written = write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
  if (inotifyFd_ >= 0) close(inotifyFd_);
}

void HotPlugMonitor::Fail(const char* what, const std::string& call, int error) {
  stopped_ = true;
  const std::string text =
      std::string("hot-plug watch ") + what + ": " + call + ": " + winapi::ErrnoText(error);
  MARVIK_TRACE(Hidraw, "%s", text.c_str());
  if (failed_) failed_(text);
}

bool HotPlugMonitor::DrainEvents(int& error) {
  bool relevant = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(inotifyFd_, buffer, sizeof buffer);
    if (got < 0 && errno != EAGAIN && errno != EINTR) error = errno;
    if (got <= 0) return relevant;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) {  // events were lost: look again
        MARVIK_TRACE(Hidraw, "hot-plug: the event queue overflowed");
        relevant = true;
      }
      if (event->len > 0 && IsHidrawName(event->name)) relevant = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// A change is scanned at once, unless a scan ran less than kLeastGap ago: then once that gap has
// passed, for every change that came meanwhile. Once no change came for kSettled, one more.
void HotPlugMonitor::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastScan = Clock::now() - kLeastGap;
  std::optional<Clock::time_point> due;      // a scan is owed at this time
  std::optional<Clock::time_point> settled;  // and one more at this time, unless a change comes first
  for (;;) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
    int timeout = -1;
    if (const auto next = due ? due : settled) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(0, left));
    }
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) {
      Fail("stopped", "poll", errno);
      return;
    }
    if (ready < 0) continue;  // a signal
    if (fds[0].revents) return;
    if (fds[1].revents) {
      int error = 0;
      const bool relevant = DrainEvents(error);
      if (error) {
        Fail("stopped", "read", error);
        return;
      }
      if (relevant) {
        if (!due) due = std::max(Clock::now(), lastScan + kLeastGap);
        settled = Clock::now() + kSettled;
      }
    }
    const Clock::time_point now = Clock::now();
    if (due && now >= *due) {
      due.reset();
    } else if (!due && settled && now >= *settled) {
      settled.reset();
      MARVIK_TRACE(Hidraw, "hot-plug: the burst has settled");
    } else {
      continue;
    }
    lastScan = now;
    changed_();
  }
}

}  // namespace hidraw
