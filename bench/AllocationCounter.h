// bench/AllocationCounter.h - heap allocations counted per thread, by a replaced global operator new.
//
// Linking AllocationCounter.cpp into an executable replaces operator new and delete for the whole
// program. Each thread gets a slot at its first allocation (counted or not), slots numbered in the
// order threads first allocate; allocations are counted only between StartCounting and StopCounting.
// A benchmark tells threads apart by when their slots appeared: note SlotsUsed() before and after
// the thread that interests you first allocates.
//
// The benchmark's own code (its report generator, its handler) runs inside a TNotCounted scope, so
// the slots count only what the code under test allocates; a TCounted scope inside it marks the
// call into that code again. What the scopes kept out is counted apart (ExcludedAllocations).
#pragma once

#include <cstdint>

namespace bench {

// Threads beyond this many share the last slot: a range of slot numbers that starts past it
// counts that shared slot.
inline constexpr int kAllocationSlots = 256;

// Clears every count and starts counting.
void StartCounting();
void StopCounting();

// Slot numbers handed out so far, those past the last slot included.
int SlotsUsed();
// The calling thread's slot, handed out now if it has none yet.
int CurrentSlot();
// Allocations counted for slot numbers First .. Last-1 (pass kAllocationSlots as Last for "all
// later threads").
uint64_t CountedAllocations(int First, int Last);
// Allocations made between StartCounting and StopCounting inside TNotCounted scopes, all threads.
uint64_t ExcludedAllocations();

// Allocations of the calling thread are not counted while one lives (scopes nest).
class TNotCounted {
public:
  TNotCounted() noexcept;
  ~TNotCounted();
  TNotCounted(const TNotCounted&) = delete;
  TNotCounted& operator=(const TNotCounted&) = delete;
};

// Inside a TNotCounted scope: the calling thread's allocations are counted again while one lives.
class TCounted {
public:
  TCounted() noexcept;
  ~TCounted();
  TCounted(const TCounted&) = delete;
  TCounted& operator=(const TCounted&) = delete;

private:
  int FOuterDepth;
};

}  // namespace bench
