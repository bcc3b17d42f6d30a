// rtl/MainThread.h - the main thread and the queue of calls that other threads hand to it.
//
// Worker threads never touch the user interface or the objects of the main thread directly: they
// hand a call to the main thread with TThread::Synchronize and wait until it has run. This header is
// the main thread's side of that hand-over. The main thread is the thread that ran the program's
// static initialisation; a host that runs its loop elsewhere designates that thread instead.
//
// A message loop integrates the queue like this (the wake hook may be called on any thread; it only
// has to make the loop come round, e.g. by posting one message):
//
//   SetWakeMainThread([] { PostWakeMessage(); });
//   for (;;) {
//     WaitForMessage();
//     DispatchMessages();
//     CheckSynchronize();
//   }
#pragma once

#include <functional>
#include <thread>

// The thread that runs queued calls.
[[nodiscard]] std::thread::id MainThreadID();
[[nodiscard]] bool IsMainThread();

// Debug builds (NDEBUG unset, as in the sanitizer builds) check the rule that an operation runs on the
// main thread: one called on another thread ends the program with its name, where it would otherwise
// race. Release builds check nothing.
[[noreturn]] void MainThreadRuleBroken(const char* Operation);
#if !defined(NDEBUG)
#define MARVIK_ON_MAIN_THREAD() (IsMainThread() ? void() : MainThreadRuleBroken(__func__))
#else
#define MARVIK_ON_MAIN_THREAD() void()
#endif

// Makes the calling thread the main thread (hosts and tests that run their loop on another thread).
void SetMainThread();

// Runs the calls queued so far, on the main thread only (elsewhere it throws EThread). When nothing is
// queued it first waits up to TimeoutMs milliseconds for a call. Returns whether it ran any.
bool CheckSynchronize(int TimeoutMs = 0);

// Wake is called, on the queuing thread, when a call is queued and no wake-up is pending yet; the
// next CheckSynchronize makes the following call wake again. So a loop that calls CheckSynchronize
// after each wake-up never misses a call, and is woken at most once per pass. Wake must be quick and
// must not throw (an exception from it is dropped). Pass an empty function to remove the hook; once
// SetWakeMainThread returns, the previous hook is no longer running and is never called again.
void SetWakeMainThread(std::function<void()> Wake);
