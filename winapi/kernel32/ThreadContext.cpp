// winapi/kernel32/ThreadContext.cpp - per-thread waits on a futex or poll(), APC queues and the thread
// registry.
#include "winapi/kernel32/ThreadContext.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "winapi/kernel32/FileObject.h"
#include "winapi/kernel32/IoRequest.h"
#include "winapi/kernel32/ThreadApi.h"

namespace winapi {
namespace {

// Live contexts by thread id, for OpenThread.
struct Registry {
  std::mutex mutex;
  std::map<DWORD, std::weak_ptr<ThreadContext>> byId;

  static Registry& Instance() {
    static Registry registry;
    return registry;
  }
};

// The kernel's thread id, asked once per thread.
DWORD CurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(gettid());
  return id;
}

// Owns the calling thread's context and ends it when the thread exits.
struct CurrentHolder {
  std::shared_ptr<ThreadContext> context;
  ~CurrentHolder() {
    if (context) context->End();
  }
};
thread_local CurrentHolder currentHolder;

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Round up, so a wait never wakes a fraction of a millisecond early and spins.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, INT32_MAX));
}

}  // namespace

short PollSource::Events() const { return POLLIN; }

ThreadContext::ThreadContext(DWORD threadId) : threadId_(threadId) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

ThreadContext::~ThreadContext() { close(wakeFd_); }

const std::shared_ptr<ThreadContext>& ThreadContext::Current() {
  auto& holder = currentHolder;
  if (holder.context) return holder.context;
  holder.context = std::make_shared<ThreadContext>(CurrentThreadId());
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  registry.byId[holder.context->threadId_] = holder.context;
  return holder.context;
}

std::shared_ptr<ThreadContext> ThreadContext::Find(DWORD threadId) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.byId.find(threadId);
  if (it == registry.byId.end()) return nullptr;
  auto context = it->second.lock();
  if (!context || context->HasEnded()) return nullptr;
  return context;
}

bool ThreadContext::IsCurrentThread() const { return currentHolder.context.get() == this; }

bool ThreadContext::HasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool ThreadContext::QueueApc(PAPCFUNC function, ULONG_PTR parameter) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    apcs_.push_back(Apc{function, parameter, nullptr});
    hasApcs_.store(true, std::memory_order_relaxed);
  }
  Wake();
  return true;
}

void ThreadContext::Wake() {
  // The thread itself is awake: it looks at its queue and sources before it next sleeps.
  if (CurrentThreadId() == threadId_) return;
  switch (wakeState_.exchange(kWoken)) {
    case kOnFutex:
      syscall(SYS_futex, &wakeState_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
      break;
    case kInPoll: {
      uint64_t one = 1;
      // A full counter already means "wake up"; nothing else can fail on an eventfd we own.
      [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
      break;
    }
    default:  // awake: it looks at its queue and sources before it sleeps again
      break;
  }
}

void ThreadContext::DrainWakeFd() {
  uint64_t count = 0;
  [[maybe_unused]] auto got = read(wakeFd_, &count, sizeof count);
}

void ThreadContext::AddPollSource(std::shared_ptr<PollSource> source) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    sources_.push_back(std::move(source));
    hasSources_.store(true, std::memory_order_relaxed);
  }
  Wake();
}

void ThreadContext::RemovePollSource(const PollSource& source) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(sources_, [&](const auto& s) { return s.get() == &source; });
    hasSources_.store(!sources_.empty(), std::memory_order_relaxed);
  }
  Wake();
}

bool ThreadContext::IsRegistered(const PollSource& source) {
  std::lock_guard lock(mutex_);
  return std::any_of(sources_.begin(), sources_.end(),
                     [&](const auto& s) { return s.get() == &source; });
}

DWORD ThreadContext::Wait(DWORD milliseconds, bool alertable) {
  std::optional<Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  DWORD result = WaitLoop(deadline, alertable, nullptr, INFINITE);
  if (milliseconds == 0 && result == 0) std::this_thread::yield();
  return result;
}

void ThreadContext::WaitUntil(const std::function<bool()>& done, DWORD recheckMilliseconds) {
  WaitLoop(std::nullopt, false, &done, recheckMilliseconds);
}

DWORD ThreadContext::WaitLoop(std::optional<Clock::time_point> deadline, bool alertable,
                              const std::function<bool()>* done, DWORD recheckMilliseconds) {
  if (alertable && RunApcs()) return WAIT_IO_COMPLETION;
  for (;;) {
    if (done && (*done)()) return 0;
    int timeout = deadline ? MillisecondsUntil(*deadline) : -1;
    if (recheckMilliseconds != INFINITE && (timeout < 0 || timeout > int(recheckMilliseconds)))
      timeout = static_cast<int>(recheckMilliseconds);
    SleepOnce(timeout);
    if (alertable && RunApcs()) return WAIT_IO_COMPLETION;
    if (deadline && Clock::now() >= *deadline) return 0;
  }
}

