// rtl/MainThread.cpp - the main thread, its queue of synchronized calls and its wake hook.
#include "rtl/MainThread.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "rtl/SyncQueue.h"
#include "rtl/Thread.h"

#ifndef _WIN32
#include "rtl/FutexEvent.h"
#endif

namespace {

// One call handed to the main thread. It lives on the stack of the thread that waits for it, which
// is why queuing allocates nothing.
struct TSyncRequest {
  rtl::detail::TSyncInvoke Invoke = nullptr;
  const void* Target = nullptr;
  std::exception_ptr Error;
#ifdef _WIN32
  bool Done = false;  // under the queue's lock
  std::condition_variable DoneSignal;
#else
  rtl::TFutexEvent Done;  // a futex call only when the waiting thread sleeps
#endif
  TSyncRequest* Next = nullptr;
};

struct TSyncQueue {
  std::mutex Lock;
  std::condition_variable MainSignal;  // a call was queued, or a thread finished
#ifndef _WIN32
  rtl::TFutexEvent CallQueued;  // CheckSynchronize's wait: a futex call only when it sleeps
#endif
  TSyncRequest* Head = nullptr;
  TSyncRequest* Tail = nullptr;
  // The calls queued, written under Lock: the main thread looks at it without the lock.
  std::atomic<std::size_t> Queued = 0;
};

struct TWakeHook {
  std::mutex Lock;  // held while the hook runs, so that replacing it waits for a running call
  std::function<void()> Wake;
  std::atomic<bool> Set{false};      // Wake is set: without a hook, queuing a call takes no lock here
  std::atomic<bool> Pending{false};  // a wake-up was sent and CheckSynchronize has not run since
};

// Never destroyed: threads that are still running while the program exits may use them.
TSyncQueue& Queue() {
  static TSyncQueue& Instance = *new TSyncQueue;
  return Instance;
}

TWakeHook& WakeHook() {
  static TWakeHook& Instance = *new TWakeHook;
  return Instance;
}

std::atomic<std::thread::id>& MainId() {
  static std::atomic<std::thread::id> Id{std::this_thread::get_id()};
  return Id;
}

// Records the main thread during static initialisation, which runs on the thread that runs main().
[[maybe_unused]] const bool MainThreadRecorded = (MainId(), true);

void CallWakeHook() {
  TWakeHook& Hook = WakeHook();
  std::lock_guard Guard(Hook.Lock);
  if (!Hook.Wake) return;
  try {
    Hook.Wake();
  } catch (...) {
    Hook.Pending = false;  // the next queued call tries again
  }
}

void WakeMainThread() {
  if (!WakeHook().Set.load(std::memory_order_acquire)) return;
  if (WakeHook().Pending.exchange(true)) return;  // a wake-up is already on its way
  CallWakeHook();
}

void Enqueue(TSyncRequest& Request) {
  TSyncQueue& Q = Queue();
  {
    std::lock_guard Guard(Q.Lock);
    if (Q.Tail)
      Q.Tail->Next = &Request;
    else
      Q.Head = &Request;
    Q.Tail = &Request;
    Q.Queued.fetch_add(1, std::memory_order_relaxed);
  }
  Q.MainSignal.notify_all();
#ifndef _WIN32
  Q.CallQueued.Post();
#endif
  WakeMainThread();
}

// The oldest queued call, taken off the queue; null when none waits. Under Q.Lock.
TSyncRequest* PopFront(TSyncQueue& Q) {
  TSyncRequest* Request = Q.Head;
  if (!Request) return nullptr;
  Q.Head = Request->Next;
  if (!Q.Head) Q.Tail = nullptr;
  Q.Queued.fetch_sub(1, std::memory_order_relaxed);
  return Request;
}

// The calls queued now, once one is there or TimeoutMs has passed.
std::size_t WaitForCalls(TSyncQueue& Q, int TimeoutMs) {
#ifdef _WIN32
  std::unique_lock Guard(Q.Lock);
  if (TimeoutMs > 0)
    Q.MainSignal.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [&Q] { return Q.Head != nullptr; });
  return Q.Queued.load();
#else
  // Acquire: the calls counted are linked in before the main thread takes them under the lock.
  if (const std::size_t Count = Q.Queued.load(std::memory_order_acquire)) return Count;
  if (TimeoutMs <= 0) return 0;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  // A post left by a call that already ran only makes this look once more.
  while (Q.CallQueued.WaitUntil(Deadline))
    if (const std::size_t Count = Q.Queued.load(std::memory_order_acquire)) return Count;
  return Q.Queued.load(std::memory_order_acquire);
#endif
}

