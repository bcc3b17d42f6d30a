// ui/win32/Win32.h - the Win32 backend: forms as native windows and controls.
//
// Each control becomes a child window of the system's classes (BUTTON, STATIC, EDIT) on a top-level
// window of our own class. The pump is GetMessageW/DispatchMessageW; TThread::Synchronize wakes it
// with a message posted to a hidden window of its own, which, unlike an event, is still delivered
// inside a foreign modal loop (a message box).
#pragma once

#include "ui/Peers.h"
#include "winapi/Windows.h"

class TControl;

namespace ui::win32 {

IPeerFactory& Factory();

// The window that shows Control; null while its form has no window.
[[nodiscard]] HWND HandleOf(const TControl& Control);

}  // namespace ui::win32
