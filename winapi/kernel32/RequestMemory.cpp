// winapi/kernel32/RequestMemory.cpp - a file's kept request blocks.
#include "winapi/kernel32/RequestMemory.h"

#include <new>

namespace winapi {

// Recycles equal-sized memory blocks through one lock-free slot backed by a short locked list, and
// counts references so that the store outlives its blocks. The first block given back fixes the
// size that is kept from then on.
RequestMemory::RequestMemory() { kept_.reserve(kKept); }

void RequestMemory::Release() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

RequestMemory::~RequestMemory() {
  ::operator delete(spare_.load());
  for (void* block : kept_) ::operator delete(block);
}

void* RequestMemory::Take(size_t size) {
  void* block = TakeKept(size);
  if (!block) block = ::operator new(size);
  // The caller holds a reference (its file, or a live block), so the store cannot go meanwhile.
  references_.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* RequestMemory::TakeKept(size_t size) {
  // Before the first Give the kept size is 0, so early requests go to operator new.
  if (size != blockSize_.load(std::memory_order_relaxed)) return nullptr;
  if (void* block = spare_.exchange(nullptr, std::memory_order_acquire)) return block;
  std::lock_guard lock(mutex_);
  if (kept_.empty()) return nullptr;
  void* block = kept_.back();
  kept_.pop_back();
  return block;
}

void RequestMemory::Give(void* block, size_t size) {
  // Keep comes first: Release may delete the store.
  Keep(block, size);
  Release();  // the block's reference
}

void RequestMemory::Keep(void* block, size_t size) {
  size_t unset = 0;
  // Succeeds only while the size is still 0.
  blockSize_.compare_exchange_strong(unset, size, std::memory_order_relaxed);
  if (size == blockSize_.load(std::memory_order_relaxed)) {
    void* empty = nullptr;
    if (spare_.compare_exchange_strong(empty, block, std::memory_order_release)) return;
    std::lock_guard lock(mutex_);
    // The limit keeps push_back within the reserved capacity, so it never allocates here.
    if (kept_.size() < kKept) {
      kept_.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace winapi
