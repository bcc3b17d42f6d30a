// winapi/kernel32/ThreadContext.h - a thread's wait state: its APC queue, wake fd and poll sources.
//
// Internal to winapi/. Every thread that uses the wait or I/O services gets one context, made on first
// use and ended when the thread exits. Its waits (Sleep, SleepEx, a synchronous read) sleep on a futex,
// or, while providers have registered device fds for the thread, poll those fds and a per-thread wake
// fd, so a pending device read needs no thread of its own. Asynchronous procedure calls, user APCs and
// I/O completion routines alike, are queued here from any thread and run only inside the owner's
// alertable waits.
//
// A wake-up costs a system call only when the thread sleeps: the thread says so in wakeState_ before
// it sleeps and looks at that state again first, so one woken while awake just does not sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <vector>

#include "winapi/base/WinTypes.h"

namespace winapi {

class FileObject;
class IoRequest;

// A file descriptor that a thread watches during its waits, for a provider whose device signals
// readiness through an fd (a hidraw node). OnReady runs on the owning thread, inside one of its waits
// (alertable or not), when poll reports any of Events(). It may run once more after RemovePollSource
// returns on another thread, so it must check that it still has work to do.
class PollSource {
public:
  virtual ~PollSource() = default;
  virtual int Fd() const = 0;
  virtual short Events() const;  // POLLIN unless overridden
  virtual void OnReady(short revents) = 0;
};

class ThreadContext : public std::enable_shared_from_this<ThreadContext> {
public:
  explicit ThreadContext(DWORD threadId);
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  ~ThreadContext();

  // The calling thread's context, made on first use; the reference holds until the thread ends.
  static const std::shared_ptr<ThreadContext>& Current();
  // The context of a live thread by its id, or null when no such thread uses this layer.
  static std::shared_ptr<ThreadContext> Find(DWORD threadId);

  DWORD ThreadId() const { return threadId_; }
  bool IsCurrentThread() const;
  bool HasEnded() const;

  // --- from any thread ---

  // Queues a user APC for the thread's next alertable wait. False once the thread has ended.
  bool QueueApc(PAPCFUNC function, ULONG_PTR parameter);
  // Interrupts the thread's current or next wait so that it looks at its queue and its sources again
  // (nothing to do when called on the thread itself).
  void Wake();
  // Adds or removes an fd that the thread watches in its waits. Usually called from the owning thread
  // when it starts a read; removal also from others (a handle closed elsewhere).
  void AddPollSource(std::shared_ptr<PollSource> source);
  void RemovePollSource(const PollSource& source);

  // --- on the owning thread only ---

  // Waits up to `milliseconds` (INFINITE for no limit). An alertable wait runs the queued APCs and
  // returns WAIT_IO_COMPLETION when it ran any (before waiting, when some were queued already);
  // otherwise it returns 0 when the time is up. A non-alertable wait leaves APCs queued.
  DWORD Wait(DWORD milliseconds, bool alertable);
  // Waits without running APCs until `done` holds; `done` is checked after every wake-up, and at least
  // every `recheckMilliseconds` (INFINITE: only on wake-ups).
  void WaitUntil(const std::function<bool()>& done, DWORD recheckMilliseconds);

  // --- for IoRequest and CancelIo ---

  // Records a request started by this thread, so that CancelIo and the thread's end can find it.
  void TrackRequest(std::shared_ptr<IoRequest> request);
  // The request has ended: forget it, queue its completion routine (if it has one and the thread is
  // still alive) and wake the thread.
  void RequestEnded(IoRequest& request);
  // The request's start failed: forget it without a completion.
  void RequestDropped(const std::shared_ptr<IoRequest>& request);
  // The thread's pending requests on one file.
  std::vector<std::shared_ptr<IoRequest>> RequestsOn(const FileObject& file);
  // Every live thread's pending requests on one file, for its close.
  static std::vector<std::shared_ptr<IoRequest>> PendingOn(const FileObject& file);

  // Ends the context: pending requests are aborted, queued APCs dropped, the id released. Runs when
  // the thread exits.
  void End();

private:
  using Clock = std::chrono::steady_clock;

  struct Apc {
    PAPCFUNC function = nullptr;
    ULONG_PTR parameter = 0;
    std::shared_ptr<IoRequest> completion;  // set for an I/O completion routine
  };

  // wakeState_: awake, asleep (on the futex or in poll), or woken since it last looked.
  enum WakeState : uint32_t { kAwake, kOnFutex, kInPoll, kWoken };

  DWORD WaitLoop(std::optional<Clock::time_point> deadline, bool alertable,
                 const std::function<bool()>* done, DWORD recheckMilliseconds);
  // Sleeps until woken, a source is ready or the time is up (-1: no limit); returns at once when a
  // wake-up came since the last sleep.
  void SleepOnce(int timeoutMs);
  void Poll(std::vector<std::shared_ptr<PollSource>>& sources, int timeoutMs);
  bool RunApcs();
  bool IsRegistered(const PollSource& source);
  void DrainWakeFd();

  const DWORD threadId_;
  int wakeFd_ = -1;
  std::atomic<uint32_t> wakeState_{kAwake};
  mutable std::mutex mutex_;
  bool ended_ = false;
  std::vector<Apc> apcs_;  // oldest first; a vector keeps its storage, so queuing allocates nothing
  std::vector<std::shared_ptr<PollSource>> sources_;
  // Whether apcs_ and sources_ are empty, written under mutex_: a wait with nothing queued and no
  // sources looks without the lock. Whatever is added later comes with a Wake, so nothing is missed.
  std::atomic<bool> hasApcs_ = false;
  std::atomic<bool> hasSources_ = false;
  std::vector<std::shared_ptr<IoRequest>> requests_;
  // PollOnce's working storage, used by the owning thread only; kept so that a wait allocates nothing.
  std::vector<std::shared_ptr<PollSource>> pollSnapshot_;
  std::vector<pollfd> pollFds_;
};

}  // namespace winapi
