// winapi/kernel32/RequestMemory.cpp - a file's kept request blocks.
#include "winapi/kernel32/RequestMemory.h"

#include <new>

namespace winapi {

RequestMemory::RequestMemory() { kept_.reserve(kKept); }

RequestMemory::~RequestMemory() {
  ::operator delete(spare_.load());
  for (void* block : kept_) ::operator delete(block);
}

void* RequestMemory::Take(size_t size) {
  if (size == blockSize_.load(std::memory_order_relaxed)) {
    if (void* block = spare_.exchange(nullptr, std::memory_order_acquire)) return block;
    std::lock_guard lock(mutex_);
    if (!kept_.empty()) {
      void* block = kept_.back();
      kept_.pop_back();
      return block;
    }
  }
  return ::operator new(size);
}

void RequestMemory::Give(void* block, size_t size) {
  size_t unset = 0;
  blockSize_.compare_exchange_strong(unset, size, std::memory_order_relaxed);
  if (size == blockSize_.load(std::memory_order_relaxed)) {
    void* empty = nullptr;
    if (spare_.compare_exchange_strong(empty, block, std::memory_order_release)) return;
    std::lock_guard lock(mutex_);
    if (kept_.size() < kKept) {
      kept_.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace winapi
