// winapi/hidraw/HotPlugMonitor.cpp - inotify on the device directory, scans at a bounded rate.
#include "winapi/hidraw/HotPlugMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>

namespace hidraw {
namespace {

// Scans follow one another at least this far apart, so a storm of plugs costs a bounded number.
constexpr auto kLeastGap = std::chrono::milliseconds(20);

bool IsHidrawName(const char* name) { return std::strncmp(name, "hidraw", 6) == 0; }

}  // namespace

HotPlugMonitor::HotPlugMonitor(const std::string& devDirectory, std::function<void()> changed)
    : changed_(std::move(changed)) {
  inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) return;
  if (inotify_add_watch(inotifyFd_, devDirectory.c_str(),
                        IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
    close(inotifyFd_);
    inotifyFd_ = -1;
    return;
  }
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stopFd_ < 0) {
    close(inotifyFd_);
    inotifyFd_ = -1;
    return;
  }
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

bool HotPlugMonitor::DrainEvents() {
  bool relevant = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(inotifyFd_, buffer, sizeof buffer);
    if (got <= 0) return relevant;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) relevant = true;  // events were lost: look again
      if (event->len > 0 && IsHidrawName(event->name)) relevant = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// A change is scanned at once, unless a scan ran less than kLeastGap ago: then once that gap has
// passed, for every change that came meanwhile.
void HotPlugMonitor::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastScan = Clock::now() - kLeastGap;
  std::optional<Clock::time_point> due;  // a scan is owed at this time
  for (;;) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
    int timeout = -1;
    if (due) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(0, left));
    }
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) continue;  // a signal
    if (fds[0].revents) return;
    if (fds[1].revents && DrainEvents() && !due) due = std::max(Clock::now(), lastScan + kLeastGap);
    if (due && Clock::now() >= *due) {
      due.reset();
      lastScan = Clock::now();
      changed_();
    }
  }
}

}  // namespace hidraw
