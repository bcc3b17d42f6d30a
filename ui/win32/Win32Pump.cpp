// ui/win32/Win32Pump.cpp - GetMessageW/DispatchMessageW as the application's message loop.
//
// Before a message is dispatched, a key press goes to its form's dialog keys (Esc presses the cancel
// button wherever the focus is, also in the memo, which would otherwise take the key), then to the
// dialog manager for Tab navigation. TThread::Synchronize wakes the loop with one message posted to
// a hidden window of the pump, whose procedure runs the queued calls.
#include <windows.h>

#include <string>

#include "rtl/MainThread.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/Win32Peers.h"

namespace ui::win32 {

namespace {

constexpr const wchar_t* PumpClassName = L"TMarvikMessagePump";
constexpr UINT WM_SYNCHRONIZE = WM_APP + 0x100;

LRESULT CALLBACK PumpWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg != WM_SYNCHRONIZE) return DefWindowProcW(Window, Msg, WParam, LParam);
  Guarded(nullptr, [] { CheckSynchronize(); });
  return 0;
}

class TWin32Pump final : public IPump {
public:
  explicit TWin32Pump(TApplication& App) : FApp(App) {
    static const bool Registered = [] {
      WNDCLASSW Class{};
      Class.lpfnWndProc = &PumpWindowProc;
      Class.hInstance = GetModuleHandleW(nullptr);
      Class.lpszClassName = PumpClassName;
      return RegisterClassW(&Class) != 0;
    }();
    if (!Registered) throw Exception(u"Cannot register the message loop's window class");
    FWindow = CreateWindowExW(0, PumpClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (!FWindow) throw Exception(u"Cannot create the message loop's window");
    HWND Window = FWindow;
    SetWakeMainThread([Window] { PostMessageW(Window, WM_SYNCHRONIZE, 0, 0); });
  }

  ~TWin32Pump() override {
    SetWakeMainThread({});
    DestroyWindow(FWindow);
  }

  TWin32Pump(const TWin32Pump&) = delete;
  TWin32Pump& operator=(const TWin32Pump&) = delete;

  void Run() override {
    MSG Msg;
    while (!FApp.Terminated()) {
      const BOOL Got = GetMessageW(&Msg, nullptr, 0, 0);
      if (Got == 0) {
        FApp.Terminate();
        return;
      }
      if (Got < 0) return;
      Dispatch(Msg);
    }
  }

  // Terminate runs on the main thread, inside a dispatched message; Run checks the flag next. The
  // posted message only makes sure GetMessageW returns.
  void Quit() override { PostMessageW(FWindow, WM_NULL, 0, 0); }

  void ProcessMessages() override {
    Guarded(nullptr, [] { CheckSynchronize(); });
    MSG Msg;
    while (!FApp.Terminated() && PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Msg.message == WM_QUIT) {
        FApp.Terminate();
        return;
      }
      Dispatch(Msg);
    }
  }

  void ShowException(const Exception& E) override {
    const TForm* Main = FApp.MainForm();
    HWND Owner = Main && Main->Peer() ? dynamic_cast<TWin32Window*>(Main->Peer())->Handle() : nullptr;
    const std::u16string Title = Main ? Main->Caption() : u"";
    MessageBoxW(Owner, winapi::WStr(E.Message()), winapi::WStr(Title), MB_OK | MB_ICONERROR);
  }

private:
  static void Dispatch(MSG& Msg) {
    HWND Root = Msg.hwnd ? GetAncestor(Msg.hwnd, GA_ROOT) : nullptr;
    TForm* Form = Root ? FormOfWindow(Root) : nullptr;
    if (Form && Msg.message == WM_KEYDOWN && DialogKey(*Form, Msg.wParam)) return;
    if (Form && IsDialogMessageW(Root, &Msg)) return;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }

  static bool DialogKey(TForm& Form, WPARAM VirtualKey) {
    if (VirtualKey != VK_ESCAPE) return false;
    bool Handled = false;
    Guarded(&Form, [&] { Handled = Form.DialogKey(vkEscape); });
    return Handled;
  }

  TApplication& FApp;
  HWND FWindow = nullptr;
};

}  // namespace

std::unique_ptr<IPump> CreateWin32Pump(TApplication& App) { return std::make_unique<TWin32Pump>(App); }

}  // namespace ui::win32
