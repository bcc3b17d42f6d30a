// tests/rtl/ThreadTest.cpp - TThread: running, stopping, failures, Synchronize and TNamedThread.
#include "rtl/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtl/MainThread.h"
#include "rtl/NamedThread.h"
#include "tests/rtl/TestThread.h"

namespace {

std::u16string MessageOf(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const Exception& E) {
    return E.Message();
  } catch (...) {
    return u"<not an Exception>";
  }
}

TEST(Thread, ExecuteRunsAndWaitForReturnsTheReturnValue) {
  std::thread::id RanOn;
  TLambdaThread T([&RanOn](TLambdaThread& Self) {
    RanOn = std::this_thread::get_id();
    Self.SetReturnValue(42);
  });
  EXPECT_EQ(T.WaitFor(), 42);
  EXPECT_TRUE(T.Finished());
  EXPECT_EQ(RanOn, T.ThreadID());
  EXPECT_NE(RanOn, std::this_thread::get_id());
  EXPECT_FALSE(T.FatalException());
}

TEST(Thread, SuspendedThreadRunsOnlyAfterStart) {
  std::atomic<bool> Ran{false};
  TLambdaThread T([&Ran](TLambdaThread&) { Ran = true; }, /*CreateSuspended=*/true);
  EXPECT_TRUE(T.CreateSuspended());
  EXPECT_FALSE(T.Started());
  EXPECT_THROW(T.WaitFor(), EThread);
  T.Start();
  EXPECT_THROW(T.Start(), EThread);
  T.WaitFor();
  EXPECT_TRUE(Ran);
}

TEST(Thread, ThreadTerminatedBeforeStartSkipsExecute) {
  bool Ran = false;
  TLambdaThread T([&Ran](TLambdaThread&) { Ran = true; }, /*CreateSuspended=*/true);
  T.Terminate();
  T.Start();
  T.WaitFor();
  EXPECT_FALSE(Ran);
  EXPECT_TRUE(T.Finished());
}

// Execute sleeps on a condition variable that only TerminatedSet signals, which is what the hook is
// for: without it WaitFor would never return.
class TSleeper final : public TThread {
public:
  TSleeper() : TThread(false) { Start(); }
  ~TSleeper() override {
    Terminate();
    WaitFor();
  }
  std::atomic<int> TerminatedSetCalls{0};
  std::atomic<bool> FlagWasSet{false};  // the flag was already set when TerminatedSet ran

protected:
  void TerminatedSet() override {
    FlagWasSet = Terminated();
    ++TerminatedSetCalls;
    std::lock_guard Guard(FLock);
    FWake.notify_all();
  }
  void Execute() override {
    std::unique_lock Guard(FLock);
    FWake.wait(Guard, [this] { return Terminated(); });
  }

private:
  std::mutex FLock;
  std::condition_variable FWake;
};

TEST(Thread, TerminateSetsTheFlagAndCallsTerminatedSet) {
  TSleeper T;
  EXPECT_FALSE(T.Terminated());
  T.Terminate();
  EXPECT_TRUE(T.Terminated());
  T.WaitFor();
  EXPECT_EQ(T.TerminatedSetCalls, 1);
  EXPECT_TRUE(T.FlagWasSet);
}

TEST(Thread, ExceptionEscapingExecuteBecomesTheFatalException) {
  TLambdaThread T([](TLambdaThread&) { throw Exception(u"device gone"); });
  T.WaitFor();
  ASSERT_TRUE(T.FatalException());
  EXPECT_EQ(MessageOf(T.FatalException()), u"device gone");

  TLambdaThread Other([](TLambdaThread&) { throw 7; });
  Other.WaitFor();
  EXPECT_EQ(MessageOf(Other.FatalException()), u"<not an Exception>");
}

TEST(Thread, WaitingForItselfIsRefused) {
  std::u16string Error;
  TLambdaThread T([&Error](TLambdaThread& Self) {
    try {
      Self.WaitFor();
    } catch (const EThread& E) {
      Error = E.Message();
    }
  });
  T.WaitFor();
  EXPECT_FALSE(Error.empty());
}

TEST(Thread, WaitForOnAnotherThreadJustWaits) {
  std::atomic<bool> Release{false};
  TLambdaThread Worker([&Release](TLambdaThread&) {
    while (!Release) std::this_thread::yield();
  });
  int Seen = -1;
  TLambdaThread Waiter([&](TLambdaThread&) {
    Release = true;
    Seen = Worker.WaitFor();
  });
  Waiter.WaitFor();
  EXPECT_EQ(Seen, 0);
  EXPECT_TRUE(Worker.Finished());
}

// The safety net of the destructor: a running thread whose Execute touches only the base's flag is
// terminated and waited for.
class TUntilTerminated final : public TThread {
public:
  explicit TUntilTerminated(std::atomic<bool>& Running) : TThread(false), FRunning(&Running) { Start(); }

protected:
  void Execute() override {
    FRunning->store(true);
    while (!Terminated()) std::this_thread::yield();
  }

private:
  std::atomic<bool>* FRunning;
};

TEST(Thread, DestructorTerminatesAndWaitsForARunningThread) {
  std::atomic<bool> Running{false};
  auto* T = new TUntilTerminated(Running);
  while (!Running) std::this_thread::yield();
  delete T;  // returns only once the thread has ended
}

TEST(Synchronize, OnTheMainThreadRunsDirectly) {
  std::thread::id RanOn;
  TThread::Synchronize(nullptr, [&RanOn] { RanOn = std::this_thread::get_id(); });
  EXPECT_EQ(RanOn, std::this_thread::get_id());
}

