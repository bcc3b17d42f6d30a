// winapi/user32/WakeFd.h - a descriptor that is readable while a message queue has work.
//
// Another event loop (Qt's) cannot wait on our condition variable, but it can poll a descriptor.
// Each message queue keeps one eventfd that it signals when work arrives and drains when it runs
// empty.
#pragma once

namespace winapi::user32 {

class WakeFd {
public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  int Fd() const { return fd_; }
  // Makes the descriptor readable.
  void Signal();
  // Makes it unreadable again.
  void Drain();

private:
  int fd_;
  bool signalled_ = false;
};

}  // namespace winapi::user32
