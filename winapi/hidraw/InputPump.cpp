// winapi/hidraw/InputPump.cpp - epoll over the open nodes, on a thread of its own.
#include "winapi/hidraw/InputPump.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace hidraw {
namespace {
constexpr uint64_t kStopKey = 0;
}  // namespace

InputPump::InputPump() {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ < 0 || stopFd_ < 0) return;
  epoll_event stop{};
  stop.events = EPOLLIN;
  stop.data.u64 = kStopKey;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, stopFd_, &stop) != 0) return;
  thread_ = std::thread([this] { Run(); });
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
  if (!thread_.joinable()) return 0;
  std::lock_guard lock(mutex_);
  const uint64_t key = nextKey_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = key;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, source->Fd(), &event) != 0) return 0;
  sources_.emplace(key, std::move(source));
  return key;
}

void InputPump::Remove(uint64_t key) {
  std::shared_ptr<InputSource> removed;  // released after the lock: it may close the descriptor
  std::lock_guard lock(mutex_);
  const auto found = sources_.find(key);
  if (found == sources_.end()) return;
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, found->second->Fd(), nullptr);
  removed = std::move(found->second);
  sources_.erase(found);
}

std::shared_ptr<InputSource> InputPump::Find(uint64_t key) {
  std::lock_guard lock(mutex_);
  const auto found = sources_.find(key);
  return found == sources_.end() ? nullptr : found->second;
}

void InputPump::Run() {
  epoll_event events[16];
  for (;;) {
    const int ready = epoll_wait(epollFd_, events, 16, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < ready; ++i) {
      const uint64_t key = events[i].data.u64;
      if (key == kStopKey) return;
      auto source = Find(key);
      if (!source) continue;  // removed since epoll_wait returned
      if (events[i].events & EPOLLIN) source->OnReady();
      if (events[i].events & (EPOLLERR | EPOLLHUP)) {
        Remove(key);
        source->OnLost();
      }
    }
  }
}

}  // namespace hidraw
