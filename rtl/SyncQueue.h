// rtl/SyncQueue.h - internal: the queue between TThread and the main thread.
//
// Private to rtl/. One lock and one condition variable serve the queue and the end of every thread,
// so that the main thread, waiting for a thread, wakes for either a queued call or the thread's end.
#pragma once

#include <atomic>

namespace rtl::detail {

using TSyncInvoke = void (*)(const void* Target);

// Runs Invoke(Target) on the main thread while the calling thread waits, and rethrows in the calling
// thread whatever the call threw. On the main thread the call runs directly.
void RunOnMainThread(TSyncInvoke Invoke, const void* Target);

// Sets Finished and wakes every thread waiting for it.
void SignalFinished(std::atomic<bool>& Finished);

// Returns once Finished is set. On the main thread it runs queued calls while it waits.
void WaitUntilFinished(const std::atomic<bool>& Finished);

}  // namespace rtl::detail
