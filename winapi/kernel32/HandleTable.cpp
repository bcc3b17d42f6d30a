// winapi/kernel32/HandleTable.cpp - handle values, their objects and the last-close hook.
#include "winapi/kernel32/HandleTable.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace winapi {

// One table per process. Freed values are reused oldest first, so a stale handle is not handed out
// again at once.
class HandleTable {
public:
  static HandleTable& Instance() {
    static HandleTable table;
    return table;
  }

  HANDLE Insert(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(mutex_);
    uintptr_t value = NextValue();
    ++object->handleCount_;
    entries_.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
  }

  std::shared_ptr<KernelObject> Lookup(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    return it == entries_.end() ? nullptr : it->second;
  }

  // The removed object, and whether that was its last handle.
  std::pair<std::shared_ptr<KernelObject>, bool> Remove(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto value = reinterpret_cast<uintptr_t>(handle);
    auto it = entries_.find(value);
    if (it == entries_.end()) return {nullptr, false};
    auto object = std::move(it->second);
    entries_.erase(it);
    freeValues_.push_back(value);
    bool last = --object->handleCount_ == 0;
    return {std::move(object), last};
  }

  size_t Count() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

  static void RunLastCloseHook(KernelObject& object) { object.OnLastHandleClosed(); }

private:
  static constexpr uintptr_t kStep = 4;

  uintptr_t NextValue() {
    if (!freeValues_.empty()) {
      uintptr_t value = freeValues_.front();
      freeValues_.pop_front();
      return value;
    }
    nextValue_ += kStep;
    return nextValue_;
  }

  std::mutex mutex_;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> entries_;
  std::deque<uintptr_t> freeValues_;
  uintptr_t nextValue_ = 0;
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  return HandleTable::Instance().Insert(std::move(object));
}

std::shared_ptr<KernelObject> LookupObject(HANDLE handle) {
  auto object = HandleTable::Instance().Lookup(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

bool CloseHandleEntry(HANDLE handle) {
  auto [object, last] = HandleTable::Instance().Remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Outside the table's lock: the hook may complete I/O and wake other threads.
  if (last) HandleTable::RunLastCloseHook(*object);
  return true;
}

size_t OpenHandleCount() { return HandleTable::Instance().Count(); }

}  // namespace winapi