// Releases the thread that waits for the request, which may vanish from then on.
void MarkDone(TSyncRequest& Request) {
#ifdef _WIN32
  // Windows 7 has no wait on an address, and the MinGW runtime's atomic wait was seen to hang under
  // Wine: a condition variable, signalled under the lock, since the request may vanish once it is
  // released.
  std::lock_guard Guard(Queue().Lock);
  Request.Done = true;
  Request.DoneSignal.notify_one();
#else
  // No lock held across the wake-up, and no system call unless the thread sleeps already: the waiting
  // thread wakes once and runs. The post's futex wake uses only the address, never the request's
  // memory, which may be gone once the post is seen; a stray wake-up of a later futex there only
  // makes its waiter look again.
  Request.Done.Post();
#endif
}

void WaitDone(TSyncRequest& Request) {
#ifdef _WIN32
  std::unique_lock Guard(Queue().Lock);
  Request.DoneSignal.wait(Guard, [&Request] { return Request.Done; });
#else
  Request.Done.Wait();
#endif
}

// Runs one call and releases its thread; the request belongs to that thread and may vanish once it
// is released.
void RunRequest(TSyncRequest* Request) {
  try {
    Request->Invoke(Request->Target);
  } catch (...) {
    Request->Error = std::current_exception();
  }
  MarkDone(*Request);
}

}  // namespace

std::thread::id MainThreadID() { return MainId().load(); }

bool IsMainThread() { return std::this_thread::get_id() == MainThreadID(); }

void MainThreadRuleBroken(const char* Operation) {
  std::fprintf(stderr, "%s called on a thread that is not the main thread\n", Operation);
  std::abort();
}

void SetMainThread() { MainId().store(std::this_thread::get_id()); }

bool CheckSynchronize(int TimeoutMs) {
  if (!IsMainThread()) throw EThread(u"CheckSynchronize called from a thread that is not the main thread");
  // Cleared before the queue is taken: a call queued after this point sends a new wake-up. Without a
  // hook nothing sets it (SetWakeMainThread clears it too), and the threads that queue calls then
  // share its line undisturbed.
  if (WakeHook().Set.load(std::memory_order_relaxed)) WakeHook().Pending = false;
  TSyncQueue& Q = Queue();
  const std::size_t Count = WaitForCalls(Q, TimeoutMs);
  if (Count == 0) return false;
  // The calls queued now, in order, each taken off the queue only when it runs: a call that waits
  // for another thread (WaitFor) serves the queue meanwhile, and so must find the calls queued
  // before its own end still there, or it would wait for a thread blocked behind it.
  for (std::size_t I = 0; I < Count; ++I) {
    TSyncRequest* Request = nullptr;
    {
      std::lock_guard Guard(Q.Lock);
      Request = PopFront(Q);
    }
    if (!Request) break;  // a nested wait has run the rest
    RunRequest(Request);
  }
  return true;
}

void SetWakeMainThread(std::function<void()> Wake) {
  TWakeHook& Hook = WakeHook();
  {
    std::lock_guard Guard(Hook.Lock);
    Hook.Wake = std::move(Wake);
    Hook.Set = static_cast<bool>(Hook.Wake);
    Hook.Pending = false;
  }
  // Calls queued before the hook was set still need their wake-up.
  bool Queued = false;
  {
    std::lock_guard Guard(Queue().Lock);
    Queued = Queue().Head != nullptr;
  }
  if (Queued) WakeMainThread();
}

namespace rtl::detail {

void RunOnMainThread(TSyncInvoke Invoke, const void* Target) {
  if (IsMainThread()) {
    Invoke(Target);
    return;
  }
  TSyncRequest Request;
  Request.Invoke = Invoke;
  Request.Target = Target;
  Enqueue(Request);
  WaitDone(Request);
  if (Request.Error) std::rethrow_exception(Request.Error);
}

void SignalFinished(std::atomic<bool>& Finished) {
  TSyncQueue& Q = Queue();
  {
    std::lock_guard Guard(Q.Lock);
    Finished = true;
  }
  Q.MainSignal.notify_all();
}

void WaitUntilFinished(const std::atomic<bool>& Finished) {
  TSyncQueue& Q = Queue();
  if (!IsMainThread()) {
    std::unique_lock Guard(Q.Lock);
    Q.MainSignal.wait(Guard, [&Finished] { return Finished.load(); });
    return;
  }
  // The thread may be blocked in Synchronize: keep serving the queue until it has ended.
  for (;;) {
    CheckSynchronize();
    std::unique_lock Guard(Q.Lock);
    Q.MainSignal.wait(Guard, [&] { return Finished.load() || Q.Head != nullptr; });
    if (Finished) return;
  }
}

}  // namespace rtl::detail
