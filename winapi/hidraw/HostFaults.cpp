// winapi/hidraw/HostFaults.cpp - the failures tests ask the provider's host calls for.
#include "winapi/hidraw/HostFaults.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace hidraw {
namespace {

std::mutex mutex;
HostFaults faults;             // guarded by mutex
std::atomic<bool> any{false};  // a fault is set: the calls look them up

}  // namespace

void SetHostFaultsForTests(const HostFaults& set) {
  std::lock_guard lock(mutex);
  faults = set;
  any.store(set.EpollCreate || set.EpollWait || set.InotifyInit);
}

int InjectedFault(int HostFaults::*call) {
  if (!any.load(std::memory_order_relaxed)) [[likely]]
    return 0;
  std::lock_guard lock(mutex);
  const int error = faults.*call;
  if (error) errno = error;
  return error;
}

}  // namespace hidraw
