// tests/rtl/MainThreadTest.cpp - the main thread's side: CheckSynchronize, the wake hook, SetMainThread.
#include "rtl/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/Thread.h"

namespace {

using namespace std::chrono_literals;

// A stand-in for a message loop's wake-up: the hook posts one "message", the loop waits for it.
class TWakeSignal {
public:
  void Post() {
    std::lock_guard Guard(FLock);
    ++FPosted;
    FSignal.notify_all();
  }
  // Takes one posted wake-up; false when none came within a generous time (the test then fails
  // instead of hanging).
  bool Take() {
    std::unique_lock Guard(FLock);
    if (!FSignal.wait_for(Guard, 20s, [this] { return FPosted > FTaken; })) return false;
    ++FTaken;
    return true;
  }
  int Posted() {
    std::lock_guard Guard(FLock);
    return FPosted;
  }

private:
  std::mutex FLock;
  std::condition_variable FSignal;
  int FPosted = 0;
  int FTaken = 0;
};

class MainThread : public testing::Test {
protected:
  void SetUp() override {
    SetWakeMainThread([this] { Wake.Post(); });
  }
  void TearDown() override {
    SetWakeMainThread(nullptr);
    while (CheckSynchronize()) {
    }
  }
  TWakeSignal Wake;
};

TEST_F(MainThread, IsTheThreadThatRanStaticInitialisation) {
  // GoogleTest runs the tests on the thread that runs main().
  EXPECT_EQ(MainThreadID(), std::this_thread::get_id());
  EXPECT_TRUE(IsMainThread());
  bool OtherIsMain = true;
  std::thread([&OtherIsMain] { OtherIsMain = IsMainThread(); }).join();
  EXPECT_FALSE(OtherIsMain);
}

TEST_F(MainThread, CheckSynchronizeIsRefusedOffTheMainThread) {
  bool Refused = false;
  std::thread([&Refused] {
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      Refused = true;
    }
  }).join();
  EXPECT_TRUE(Refused);
  EXPECT_FALSE(CheckSynchronize());  // nothing queued
}

TEST_F(MainThread, WakeHookFiresAndCheckSynchronizeRunsTheCall) {
  bool Ran = false;
  std::thread Caller([&Ran] { TThread::Synchronize(nullptr, [&Ran] { Ran = IsMainThread(); }); });
  ASSERT_TRUE(Wake.Take());
  EXPECT_TRUE(CheckSynchronize());
  Caller.join();
  EXPECT_TRUE(Ran);
}

TEST_F(MainThread, CheckSynchronizeWaitsUpToItsTimeoutForACall) {
  std::atomic<bool> Ran{false};
  std::thread Caller([&Ran] { TThread::Synchronize(nullptr, [&Ran] { Ran = true; }); });
  while (!CheckSynchronize(50)) {
  }
  Caller.join();
  EXPECT_TRUE(Ran);
}

// A loop that runs queued calls only when woken must never miss one: wake-ups are merged, but a call
// queued after CheckSynchronize took the queue always wakes the loop again.
TEST_F(MainThread, LoopDrivenOnlyByWakeUpsRunsEveryCall) {
  constexpr int ThreadCount = 4;
  constexpr int CallsPerThread = 300;
  constexpr int Total = ThreadCount * CallsPerThread;
  int Calls = 0;
  std::vector<std::thread> Callers;
  for (int T = 0; T < ThreadCount; ++T)
    Callers.emplace_back([&Calls] {
      for (int N = 0; N < CallsPerThread; ++N) TThread::Synchronize(nullptr, [&Calls] { ++Calls; });
    });
  while (Calls < Total) {
    if (!Wake.Take()) break;
    CheckSynchronize();
  }
  const int CallsRunOnWakeUps = Calls;
  while (Calls < Total) CheckSynchronize(10);  // release the callers even when a wake-up was lost
  for (auto& C : Callers) C.join();
  EXPECT_EQ(CallsRunOnWakeUps, Total);
  EXPECT_LE(Wake.Posted(), Total);
}

TEST_F(MainThread, NewHookIsWokenForCallsAlreadyQueued) {
  std::thread Caller([] { TThread::Synchronize(nullptr, [] {}); });
  ASSERT_TRUE(Wake.Take());  // the call is queued
  TWakeSignal Second;
  SetWakeMainThread([&Second] { Second.Post(); });
  EXPECT_TRUE(Second.Take());
  EXPECT_TRUE(CheckSynchronize());
  Caller.join();
  SetWakeMainThread(nullptr);  // before Second goes out of scope
}

TEST_F(MainThread, AnotherThreadCanBeDesignated) {
  std::atomic<bool> Designated{false};
  std::atomic<bool> Stop{false};
  std::thread::id RanOn;
  std::thread Loop([&] {
    SetMainThread();
    Designated = true;
    while (!Stop) CheckSynchronize(10);
  });
  while (!Designated) std::this_thread::yield();
  EXPECT_FALSE(IsMainThread());
  TThread::Synchronize(nullptr, [&RanOn] { RanOn = std::this_thread::get_id(); });
  EXPECT_EQ(RanOn, Loop.get_id());
  Stop = true;
  Loop.join();
  SetMainThread();
  EXPECT_TRUE(IsMainThread());
}

}  // namespace
