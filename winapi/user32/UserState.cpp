// winapi/user32/UserState.cpp - the process-wide tables and each thread's queue.
//
// A thread's queue lives in a thread_local holder. When the thread ends the holder removes the
// queue and the thread's windows from the tables (silently: no window procedure can run on a
// thread that is going away) and answers the messages that were sent to it but never run, so no
// sender waits for ever and no other thread can reach the thread's state afterwards.
#include "winapi/user32/UserState.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "winapi/devices/DeviceEvents.h"
#include "winapi/user32/DeviceChangeBroadcast.h"

namespace winapi::user32 {

namespace {

void TearDownThreadQueue(const std::shared_ptr<MessageQueue>& queue) {
  {
    UserState& state = State();
    std::lock_guard lock(state.mutex);
    const auto registered = state.queues.find(queue->ThreadId());
    if (registered != state.queues.end() && registered->second == queue) state.queues.erase(registered);
    std::vector<std::shared_ptr<Window>> owned;
    for (const auto& [handle, window] : state.windows)
      if (window->queue == queue) owned.push_back(window);
    for (const auto& window : owned) RemoveWindowLocked(window);
  }
  for (const auto& unanswered : queue->Close()) unanswered->replyTo->Reply(*unanswered, 0);
}

// Set when the holder goes, so that a late call on the ending thread does not build a new queue.
thread_local bool threadEnded = false;

struct ThreadQueueHolder {
  std::shared_ptr<MessageQueue> queue;
  ~ThreadQueueHolder() {
    threadEnded = true;
    if (queue) TearDownThreadQueue(queue);
  }
};

thread_local ThreadQueueHolder threadQueue;

}  // namespace

UserState& State() {
  // Never destroyed: threads may still end, and tear down their queues, while the process exits.
  static UserState* const state = [] {
    auto* created = new UserState;
    // From user32's first use on, the device tree's changes reach the top-level windows.
    devices::Subscribe(devices::DeviceEvent::NodesChanged, &BroadcastDeviceNodesChanged);
    return created;
  }();
  return *state;
}

DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

std::u16string FoldCase(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    const bool asciiLower = c >= u'a' && c <= u'z';
    const bool latin1Lower = c >= 0xE0 && c <= 0xFE && c != 0xF7;
    if (asciiLower || latin1Lower) c = static_cast<char16_t>(c - 0x20);
  }
  return folded;
}

std::shared_ptr<Window> FindWindowLocked(HWND hwnd) {
  UserState& state = State();
  const auto found = state.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return found == state.windows.end() ? nullptr : found->second;
}

std::shared_ptr<Window> FindWindow(HWND hwnd) {
  std::lock_guard lock(State().mutex);
  return FindWindowLocked(hwnd);
}

std::shared_ptr<MessageQueue> CurrentQueue() {
  if (threadEnded) return nullptr;
  if (threadQueue.queue) return threadQueue.queue;
  auto queue = std::make_shared<MessageQueue>(CurrentThreadId());
  {
    UserState& state = State();
    std::lock_guard lock(state.mutex);
    state.queues[queue->ThreadId()] = queue;
  }
  threadQueue.queue = queue;
  return queue;
}

void RemoveWindowLocked(const std::shared_ptr<Window>& window) {
  UserState& state = State();
  if (state.windows.erase(reinterpret_cast<uintptr_t>(window->handle)) == 0) return;
  --window->windowClass->windowCount;
  window->queue->Purge(window->handle);
}

}  // namespace winapi::user32
