// winapi/kernel32/RequestMemory.h - recycled memory for the I/O requests of one file.
//
// Internal to winapi/. A reader starts one request per report, so a request's memory (the IoRequest
// and its shared_ptr control block, one block) goes back to its file when the last reference to the
// request goes, on whatever thread that is, and the file's next request takes it again: a steady
// stream of reads allocates nothing. The store counts its own references: the file holds one and
// every block taken holds one, so blocks of requests still alive after their file was closed come
// back safely, and the store goes with the last of them. An allocator is then a bare pointer, and
// the copies that std::allocate_shared makes of it cost nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace winapi {

class RequestMemory {
public:
  // A store with one reference, its owner's.
  static RequestMemory* Make() { return new RequestMemory; }
  RequestMemory(const RequestMemory&) = delete;
  RequestMemory& operator=(const RequestMemory&) = delete;

  // Drops the owner's reference.
  void Release();
  // A block of `size` bytes, aligned for any type: a kept one when it has that size.
  void* Take(size_t size);
  // Keeps the block for the next Take, or frees it when enough are kept.
  void Give(void* block, size_t size);

private:
  RequestMemory();
  ~RequestMemory();
  void* TakeKept(size_t size);  // null when none of that size is kept
  void Keep(void* block, size_t size);

  // Requests alive at once on one file: the read of each thread plus a write or two.
  static constexpr size_t kKept = 4;

  std::atomic<size_t> references_ = 1;
  // A reader's steady stream of requests takes and gives back one block at a time: that block passes
  // through spare_ without the lock. The others wait in kept_.
  std::atomic<size_t> blockSize_ = 0;  // the size of the kept blocks, set by the first Give
  std::atomic<void*> spare_ = nullptr;
  std::mutex mutex_;
  std::vector<void*> kept_;  // capacity kKept, reserved at construction
};

// The owner's reference to a store, for a member of its file.
class RequestMemoryOwner {
public:
  RequestMemoryOwner() : memory_(RequestMemory::Make()) {}
  ~RequestMemoryOwner() { memory_->Release(); }
  RequestMemoryOwner(const RequestMemoryOwner&) = delete;
  RequestMemoryOwner& operator=(const RequestMemoryOwner&) = delete;
  RequestMemory* Get() const { return memory_; }

private:
  RequestMemory* const memory_;
};

// The allocator std::allocate_shared uses for requests: blocks from a file's RequestMemory.
template <class T>
class RequestAllocator {
public:
  using value_type = T;

  explicit RequestAllocator(RequestMemory* memory) : memory_(memory) {}
  template <class U>
  RequestAllocator(const RequestAllocator<U>& other) : memory_(other.Memory()) {}

  T* allocate(size_t count) { return static_cast<T*>(memory_->Take(count * sizeof(T))); }
  void deallocate(T* block, size_t count) { memory_->Give(block, count * sizeof(T)); }

  RequestMemory* Memory() const { return memory_; }
  template <class U>
  bool operator==(const RequestAllocator<U>& other) const { return memory_ == other.Memory(); }

private:
  RequestMemory* memory_;
};

}  // namespace winapi
