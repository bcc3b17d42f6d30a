// winapi/kernel32/RequestMemory.cpp - a file's kept request blocks.
#include "winapi/kernel32/RequestMemory.h"

#include <new>

namespace winapi {

RequestMemory::RequestMemory() { kept_.reserve(kKept); }

RequestMemory::~RequestMemory() {
  for (void* block : kept_) ::operator delete(block);
}

void* RequestMemory::Take(size_t size) {
  {
    std::lock_guard lock(mutex_);
    if (size == blockSize_ && !kept_.empty()) {
      void* block = kept_.back();
      kept_.pop_back();
      return block;
    }
  }
  return ::operator new(size);
}

void RequestMemory::Give(void* block, size_t size) {
  {
    std::lock_guard lock(mutex_);
    if (blockSize_ == 0) blockSize_ = size;
    if (size == blockSize_ && kept_.size() < kKept) {
      kept_.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace winapi
