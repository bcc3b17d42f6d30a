// hid/ControllerWindow.h - the controller's hidden top-level window (internal to the HID unit).
#pragma once

#include "hid/HidControllerClass.h"

// An invisible top-level window of the creating thread. Being top-level, it receives the system's
// WM_DEVICECHANGE broadcasts; every message it gets goes to the controller's EventPipe. Exceptions
// from EventPipe cannot pass the system's message dispatcher: they go to HandleCallbackException.
class THidDeviceController::THiddenWindow {
public:
  // The handle is null when the window cannot be made; the controller then gets no messages.
  explicit THiddenWindow(THidDeviceController& Controller);
  ~THiddenWindow();

  THiddenWindow(const THiddenWindow&) = delete;
  THiddenWindow& operator=(const THiddenWindow&) = delete;

  [[nodiscard]] HWND Handle() const noexcept { return FHandle; }

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

  HWND FHandle = nullptr;
};