// Several threads hand calls to the main thread while it waits for them one after the other: the
// waits keep the calls running, so nothing deadlocks and every call runs exactly once, on the main
// thread (the counter is not atomic: ThreadSanitizer checks the hand-over orders the accesses).
TEST(Synchronize, ManyThreadsWhileTheMainThreadWaits) {
  constexpr int ThreadCount = 6;
  constexpr int CallsPerThread = 200;
  int Calls = 0;
  int CallsOffMain = 0;
  std::vector<std::unique_ptr<TLambdaThread>> Threads;
  for (int I = 0; I < ThreadCount; ++I)
    Threads.push_back(std::make_unique<TLambdaThread>([&](TLambdaThread& Self) {
      for (int N = 0; N < CallsPerThread; ++N)
        Self.Synchronize([&] {
          ++Calls;
          if (!IsMainThread()) ++CallsOffMain;
        });
    }));
  for (auto& T : Threads) T->WaitFor();
  EXPECT_EQ(Calls, ThreadCount * CallsPerThread);
  EXPECT_EQ(CallsOffMain, 0);
}

class TReporter final : public TThread {
public:
  TReporter() : TThread(false) { Start(); }
  ~TReporter() override {
    Terminate();
    WaitFor();
  }
  int Delivered = 0;  // main thread only

protected:
  void Execute() override {
    Synchronize(TThreadMethod::Bind<&TReporter::DoData>(this));
    Synchronize(TThreadMethod::Bind<&TReporter::DoData>(this));
  }

private:
  void DoData() { ++Delivered; }
};

TEST(Synchronize, RunsAMethodClosure) {
  TReporter T;
  T.WaitFor();
  EXPECT_EQ(T.Delivered, 2);
}

TEST(Synchronize, ExceptionOfTheCallIsRethrownInTheCallingThread) {
  std::u16string Caught;
  bool WasAbort = false;
  TLambdaThread T([&](TLambdaThread& Self) {
    try {
      Self.Synchronize([] { throw Exception(u"handler failed"); });
    } catch (const Exception& E) {
      Caught = E.Message();
    }
    try {
      Self.Synchronize([] { Abort(); });
    } catch (const EAbort&) {
      WasAbort = true;
    }
    // Left uncaught, it ends the thread.
    Self.Synchronize([] { throw Exception(u"second failure"); });
    Caught += u" (not reached)";
  });
  T.WaitFor();
  EXPECT_EQ(Caught, u"handler failed");
  EXPECT_TRUE(WasAbort);
  EXPECT_EQ(MessageOf(T.FatalException()), u"second failure");
}

TEST(Thread, OnTerminateRunsOnTheMainThread) {
  struct TListener : TObject {
    TObject* Sender = nullptr;
    bool OnMain = false;
    void ThreadDone(TObject* S) {
      Sender = S;
      OnMain = IsMainThread();
    }
  } Listener;
  TLambdaThread T([](TLambdaThread&) {}, /*CreateSuspended=*/true);
  T.SetOnTerminate(MakeEvent<&TListener::ThreadDone>(&Listener));
  T.Start();
  T.WaitFor();
  EXPECT_EQ(Listener.Sender, &T);
  EXPECT_TRUE(Listener.OnMain);
}

class TReadThread final : public TNamedThread {
public:
  TReadThread() : TNamedThread(true, u"TReadThread") {}
  ~TReadThread() override {
    Terminate();
    if (Started()) WaitFor();
  }
  std::u16string NameInside;  // read after WaitFor

protected:
  void Execute() override {
    NameThread();
    NameInside = CurrentThreadName();
  }
};

// The names are longer than a string's inline buffer, so a name kept for the running thread lives on
// the heap: under Wine's heap checks (tools/wine-run) a name freed wrongly at the thread's end fails
// the Windows run of this test.
TEST(NamedThread, NameDefaultsToTheClassNameAndIsGivenToTheRunningThread) {
  TReadThread Unnamed;
  EXPECT_EQ(Unnamed.ThreadName(), u"");
  Unnamed.Start();
  Unnamed.WaitFor();
  EXPECT_EQ(Unnamed.NameInside, u"TReadThread");

  TReadThread Named;
  Named.SetThreadName(u"Reader 2");
  Named.Start();
  Named.WaitFor();
  EXPECT_EQ(Named.NameInside, u"Reader 2");
  EXPECT_EQ(TNamedThread::CurrentThreadName(), u"");  // the main thread was not named
}

}  // namespace

namespace {

// A synchronized call that waits for a thread whose own synchronized call was queued behind it: the
// wait must run that call, though it came in the same pass of the queue. (The tester's "Close" runs
// as a synchronized call and stops a read thread that has just queued a report.)
TEST(Synchronize, ACallThatWaitsForAThreadRunsTheCallsQueuedBehindIt) {
  std::atomic<bool> FirstQueued{false};
  SetWakeMainThread([&FirstQueued] { FirstQueued = true; });
  std::unique_ptr<TLambdaThread> Reader;
  bool ReaderCallRan = false;
  std::thread Closer([&] {
    TThread::Synchronize(nullptr, [&] { Reader->WaitFor(); });
  });
  while (!FirstQueued) std::this_thread::yield();
  Reader = std::make_unique<TLambdaThread>(
      [&](TLambdaThread& Self) { Self.Synchronize([&] { ReaderCallRan = true; }); });
  // Gives the reader time to queue its call behind the closer's; without it the test still passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CheckSynchronize();  // before the mend: the closer's wait never ended
  Closer.join();
  SetWakeMainThread(nullptr);
  EXPECT_TRUE(ReaderCallRan);
}

}  // namespace
