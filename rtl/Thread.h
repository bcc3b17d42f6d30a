// rtl/Thread.h - TThread, a thread object with a terminate flag, WaitFor and Synchronize.
//
// Work that must not block the main thread (reading a device) runs in the Execute of a class derived
// from TThread. The thread stops cooperatively: Terminate sets a flag that Execute polls. Results and
// events go to the main thread through Synchronize, which runs a call there while the thread waits,
// so the call sees a stable state of the thread's data and no lock is needed.
//
// Starting. A thread started by the base constructor would run Execute before the derived
// constructors have finished. So the base never starts it:
//   - TThread(false): the constructor of the final class calls Start() as its last statement (make
//     that class final, or a class derived from it would still be under construction);
//   - TThread(true): the creator calls Start() when it is ready.
// A thread terminated before it starts skips Execute.
//
// Stopping and freeing. The usual sequence, on any thread, is Terminate(); WaitFor(); delete. On the
// main thread WaitFor keeps running synchronized calls, so a thread blocked in Synchronize completes
// its call, sees the flag and ends. The destructor terminates and waits for a thread that is still
// running, but it runs after the derived destructors: a class whose Execute uses its own members
// stops the thread in its own destructor (Terminate(); WaitFor();). A thread object is never freed by
// its own thread.
//
// Exceptions never leave the thread: one that escapes Execute is kept in FatalException. Synchronize
// carries an exception raised by the synchronized call back into the calling thread and rethrows it
// there (letting it escape Execute ends the thread with it as its FatalException).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "rtl/Event.h"
#include "rtl/Exception.h"
#include "rtl/MainThread.h"
#include "rtl/Object.h"

// Misuse of a thread object: starting it twice, waiting for a thread that was never started or for
// itself, CheckSynchronize off the main thread.
class EThread : public Exception {
public:
  using Exception::Exception;
};

// A method without parameters run by Synchronize: TThreadMethod::Bind<&TMyThread::DoData>(this).
using TThreadMethod = TEvent<void()>;

class TThread : public TObject {
public:
  explicit TThread(bool CreateSuspended);
  ~TThread() override;

  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread; throws EThread when it was started before.
  void Start();

  // Sets the terminate flag, then calls TerminatedSet. Execute is expected to notice and return.
  void Terminate();
  [[nodiscard]] bool Terminated() const noexcept { return FTerminated.load(); }

  // Waits for the thread to end and returns its ReturnValue. On the main thread it runs queued
  // synchronized calls while it waits. Throws EThread for a thread that was never started, and when
  // a thread waits for itself.
  int WaitFor();

  [[nodiscard]] bool Started() const noexcept { return FStarted.load(); }
  // Set once Execute and DoTerminate have returned.
  [[nodiscard]] bool Finished() const noexcept { return FFinished.load(); }
  [[nodiscard]] bool CreateSuspended() const noexcept { return FCreateSuspended; }
  // The id of the running thread; a default id before Start.
  [[nodiscard]] std::thread::id ThreadID() const noexcept { return FThreadID.load(); }

  // The thread's exit code, set by Execute through SetReturnValue; 0 unless set.
  [[nodiscard]] int ReturnValue() const noexcept { return FReturnValue.load(); }

  // The exception that escaped Execute (or DoTerminate), null when none did. Read it after WaitFor.
  [[nodiscard]] std::exception_ptr FatalException() const noexcept { return FFatalException; }

  // Raised on the main thread, through Synchronize, when the thread ends (with Sender = the thread).
  // Set it before Start.
  [[nodiscard]] const TNotifyEvent& OnTerminate() const noexcept { return FOnTerminate; }
  void SetOnTerminate(const TNotifyEvent& Value) { FOnTerminate = Value; }

  // Runs Method on the main thread while the calling thread waits; rethrows what it throws. On the
  // main thread it just calls Method. AThread may be null (the call does not depend on it).
  static void Synchronize(TThread* AThread, const TThreadMethod& Method);
  static void Synchronize(TThread* AThread, const std::function<void()>& Proc);

protected:
  // Called on the thread after Execute returns (also after it threw). Raises OnTerminate.
  virtual void DoTerminate();
  // Called by Terminate after the flag is set, on the thread that called Terminate: wakes up an
  // Execute that waits for something other than the flag.
  virtual void TerminatedSet() {}
  // The thread's body.
  virtual void Execute() = 0;

  void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
  void Synchronize(const std::function<void()>& Proc) { Synchronize(this, Proc); }

  void SetReturnValue(int Value) noexcept { FReturnValue.store(Value); }

private:
  void Run() noexcept;  // the thread's entry

  const bool FCreateSuspended;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<int> FReturnValue{0};
  std::atomic<std::thread::id> FThreadID{};
  std::exception_ptr FFatalException;  // written by the thread before FFinished is set
  TNotifyEvent FOnTerminate;
  std::thread FThread;
};
