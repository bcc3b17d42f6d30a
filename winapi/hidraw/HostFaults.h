// winapi/hidraw/HostFaults.h - failures of the host calls the provider's threads stand on, made on
// purpose by tests.
//
// Internal to winapi/hidraw. The input pump needs epoll, the hot-plug monitor inotify; the machine
// may refuse either (a process out of descriptors, fs.inotify.max_user_instances reached), and
// epoll_wait may fail. Tests make each call fail with an errno value of their choice through this
// seam, so every such path is tested without exhausting the machine.
#pragma once

namespace hidraw {

// The errno value each call fails with (0: the call is made).
struct HostFaults {
  int EpollCreate = 0;  // epoll_create1
  int EpollWait = 0;    // epoll_wait and epoll_pwait2
  int InotifyInit = 0;  // inotify_init1
};

// Tests: the calls from now on fail as `faults` says; HostFaults{} ends it.
void SetHostFaultsForTests(const HostFaults& faults);

// The errno value the call is to fail with, 0 when it is to be made. Sets errno when not 0.
int InjectedFault(int HostFaults::*call);

}  // namespace hidraw
