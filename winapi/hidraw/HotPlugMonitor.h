// winapi/hidraw/HotPlugMonitor.h - notices hidraw nodes coming and going in the /dev directory.
//
// Internal to winapi/hidraw. A thread of its own watches the device directory with inotify (the
// kernel's devtmpfs makes and removes /dev/hidrawN as devices come and go; udev then sets their
// owner and mode) and calls `changed` at once when a node comes or goes, or, when it called it less
// than 20 ms before, once that time has passed (so a storm of plugs costs a bounded number of scans).
// Only names starting with "hidraw" count.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace hidraw {

class HotPlugMonitor {
public:
  // Starts watching `devDirectory`; when it cannot be watched the monitor stays idle (SetupDi scans
  // still see changes).
  HotPlugMonitor(const std::string& devDirectory, std::function<void()> changed);
  // Stops and joins the thread.
  ~HotPlugMonitor();
  HotPlugMonitor(const HotPlugMonitor&) = delete;
  HotPlugMonitor& operator=(const HotPlugMonitor&) = delete;

  bool Watching() const { return inotifyFd_ >= 0; }

private:
  void Run();
  // Reads the waiting events; true when one was about a hidraw node.
  bool DrainEvents();

  std::function<void()> changed_;
  int inotifyFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace hidraw
