// winapi/user32/WakeFd.cpp - the queue's wake descriptor, an eventfd.
#include "winapi/user32/WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace winapi::user32 {

// Without a descriptor (the process ran out of them) the queue still works for GetMessageW and
// PeekMessageW; only an outside loop cannot watch it.
WakeFd::WakeFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Signal() {
  if (fd_ < 0) return;
  // Written every time, so that a reader outside the queue cannot leave it drained while new work
  // waits.
  const uint64_t one = 1;
  // Can only fail when the counter would overflow, which leaves it readable anyway.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
  signalled_ = true;
}

void WakeFd::Drain() {
  if (fd_ < 0 || !signalled_) return;
  uint64_t count = 0;
  // Non-blocking: nothing to read is fine.
  [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
  signalled_ = false;
}

}  // namespace winapi::user32
