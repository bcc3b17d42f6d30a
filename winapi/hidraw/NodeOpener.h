// winapi/hidraw/NodeOpener.h - opens and closes /dev/hidrawN on a thread of the provider's own.
//
// Internal to winapi/hidraw. The first open of a hidraw node starts the device: usbhid then waits
// 50 ms for the device's stale input to pass, and hidraw holds one lock of all its nodes for writing
// meanwhile, so first opens (and every other open, close, write and ioctl of any hidraw node) queue
// behind it system-wide. A scan of the present devices opening each of them would pay that per USB
// device. So opens and closes of nodes run here, one after the other as the kernel would run them
// anyway, and no caller's thread waits on them longer than it chooses:
//   - Open queues an open and gives back its OpenedNode at once; the caller waits for it as long as
//     it likes (CreateFileW a few milliseconds, a request on the handle until it is done).
//   - A descriptor is closed here too (after the work queued before it), as a close of a hidraw node
//     takes the same lock.
//   - At runs work here at a given time (the end of a node's grace period).
// Jobs run in the order they were queued, without any lock of the opener held. Every member may be
// called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hidraw {

class NodeOpener;

// One open of a device node, done or under way; the descriptor is closed when the last owner lets
// go (on the opener's thread), also when the open finishes after every owner but the opener left.
class OpenedNode {
public:
  explicit OpenedNode(std::weak_ptr<NodeOpener> opener) : opener_(std::move(opener)) {}
  ~OpenedNode();
  OpenedNode(const OpenedNode&) = delete;
  OpenedNode& operator=(const OpenedNode&) = delete;

  // Waits at most `bound` for the open; true when it is done.
  bool WaitFor(std::chrono::milliseconds bound) const;
  // Waits for the open: the descriptor, or -1 with `error` set to the open's errno.
  int Wait(int& error) const;

  // The open is done (on the opener's thread).
  void Finish(int fd, int error);

private:
  const std::weak_ptr<NodeOpener> opener_;
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  bool done_ = false;
  int fd_ = -1;
  int error_ = 0;
};

class NodeOpener : public std::enable_shared_from_this<NodeOpener> {
public:
  using Clock = std::chrono::steady_clock;
  using Then = std::function<void(const std::shared_ptr<OpenedNode>&)>;

  NodeOpener();
  // Runs what was queued (the timers are dropped), then stops the thread.
  ~NodeOpener();
  NodeOpener(const NodeOpener&) = delete;
  NodeOpener& operator=(const NodeOpener&) = delete;

  // Queues an open of `path` with open(2)'s `flags`; `then` runs on the opener's thread once it is
  // done.
  std::shared_ptr<OpenedNode> Open(std::string path, int flags, Then then = {});
  // Closes `fd` after the work queued before.
  void Close(int fd);
  // Runs `work` on the opener's thread at `when` (or after, once the work before it is done).
  void At(Clock::time_point when, std::function<void()> work);
  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  struct Queue;

private:
  void Post(std::function<void()> job);

  const std::shared_ptr<Queue> queue_;  // shared with the thread, which may outlive this at exit
  std::thread thread_;
};

// ---- settings and seams ----

struct OpenTimes {
  // How long CreateFileW waits for its open before it answers from the node's permissions.
  std::chrono::milliseconds CreateFileWait{5};
  // How long a node stays open for its input after its last reader closed, so that a burst of scans
  // (each opening and closing every device) does not start the device again for each.
  std::chrono::milliseconds ReaderGrace{2000};
};
OpenTimes CurrentOpenTimes();

// How a node is opened and closed: open(2) and close(2) unless a test puts its own in their place
// (to hold an open back, make it fail, or count descriptors). Null members: the system's.
struct NodeCalls {
  std::function<int(const std::string& path, int flags)> Open;  // -1 with errno set on failure
  std::function<void(int fd)> Close;
};

// For tests; set while no node is open.
void SetOpenTimesForTests(const OpenTimes& times);
void SetNodeCallsForTests(NodeCalls calls);

// Opens and closes a device node through the calls in place.
int OpenNodeFile(const std::string& path, int flags);
void CloseNodeFile(int fd);

}  // namespace hidraw
