// hid/ControllerWindow.cpp - the controller's hidden window and its window procedure.
#include "hid/ControllerWindow.h"

#include "rtl/CallbackException.h"
#include "winapi/WideString.h"

namespace {

const std::u16string WindowClassName = u"THidDeviceControllerWindow";

// Registered once per process; a class left by an earlier registration is as good.
bool RegisterWindowClass(WNDPROC WindowProc) {
  static const bool Registered = [WindowProc] {
    WNDCLASSW Class{};
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = winapi::WStr(WindowClassName);
    return RegisterClassW(&Class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return Registered;
}

}  // namespace

THidDeviceController::THiddenWindow::THiddenWindow(THidDeviceController& Controller) {
  if (!RegisterWindowClass(&WindowProc)) return;
  // No parent: a message-only window would miss the broadcast.
  FHandle = CreateWindowExW(WS_EX_TOOLWINDOW, winapi::WStr(WindowClassName), winapi::WStr(u""),
                            WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (FHandle)
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Controller));
}

THidDeviceController::THiddenWindow::~THiddenWindow() {
  if (!FHandle) return;
  // Messages still queued for the window are dropped with it.
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
  DestroyWindow(FHandle);
}

LRESULT CALLBACK THidDeviceController::THiddenWindow::WindowProc(HWND Window, UINT Msg,
                                                                 WPARAM WParam, LPARAM LParam) {
  auto* Controller =
      reinterpret_cast<THidDeviceController*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (!Controller) return DefWindowProcW(Window, Msg, WParam, LParam);
  TMessage Message{Msg, WParam, LParam, 0};
  try {
    Controller->EventPipe(Message);
  } catch (...) {
    HandleCallbackException(Controller);
  }
  return Message.Result;
}
