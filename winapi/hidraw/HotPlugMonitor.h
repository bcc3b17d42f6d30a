// winapi/hidraw/HotPlugMonitor.h - notices hidraw nodes coming and going in the /dev directory.
//
// Internal to winapi/hidraw. A thread of its own watches the device directory with inotify (the
// kernel's devtmpfs makes and removes /dev/hidrawN as devices come and go; udev then sets their
// owner and mode) and calls `changed` at once when a node comes or goes, or, when it called it less
// than 20 ms before, once that time has passed (so a storm of plugs costs a bounded number of scans),
// and once more when no event came for 100 ms after a burst (or after the kernel's event queue
// overflowed), so that whatever the burst's scans saw half done is seen whole. Only names starting
// with "hidraw" count.
//
// The machine may refuse the watch (inotify_init1 fails once fs.inotify.max_user_instances is
// reached), and a wait may fail: either is said once through `failed` ("hot-plug watch unavailable:
// inotify_init1: Too many open files (EMFILE)"), and then the monitor is idle (SetupDi scans still
// see changes).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace hidraw {

class HotPlugMonitor {
public:
  using FailedFunction = std::function<void(const std::string& failure)>;

  // Starts watching `devDirectory`; when it cannot be watched the monitor says so through `failed`
  // (on the calling thread) and stays idle.
  HotPlugMonitor(const std::string& devDirectory, std::function<void()> changed, FailedFunction failed = {});
  // Stops and joins the thread.
  ~HotPlugMonitor();
  HotPlugMonitor(const HotPlugMonitor&) = delete;
  HotPlugMonitor& operator=(const HotPlugMonitor&) = delete;

  // Whether changes are seen: the watch started and its thread has not ended on a failure.
  bool Watching() const { return inotifyFd_ >= 0 && !stopped_.load(); }

private:
  void Run();
  // Reads the waiting events; true when one was about a hidraw node, or events were lost. False with
  // `error` set when reading failed.
  bool DrainEvents(int& error);
  void Fail(const char* what, const std::string& call, int error);

  std::function<void()> changed_;
  FailedFunction failed_;
  std::atomic<bool> stopped_ = false;
  int inotifyFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace hidraw
