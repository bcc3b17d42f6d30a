// winapi/devices/DeviceEvents.h - what the device tree tells the modules above it.
//
// Internal to winapi/. The tree and the buses under it know nothing of windows or device information
// sets; the modules that keep those subscribe to the tree's events when they first come into use:
// user32 posts the device-change broadcast to its top-level windows, setupapi forgets its sets. A
// module not yet in use has nothing to tell, so nothing is lost by subscribing late.
#pragma once

namespace winapi::devices {

enum class DeviceEvent {
  // Device nodes came or went (WM_DEVICECHANGE with DBT_DEVNODES_CHANGED follows).
  NodesChanged,
  // Every device information set made so far is void (the simulated bus's reset).
  SetsInvalidated,
};

using DeviceEventHandler = void (*)();

// Calls `handler` on every later `event`. A handler subscribed twice to one event runs once.
void Subscribe(DeviceEvent event, DeviceEventHandler handler);
// Runs the event's handlers on the calling thread, in the order subscribed, with no lock held: a
// handler may subscribe or raise in turn. Safe from any thread.
void Raise(DeviceEvent event);

}  // namespace winapi::devices
