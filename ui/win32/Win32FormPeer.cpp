// ui/win32/Win32FormPeer.cpp - a form as a top-level window of our own class.
//
// The window procedure reports resizing, moving and the title bar's close to the form, hands the
// children's notifications to their peers, and paints the background and the static controls in the
// form's colour. WM_CLOSE does not destroy the window: the form decides (TForm::Close hides it).
#include <windows.h>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/Win32Peers.h"

namespace ui::win32 {

namespace {

// Links a form to one top-level window in both directions: the form's calls change the window, and
// the window's messages come back as calls on the form. The constructor registers the window
// class, creates the window hidden and attaches the object to it. WindowProc then finds the object
// through the handle and runs HandleMessage inside Guarded. Messages that arrive before Attach or
// after DestroyHandle find no object and get the system's default handling. SetColor replaces the
// brush and colour that the erase and colour messages use.
constexpr const wchar_t* FormClassName = L"TMarvikForm";

class TWin32FormPeer final : public IFormPeer, public TWin32Window {
public:
  TWin32FormPeer(TForm& Form, bool TaskBarButton) : FForm(Form) {
    RegisterFormClass();
    FExStyle = WS_EX_CONTROLPARENT | (TaskBarButton ? WS_EX_APPWINDOW : 0);
    Attach(CreateWindowExW(FExStyle, FormClassName, L"", FStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    // Made after Attach, which throws when there is no window, so a failed construction leaves no
    // brush behind.
    FBrush = CreateSolidBrush(ToColorRef(clBtnFace));
  }

  ~TWin32FormPeer() override {
    DestroyHandle();
    DeleteObject(FBrush);
  }

  TWin32FormPeer(const TWin32FormPeer&) = delete;
  TWin32FormPeer& operator=(const TWin32FormPeer&) = delete;

  void SetBounds(const TBounds& Bounds) override {
    // Width and Height are the client area, while SetWindowPos wants the outer size. If the frame
    // adds 8 left, right and below and 31 above, a 400 x 300 client gives a window of 416 x 339.
    // Left and Top stay the frame's corner.
    RECT Frame{0, 0, Bounds.Width, Bounds.Height};
    AdjustWindowRectEx(&Frame, FStyle, FALSE, FExStyle);
    SetWindowPos(Handle(), nullptr, Bounds.Left, Bounds.Top, Frame.right - Frame.left, Frame.bottom - Frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetFont(const TFont& Font) override { ApplyFont(Font); }
  void SetCaption(const std::u16string& Caption) override { SetWindowTextW(Handle(), winapi::WStr(Caption)); }

  void SetColor(TColor Color) override {
    HBRUSH NewBrush = CreateSolidBrush(ToColorRef(Color));
    DeleteObject(FBrush);
    FBrush = NewBrush;
    FColor = ToColorRef(Color);
    InvalidateRect(Handle(), nullptr, TRUE);
  }

  void Show(TPosition Position) override {
    if (!FShownBefore && Position == poScreenCenter) Centre();
    FShownBefore = true;
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
    SetForegroundWindow(Handle());
    if (HWND First = GetNextDlgTabItem(Handle(), nullptr, FALSE)) SetFocus(First);
  }

  void Hide() override { ShowWindow(Handle(), SW_HIDE); }

  // The dialog manager visits the WS_TABSTOP children in Z order.
  void SetTabSequence(std::span<IControlPeer* const> Peers) override {
    // Each child is placed directly below the one before it, so peers A, B, C end up in that order
    // from the top.
    HWND Previous = HWND_TOP;
    for (IControlPeer* Peer : Peers) {
      HWND Child = dynamic_cast<TWin32Window&>(*Peer).Handle();
      SetWindowPos(Child, Previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      Previous = Child;
    }
  }

  [[nodiscard]] TForm& Form() const noexcept { return FForm; }

  static LRESULT CALLBACK WindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* Self = dynamic_cast<TWin32FormPeer*>(FromHandle(Window));
    if (!Self) return DefWindowProcW(Window, Msg, WParam, LParam);
    LRESULT Result = 0;
    bool Handled = false;
    Guarded(&Self->FForm, [&] { Handled = Self->HandleMessage(Msg, WParam, LParam, Result); });
    return Handled ? Result : DefWindowProcW(Window, Msg, WParam, LParam);
  }

private:
  static void RegisterFormClass() {
    // Runs once per program and keeps its result: after a failed registration every later form
    // throws too.
    static const bool Registered = [] {
      WNDCLASSEXW Class{};
      Class.cbSize = sizeof Class;
      Class.style = CS_HREDRAW | CS_VREDRAW;
      Class.lpfnWndProc = &WindowProc;
      Class.hInstance = GetModuleHandleW(nullptr);
      Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      Class.lpszClassName = FormClassName;
      return RegisterClassExW(&Class) != 0;
    }();
    if (!Registered) throw Exception(u"Cannot register the form's window class");
  }

  bool HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
    switch (Msg) {
      case WM_COMMAND:
        return Command(WParam, LParam);
      case WM_SIZE:
        // A minimized window has no useful client size, so the form keeps its last one. Otherwise
        // an LParam of 0x012C0190 means 400 wide and 300 high.
        if (WParam != SIZE_MINIMIZED) FForm.PeerResized(LOWORD(LParam), HIWORD(LParam));
        return true;
      case WM_MOVE: {
        RECT Frame{};
        // The message's own LParam holds the client area's corner; the form works with the
        // frame's, as SetBounds does.
        GetWindowRect(Handle(), &Frame);
        FForm.PeerMoved(Frame.left, Frame.top);
        return true;
      }
      case WM_CLOSE:
        FForm.PeerCloseRequested();
        return true;
      case WM_ERASEBKGND: {
        RECT Client{};
        GetClientRect(Handle(), &Client);
        FillRect(reinterpret_cast<HDC>(WParam), &Client, FBrush);
        Result = 1;
        return true;
      }
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN: {
        auto Dc = reinterpret_cast<HDC>(WParam);
        const TWin32Window* Child = FromHandle(reinterpret_cast<HWND>(LParam));
        SetTextColor(Dc, Child ? Child->TextColor() : GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(Dc, FColor);
        // The system fills the control's background with this brush but does not take it over; the
        // peer still deletes it.
        Result = reinterpret_cast<LRESULT>(FBrush);
        return true;
      }
      default:
        return false;
    }
  }

  // A child's notification goes to its peer; IDCANCEL from the dialog manager is the Esc key.
  bool Command(WPARAM WParam, LPARAM LParam) {
    if (LParam != 0) {
      if (TWin32Window* Child = FromHandle(reinterpret_cast<HWND>(LParam))) Child->Command(HIWORD(WParam));
      return true;
    }
    if (LOWORD(WParam) == IDCANCEL) {
      FForm.DialogKey(vkEscape);
      return true;
    }
    return false;
  }

  void Centre() {
    RECT Area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
    RECT Frame{};
    GetWindowRect(Handle(), &Frame);
    const int Width = Frame.right - Frame.left;
    const int Height = Frame.bottom - Frame.top;
    // Adding the work area's own corner keeps a taskbar at the left or top uncovered. In an area
    // of 1920 x 1040 at 0,0, an 800 x 600 window goes to 560,220.
    SetWindowPos(Handle(), nullptr, Area.left + (Area.right - Area.left - Width) / 2,
                 Area.top + (Area.bottom - Area.top - Height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  TForm& FForm;
  DWORD FStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  DWORD FExStyle = 0;
  HBRUSH FBrush = nullptr;
  COLORREF FColor = GetSysColor(COLOR_BTNFACE);
  bool FShownBefore = false;
};

}  // namespace

std::unique_ptr<IFormPeer> CreateWin32FormPeer(TForm& Form, bool TaskBarButton) {
  return std::make_unique<TWin32FormPeer>(Form, TaskBarButton);
}

TForm* FormOfWindow(HWND Window) noexcept {
  wchar_t ClassName[32] = {};
  // The class is checked first because the user data of a foreign window, such as a message box,
  // need not be a pointer to a peer. A longer class name is cut to the buffer and still differs.
  if (!GetClassNameW(Window, ClassName, 32) || lstrcmpW(ClassName, FormClassName) != 0) return nullptr;
  auto* Peer = dynamic_cast<TWin32FormPeer*>(TWin32Window::FromHandle(Window));
  return Peer ? &Peer->Form() : nullptr;
}

}  // namespace ui::win32
