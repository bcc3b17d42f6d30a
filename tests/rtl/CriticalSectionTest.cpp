// tests/rtl/CriticalSectionTest.cpp - TCriticalSection: recursion and exclusion.
#include "rtl/CriticalSection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks that one thread can hold the section several times while others are kept out. This helper
// probes from a second thread, because recursion would let the holder in again, and joins it
// before returning.
bool TryFromOtherThread(TCriticalSection& CS) {
  bool Entered = false;
  std::thread([&] {
    Entered = CS.TryEnter();
    if (Entered) CS.Leave();
  }).join();
  return Entered;
}

TEST(CriticalSection, OwnerMayEnterAgainAndHoldsItUntilTheLastLeave) {
  TCriticalSection CS;
  CS.Enter();
  EXPECT_TRUE(CS.TryEnter());  // recursion
  {
    TCriticalSectionLock Again(CS);
    EXPECT_FALSE(TryFromOtherThread(CS));
  }
  // The holds went 1, 2, 3 and back to 2; Leave makes it 1, so others stay out until Release drops
  // the last.
  CS.Leave();
  EXPECT_FALSE(TryFromOtherThread(CS));
  CS.Release();
  EXPECT_TRUE(TryFromOtherThread(CS));
}

TEST(CriticalSection, ExcludesOtherThreads) {
  TCriticalSection CS;
  long Counter = 0;  // unguarded access would be a data race (ThreadSanitizer)
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&] {
      for (int I = 0; I < 1000; ++I) {
        // Alternates both guard types, which must exclude each other as well.
        if (I % 2 == 0) {
          TCriticalSectionLock Lock(CS);
          ++Counter;
        } else {
          std::scoped_lock Lock(CS);
          ++Counter;
        }
      }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Counter, 4000);
}

}  // namespace
