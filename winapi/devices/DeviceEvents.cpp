// winapi/devices/DeviceEvents.cpp - the device tree's subscribers.
#include "winapi/devices/DeviceEvents.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace winapi::devices {
namespace {

// Keeps one list of plain function pointers per event, shared by the process behind one mutex.
// Subscribe adds to a list; Raise copies it and calls the copy.
constexpr size_t kEvents = 2;

struct Subscribers {
  std::mutex mutex;
  std::array<std::vector<DeviceEventHandler>, kEvents> handlers;
};

Subscribers& TheSubscribers() {
  // Never destroyed: a bus's thread may still raise an event while the process exits.
  static Subscribers* const subscribers = new Subscribers;
  return *subscribers;
}

// Each index must stay below kEvents. A new event needs a case here and a larger kEvents, or it
// would share list 0.
size_t IndexOf(DeviceEvent event) {
  switch (event) {
    case DeviceEvent::NodesChanged: return 0;
    case DeviceEvent::SetsInvalidated: return 1;
  }
  return 0;
}

}  // namespace

void Subscribe(DeviceEvent event, DeviceEventHandler handler) {
  Subscribers& subscribers = TheSubscribers();
  std::lock_guard lock(subscribers.mutex);
  auto& handlers = subscribers.handlers[IndexOf(event)];
  if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

void Raise(DeviceEvent event) {
  Subscribers& subscribers = TheSubscribers();
  std::vector<DeviceEventHandler> handlers;
  {
    std::lock_guard lock(subscribers.mutex);
    // Looping over a copy lets a handler subscribe without deadlock or a broken iterator; one
    // added meanwhile waits for a later Raise.
    handlers = subscribers.handlers[IndexOf(event)];
  }
  for (DeviceEventHandler handler : handlers) handler();
}

}  // namespace winapi::devices
