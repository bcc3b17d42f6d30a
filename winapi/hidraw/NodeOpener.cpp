// winapi/hidraw/NodeOpener.cpp - the opener's thread, its queue and timers, and the open/close seam.
#include "winapi/hidraw/NodeOpener.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <map>

namespace hidraw {
namespace {

std::mutex settingsMutex;
OpenTimes openTimes;  // guarded by settingsMutex
NodeCalls nodeCalls;  // guarded by settingsMutex

}  // namespace

OpenTimes CurrentOpenTimes() {
  std::lock_guard lock(settingsMutex);
  return openTimes;
}

void SetOpenTimesForTests(const OpenTimes& times) {
  std::lock_guard lock(settingsMutex);
  openTimes = times;
}

void SetNodeCallsForTests(NodeCalls calls) {
  std::lock_guard lock(settingsMutex);
  nodeCalls = std::move(calls);
}

int OpenNodeFile(const std::string& path, int flags) {
  std::function<int(const std::string&, int)> call;
  {
    std::lock_guard lock(settingsMutex);
    call = nodeCalls.Open;
  }
  return call ? call(path, flags) : open(path.c_str(), flags);
}

void CloseNodeFile(int fd) {
  std::function<void(int)> call;
  {
    std::lock_guard lock(settingsMutex);
    call = nodeCalls.Close;
  }
  if (call)
    call(fd);
  else
    close(fd);
}

// ---- OpenedNode ----

OpenedNode::~OpenedNode() {
  if (fd_ < 0) return;
  // Off the opener's thread a close could wait behind another node's first open.
  auto opener = opener_.lock();
  if (opener && !opener->OnThread())
    opener->Close(fd_);
  else
    CloseNodeFile(fd_);
}

bool OpenedNode::WaitFor(std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, bound, [this] { return done_; });
}

int OpenedNode::Wait(int& error) const {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return done_; });
  error = error_;
  return fd_;
}

void OpenedNode::Finish(int fd, int error) {
  {
    std::lock_guard lock(mutex_);
    fd_ = fd;
    error_ = fd < 0 ? error : 0;
    done_ = true;
  }
  finished_.notify_all();
}

// ---- NodeOpener ----

struct NodeOpener::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  std::multimap<Clock::time_point, std::function<void()>> timers;
  bool stop = false;

  // The thread: jobs in order, timers once due; after stop only the jobs left.
  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      std::function<void()> work;
      if (!jobs.empty()) {
        work = std::move(jobs.front());
        jobs.pop_front();
      } else if (stop) {
        timers.clear();
        return;
      } else if (!timers.empty() && timers.begin()->first <= Clock::now()) {
        work = std::move(timers.begin()->second);
        timers.erase(timers.begin());
      } else if (!timers.empty()) {
        const Clock::time_point next = timers.begin()->first;
        wake.wait_until(lock, next);
        continue;
      } else {
        wake.wait(lock);
        continue;
      }
      lock.unlock();
      work();
      work = nullptr;  // what it held goes before the lock is taken again: it may queue a close
      lock.lock();
    }
  }
};

NodeOpener::NodeOpener() : queue_(std::make_shared<Queue>()) {
  thread_ = std::thread([queue = queue_] { queue->Run(); });
}

NodeOpener::~NodeOpener() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stop = true;
  }
  queue_->wake.notify_all();
  // Only at exit can the last owner let go on the thread itself (in a job): it finishes on its own.
  if (OnThread())
    thread_.detach();
  else
    thread_.join();
}

void NodeOpener::Post(std::function<void()> job) {
  {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->stop) {
      queue_->jobs.push_back(std::move(job));
      queue_->wake.notify_one();
      return;
    }
  }
  job();  // stopping: done here
}

std::shared_ptr<OpenedNode> NodeOpener::Open(std::string path, int flags, Then then) {
  auto opened = std::make_shared<OpenedNode>(weak_from_this());
  Post([opened, path = std::move(path), flags, then = std::move(then)] {
    const int fd = OpenNodeFile(path, flags);
    opened->Finish(fd, fd < 0 ? errno : 0);
    if (then) then(opened);
  });
  return opened;
}

void NodeOpener::Close(int fd) {
  Post([fd] { CloseNodeFile(fd); });
}

void NodeOpener::At(Clock::time_point when, std::function<void()> work) {
  std::lock_guard lock(queue_->mutex);
  if (queue_->stop) return;
  queue_->timers.emplace(when, std::move(work));
  queue_->wake.notify_one();
}

}  // namespace hidraw
