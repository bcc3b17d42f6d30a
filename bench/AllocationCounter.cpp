// bench/AllocationCounter.cpp - the replaced global operator new and delete, and their counts.
//
// Nothing here may allocate: the counters are plain atomics, the slot index a trivially initialised
// thread_local.
#include "bench/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
namespace {

std::atomic<bool> Counting = false;
std::atomic<int> NextSlot = 0;
std::atomic<uint64_t> Counts[kAllocationSlots];
std::atomic<uint64_t> Excluded = 0;
// Stays -1 until the thread first needs a slot; SlotOfThisThread then fills it in for the rest of
// the thread's life.
thread_local int ThreadSlot = -1;
thread_local int NotCountedDepth = 0;  // TNotCounted scopes open on this thread

// Takes the next number on a thread's first call and reuses it afterwards. NextSlot keeps rising
// past the array's end, but the stored index is capped: number 299 is kept as slot 255, so
// indexing Counts stays in range.
int SlotOfThisThread() noexcept {
  if (ThreadSlot < 0) {
    const int Slot = NextSlot.fetch_add(1, std::memory_order_relaxed);
    ThreadSlot = Slot < kAllocationSlots ? Slot : kAllocationSlots - 1;
  }
  return ThreadSlot;
}

void Count() noexcept {
  // Must come before the Counting test: a thread that allocates while counting is off still claims
  // its number, which keeps SlotsUsed usable as a marker of when threads appeared.
  const int Slot = SlotOfThisThread();
  if (!Counting.load(std::memory_order_relaxed)) return;
  if (NotCountedDepth > 0)
    Excluded.fetch_add(1, std::memory_order_relaxed);
  else
    Counts[Slot].fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t Size) {
  Count();
  // A zero-byte request becomes one byte, because malloc(0) may return null and that would be
  // taken here for exhausted memory.
  if (void* Block = std::malloc(Size == 0 ? 1 : Size)) return Block;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t Size, std::align_val_t Alignment) {
  Count();
  const auto Align = static_cast<std::size_t>(Alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t Rounded = ((Size == 0 ? 1 : Size) + Align - 1) / Align * Align;
  if (void* Block = std::aligned_alloc(Align, Rounded)) return Block;
  throw std::bad_alloc();
}

}  // namespace

void StartCounting() {
  for (std::atomic<uint64_t>& C : Counts) C.store(0, std::memory_order_relaxed);
  Excluded.store(0, std::memory_order_relaxed);
  // Switched on last, so that the clearing above does not wipe allocations of the new window.
  Counting.store(true);
}

// Leaves the counts in place, to be read after the window closes and until the next StartCounting.
void StopCounting() { Counting.store(false); }

int SlotsUsed() { return NextSlot.load(); }

int CurrentSlot() { return SlotOfThisThread(); }

// Slot numbers past the last slot are counted in the last slot.
uint64_t CountedAllocations(int First, int Last) {
  uint64_t Sum = 0;
  // First is capped at the last slot and Last at the array size, so numbers 300 to 301 read slot
  // 255, while 3 to 5 read slots 3 and 4.
  for (int Slot = std::min(First, kAllocationSlots - 1); Slot < std::min(Last, kAllocationSlots); ++Slot)
    Sum += Counts[Slot].load();
  return Sum;
}

uint64_t ExcludedAllocations() { return Excluded.load(); }

TNotCounted::TNotCounted() noexcept { ++NotCountedDepth; }
TNotCounted::~TNotCounted() { --NotCountedDepth; }

// Sets the depth to zero instead of lowering it by one, so counting resumes however many
// TNotCounted scopes are open: depth 2 becomes 0, then 2 again at the end. Scopes must therefore
// close in reverse order of opening.
TCounted::TCounted() noexcept : FOuterDepth(NotCountedDepth) { NotCountedDepth = 0; }
TCounted::~TCounted() { NotCountedDepth = FOuterDepth; }

}  // namespace bench

void* operator new(std::size_t Size) { return bench::Allocate(Size); }
void* operator new[](std::size_t Size) { return bench::Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  // Allocate reports failure by throwing, which must not leave a noexcept function; it is turned
  // into the null result callers of this form expect.
  try {
    return bench::Allocate(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  return operator new(Size, std::nothrow);
}
void* operator new(std::size_t Size, std::align_val_t Alignment) {
  return bench::AllocateAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
  return bench::AllocateAligned(Size, Alignment);
}

// Every delete form can end in free, since blocks come from malloc or aligned_alloc and free
// accepts both, as well as null. Deletions do not touch the counts.
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { std::free(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { std::free(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept { std::free(Block); }