void ThreadContext::SleepOnce(int timeoutMs) {
  // The snapshot keeps every source, and so its fd, alive while poll looks at it, even if another
  // thread removes it meanwhile.
  std::vector<std::shared_ptr<PollSource>>& sources = pollSnapshot_;
  if (hasSources_.load(std::memory_order_relaxed)) {
    std::lock_guard lock(mutex_);
    sources.assign(sources_.begin(), sources_.end());
  }
  const WakeState asleep = sources.empty() ? kOnFutex : kInPoll;
  if (wakeState_.exchange(asleep) != kWoken) {
    if (asleep == kOnFutex) {
      timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
      // Returns at once when a wake-up changed the state since the exchange.
      syscall(SYS_futex, &wakeState_, FUTEX_WAIT_PRIVATE, kOnFutex, timeoutMs < 0 ? nullptr : &timeout,
              nullptr, 0);
    } else {
      Poll(sources, timeoutMs);
    }
  }
  // Whatever woke the thread, the caller looks at its queue next; a wake-up that comes later finds it
  // awake, or (in poll) leaves the wake fd readable for the next poll, which then returns at once.
  wakeState_.exchange(kAwake);
  // The snapshot must not keep sources alive beyond the wait; the storage stays.
  sources.clear();
}

void ThreadContext::Poll(std::vector<std::shared_ptr<PollSource>>& sources, int timeoutMs) {
  std::vector<pollfd>& fds = pollFds_;
  fds.clear();
  fds.push_back(pollfd{wakeFd_, POLLIN, 0});
  for (const auto& source : sources) fds.push_back(pollfd{source->Fd(), source->Events(), 0});

  const int ready = poll(fds.data(), fds.size(), timeoutMs);
  if (ready <= 0) return;  // time is up, or a signal: the caller looks again
  if (fds[0].revents) DrainWakeFd();
  for (size_t i = 0; i < sources.size(); ++i) {
    const short revents = fds[i + 1].revents;
    if (revents && IsRegistered(*sources[i])) sources[i]->OnReady(revents);
  }
}

bool ThreadContext::RunApcs() {
  bool ran = false;
  for (;;) {
    Apc apc;
    if (!hasApcs_.load(std::memory_order_relaxed)) return ran;
    {
      std::lock_guard lock(mutex_);
      if (apcs_.empty()) return ran;
      apc = std::move(apcs_.front());
      apcs_.erase(apcs_.begin());
      hasApcs_.store(!apcs_.empty(), std::memory_order_relaxed);
    }
    ran = true;
    if (apc.completion)
      apc.completion->RunCompletionRoutine();
    else
      apc.function(apc.parameter);
  }
}

void ThreadContext::TrackRequest(std::shared_ptr<IoRequest> request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

void ThreadContext::RequestEnded(IoRequest& request) {
  std::shared_ptr<IoRequest> tracked;  // released after the lock
  {
    std::lock_guard lock(mutex_);
    // The thread's own reference moves on to the completion routine: no count changes hands here.
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [&](const auto& r) { return r.get() == &request; });
    if (it == requests_.end()) return;  // the thread has ended: End took its requests
    tracked = std::move(*it);
    requests_.erase(it);
    if (!ended_ && request.HasCompletionRoutine()) {
      apcs_.push_back(Apc{nullptr, 0, std::move(tracked)});
      hasApcs_.store(true, std::memory_order_relaxed);
    }
  }
  Wake();
}

void ThreadContext::RequestDropped(const std::shared_ptr<IoRequest>& request) {
  std::lock_guard lock(mutex_);
  std::erase(requests_, request);
}

std::vector<std::shared_ptr<IoRequest>> ThreadContext::RequestsOn(const FileObject& file) {
  std::vector<std::shared_ptr<IoRequest>> found;
  std::lock_guard lock(mutex_);
  for (const auto& request : requests_)
    if (request->File().get() == &file) found.push_back(request);
  return found;
}

std::vector<std::shared_ptr<IoRequest>> ThreadContext::PendingOn(const FileObject& file) {
  std::vector<std::shared_ptr<ThreadContext>> threads;
  {
    auto& registry = Registry::Instance();
    std::lock_guard lock(registry.mutex);
    for (const auto& [id, weak] : registry.byId)
      if (auto context = weak.lock()) threads.push_back(std::move(context));
  }
  std::vector<std::shared_ptr<IoRequest>> found;
  for (const auto& thread : threads) {
    auto requests = thread->RequestsOn(file);
    found.insert(found.end(), requests.begin(), requests.end());
  }
  return found;
}

void ThreadContext::End() {
  std::vector<std::shared_ptr<IoRequest>> pending;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    pending.swap(requests_);
    apcs_.clear();
    sources_.clear();
    hasApcs_ = false;
    hasSources_ = false;
  }
  {
    auto& registry = Registry::Instance();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byId.find(threadId_);
    if (it != registry.byId.end() && it->second.lock().get() == this) registry.byId.erase(it);
  }
  // The thread's I/O ends with it, as on the system: nothing may write into its buffers later.
  for (const auto& request : pending) {
    if (!request->Abort(ERROR_OPERATION_ABORTED)) continue;
    if (auto file = request->File()) file->RequestCancelled(request);
  }
}

}  // namespace winapi
