// ui/win32/Win32Peers.h - internal: the Win32 peers.
//
// Every peer owns one window. A child window's GWLP_USERDATA points at its TWin32Window, so the form's
// window procedure can hand the child's notifications (WM_COMMAND) and colour requests back to it.
// Everything a notification does for the portable control runs through ui::Guarded: no exception
// leaves a window procedure.
#pragma once

#include <memory>
#include <string>

#include "ui/Peers.h"
#include "winapi/Windows.h"

class TForm;

namespace ui::win32 {

// A window owned by a peer.
class TWin32Window {
public:
  TWin32Window() = default;
  virtual ~TWin32Window();
  TWin32Window(const TWin32Window&) = delete;
  TWin32Window& operator=(const TWin32Window&) = delete;

  [[nodiscard]] HWND Handle() const noexcept { return FHandle; }
  // A notification (WM_COMMAND) from this child window, delivered by its form.
  virtual void Command(WORD NotifyCode) { (void)NotifyCode; }
  // The colour of the control's text, for WM_CTLCOLOR*.
  [[nodiscard]] COLORREF TextColor() const noexcept { return FTextColor; }

  // The peer window behind a handle of ours, or null.
  static TWin32Window* FromHandle(HWND Handle) noexcept;

protected:
  void Attach(HWND Handle);
  void DestroyHandle() noexcept;
  // Creates the font and gives it to the window.
  void ApplyFont(const TFont& Font);

  COLORREF FTextColor = 0;
  HFONT FFont = nullptr;

private:
  HWND FHandle = nullptr;
};

// A colour as Win32 draws it.
COLORREF ToColorRef(TColor Color);

// The window of a form peer, for its children.
HWND ParentHandle(IFormPeer& Parent);

std::unique_ptr<IFormPeer> CreateWin32FormPeer(TForm& Form, bool TaskBarButton);
std::unique_ptr<IPump> CreateWin32Pump(TApplication& App);

// The form behind a top-level window of ours, or null.
TForm* FormOfWindow(HWND Window) noexcept;

}  // namespace ui::win32
