// winapi/user32/DeviceChangeBroadcast.h - the device-change broadcast of the device tree's changes.
//
// Not part of Win32. On Windows the system tells every top-level window when a device node comes or
// goes; here user32 subscribes this to the device tree's DeviceEvent::NodesChanged
// (winapi/devices/DeviceEvents.h), which the tree raises when the set of device nodes the buses
// present has changed.
#pragma once

namespace winapi {

// Posts WM_DEVICECHANGE with wParam DBT_DEVNODES_CHANGED and lParam 0 to every top-level window of
// every thread, as the system's broadcast does; message-only and child windows get nothing. Safe to
// call from any thread; returns at once.
void BroadcastDeviceNodesChanged();

}  // namespace winapi
