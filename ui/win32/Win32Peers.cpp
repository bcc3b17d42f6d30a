// ui/win32/Win32Peers.cpp - the native buttons, check boxes, labels and memos, and the factory.
#include "ui/win32/Win32Peers.h"

#include <span>
#include <vector>

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/win32/Win32.h"

namespace ui::win32 {

// Implements the window ownership shared by the peers, a peer for each kind of control, and the
// factory that creates them. A child peer creates its window in its constructor, so the form's
// peer must exist first to supply the parent handle. Calls from the portable control become window
// messages; notifications return through Command, and the button, check box and memo pass them to
// their control inside Guarded. The memo also marks its own text changes, so that they are not
// taken for the user's typing.
TWin32Window::~TWin32Window() {
  DestroyHandle();
  if (FFont) DeleteObject(FFont);
}

TWin32Window* TWin32Window::FromHandle(HWND Handle) noexcept {
  if (!Handle) return nullptr;
  return reinterpret_cast<TWin32Window*>(GetWindowLongPtrW(Handle, GWLP_USERDATA));
}

void TWin32Window::Attach(HWND Handle) {
  if (!Handle) throw Exception(u"Cannot create a window");
  FHandle = Handle;
  // Stores the address of the TWin32Window part, the very type FromHandle casts back to. A derived
  // peer has several bases, so its own address may differ.
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TWin32Window::DestroyHandle() noexcept {
  if (!FHandle) return;
  // A child may already be gone with its parent.
  if (IsWindow(FHandle)) {
    // Cleared first, because DestroyWindow still sends messages and they must not reach a peer
    // that is being destroyed.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  FHandle = nullptr;
}

void TWin32Window::ApplyFont(const TFont& Font) {
  HFONT NewFont = CreateFontW(Font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, Font.Charset, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              winapi::WStr(Font.Name));
  // The window goes on using the font handle it is given, so the old font is deleted only after
  // the new one is in place.
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(NewFont), TRUE);
  if (FFont) DeleteObject(FFont);
  FFont = NewFont;
  FTextColor = ToColorRef(Font.Color);
  InvalidateRect(FHandle, nullptr, TRUE);
}

COLORREF ToColorRef(TColor Color) {
  if (IsSystemColor(Color)) return GetSysColor(SystemColorIndex(Color));
  // Other values are passed on unchanged, with red in the lowest byte: 0x0000FF is pure red.
  return static_cast<COLORREF>(Color);
}

namespace {

// Copies unit by unit, which keeps surrogate pairs whole because wchar_t has 16 bits on Windows.
std::wstring Wide(const std::u16string& Text) { return std::wstring(Text.begin(), Text.end()); }

// A child window of one of the system's control classes.
template <class Interface>
class TWin32ChildPeer : public Interface, public TWin32Window {
public:
  TWin32ChildPeer(HWND Parent, const wchar_t* ClassName, DWORD Style, DWORD ExStyle = 0)
      : FParent(Parent), FClassName(ClassName), FStyle(Style), FExStyle(ExStyle) {
    Create();
  }

  void SetBounds(const TBounds& Bounds) override {
    // Remembered, like the font in SetFont, so that Recreate can apply it to the new window.
    FBounds = Bounds;
    MoveWindow(Handle(), Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height, TRUE);
  }
  void SetFont(const TFont& Font) override {
    FFontSpec = Font;
    ApplyFont(Font);
  }

protected:
  void SetText(const std::u16string& Text) { SetWindowTextW(Handle(), winapi::WStr(Text)); }

  // Makes the window again with another style, keeping its text, place and font.
  void Recreate(DWORD Style) {
    const int Length = GetWindowTextLengthW(Handle());
    // One unit more than the text, for the terminating zero that GetWindowTextW writes; the resize
    // below drops it again.
    std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
    GetWindowTextW(Handle(), Text.data(), Length + 1);
    Text.resize(static_cast<std::size_t>(Length));
    DestroyHandle();
    FStyle = Style;
    Create();
    SetWindowTextW(Handle(), Text.c_str());
    SetBounds(FBounds);
    SetFont(FFontSpec);
  }

  [[nodiscard]] DWORD Style() const noexcept { return FStyle; }

private:
  void Create() {
    Attach(CreateWindowExW(FExStyle, FClassName, L"", WS_CHILD | WS_VISIBLE | FStyle, 0, 0, 0, 0, FParent, nullptr,
                           GetModuleHandleW(nullptr), nullptr));
  }

  HWND FParent;
  const wchar_t* FClassName;
  DWORD FStyle;
  DWORD FExStyle;
  TBounds FBounds;
  TFont FFontSpec;
};

class TWin32ButtonPeer final : public TWin32ChildPeer<IButtonPeer> {
public:
  TWin32ButtonPeer(TButton& Button, HWND Parent)
      : TWin32ChildPeer(Parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON), FButton(Button) {}
  void SetCaption(const std::u16string& Caption) override { SetText(Caption); }
  void Command(WORD NotifyCode) override {
    if (NotifyCode == BN_CLICKED) Guarded(&FButton, [this] { FButton.Click(); });
  }

private:
  TButton& FButton;
};

class TWin32CheckBoxPeer final : public TWin32ChildPeer<ICheckBoxPeer> {
public:
  TWin32CheckBoxPeer(TCheckBox& CheckBox, HWND Parent)
      : TWin32ChildPeer(Parent, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX), FCheckBox(CheckBox) {}
  void SetCaption(const std::u16string& Caption) override { SetText(Caption); }
  // BM_SETCHECK sends no BN_CLICKED: code's changes are not reported back.
  void SetChecked(bool Checked) override {
    SendMessageW(Handle(), BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void Command(WORD NotifyCode) override {
    if (NotifyCode != BN_CLICKED) return;
    // An automatic check box changes its state before it sends BN_CLICKED, so this reads the new
    // state.
    const bool Checked = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    Guarded(&FCheckBox, [this, Checked] { FCheckBox.PeerChecked(Checked); });
  }

private:
  TCheckBox& FCheckBox;
};

class TWin32LabelPeer final : public TWin32ChildPeer<ILabelPeer> {
public:
  // SS_NOPREFIX draws an ampersand as it is. TextSize counts it too, so the measured width fits
  // the drawn text.
  explicit TWin32LabelPeer(HWND Parent) : TWin32ChildPeer(Parent, L"STATIC", SS_LEFT | SS_NOPREFIX) {}
  void SetCaption(const std::u16string& Caption) override {
    FCaption = Caption;
    SetText(Caption);
  }
  [[nodiscard]] std::optional<TSize> TextSize() const override {
    HDC Dc = GetDC(Handle());
    if (!Dc) return std::nullopt;
    // A DC from GetDC does not carry the control's font, so it is selected for measuring and the
    // previous one put back before the release.
    HGDIOBJ Previous = SelectObject(Dc, FFont);
    SIZE Size{};
    const std::wstring Text = Wide(FCaption);
    GetTextExtentPoint32W(Dc, Text.c_str(), static_cast<int>(Text.size()), &Size);
    TEXTMETRICW Metrics{};
    GetTextMetricsW(Dc, &Metrics);
    SelectObject(Dc, Previous);
    ReleaseDC(Handle(), Dc);
    // The height comes from the font and not from the text, so an empty caption measures 0 wide
    // but still one line high.
    return TSize{Size.cx, Metrics.tmHeight};
  }

private:
  std::u16string FCaption;
};

class TWin32MemoPeer final : public TWin32ChildPeer<IMemoPeer> {
public:
  TWin32MemoPeer(TMemo& Memo, HWND Parent)
      : TWin32ChildPeer(Parent, L"EDIT", EditStyle({Memo.ScrollBars(), Memo.WordWrap(), Memo.ReadOnly()}),
                        WS_EX_CLIENTEDGE),
        FMemo(Memo) {
    Prepare();
  }

  void SetLines(const std::vector<std::u16string>& Lines) override {
    const TUpdate Update(*this);
    SetWindowTextW(Handle(), Joined(Lines).c_str());
  }

  void AppendLines(int FirstIndex, std::span<const std::u16string> Lines) override {
    const TUpdate Update(*this);
    const int End = GetWindowTextLengthW(Handle());
    // An empty selection at the end makes EM_REPLACESEL insert there without replacing anything.
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(End), static_cast<LPARAM>(End));
    // The text in the window has no trailing line break, so one goes in front unless these are the
    // first lines. With a and b shown, appending c at index 2 inserts a break and then c.
    const std::wstring Text = (FirstIndex > 0 ? L"\r\n" : L"") + Joined(Lines);
    SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Text.c_str()));
    SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
  }

  void SetOptions(const TMemoOptions& Options) override {
    const DWORD Style = EditStyle(Options);
    // Wrapping is fixed when an edit control is created, so a different style needs a new window.
    // The text limit belongs to the window and has to be set again.
    if (Style != this->Style()) {
      Recreate(Style);
      Prepare();
    }
    SendMessageW(Handle(), EM_SETREADONLY, Options.ReadOnly ? TRUE : FALSE, 0);
  }

  void Command(WORD NotifyCode) override {
    // EM_REPLACESEL sends EN_CHANGE during AppendLines; the flag keeps that change from going back
    // to the memo it came from.
    if (NotifyCode != EN_CHANGE || FUpdating) return;
    const int Length = GetWindowTextLengthW(Handle());
    std::u16string Text(static_cast<std::size_t>(Length) + 1, u'\0');
    GetWindowTextW(Handle(), reinterpret_cast<LPWSTR>(Text.data()), Length + 1);
    Text.resize(static_cast<std::size_t>(Length));
    Guarded(&FMemo, [this, &Text] { FMemo.PeerTextChanged(Text); });
  }

private:
  // Holds the flag for one scope and clears it on every way out, exceptions included. The flag is
  // a plain bool, so updates of one memo must not be nested: the inner one would clear it early.
  struct TUpdate {
    explicit TUpdate(TWin32MemoPeer& Peer) : FPeer(Peer) { FPeer.FUpdating = true; }
    ~TUpdate() { FPeer.FUpdating = false; }
    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;
    TWin32MemoPeer& FPeer;
  };

  // Without ES_AUTOHSCROLL an edit control wraps its lines at the window's width.
  static DWORD EditStyle(const TMemoOptions& Options) {
    // ES_WANTRETURN makes Enter start a new line in the memo instead of pressing the form's
    // default button.
    DWORD Style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
    if (!Options.WordWrap) Style |= ES_AUTOHSCROLL;
    if (Options.ScrollBars == ssVertical || Options.ScrollBars == ssBoth) Style |= WS_VSCROLL;
    if (Options.ScrollBars == ssHorizontal || Options.ScrollBars == ssBoth) Style |= WS_HSCROLL;
    if (Options.ReadOnly) Style |= ES_READONLY;
    return Style;
  }

  // Puts breaks between lines only: three lines get two. An empty list and a single empty line
  // both give an empty string.
  static std::wstring Joined(std::span<const std::u16string> Lines) {
    std::wstring Text;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      if (I > 0) Text += L"\r\n";
      Text += Wide(Lines[I]);
    }
    return Text;
  }

  // A log grows without the edit control's default limit of 32767 characters.
  void Prepare() { SendMessageW(Handle(), EM_SETLIMITTEXT, 0x7FFFFFFE, 0); }

  TMemo& FMemo;
  bool FUpdating = false;
};

class TWin32Factory final : public IPeerFactory {
public:
  std::unique_ptr<IPump> CreatePump(TApplication& App) override { return CreateWin32Pump(App); }
  std::unique_ptr<IFormPeer> CreateFormPeer(TForm& Form, bool TaskBarButton) override {
    return CreateWin32FormPeer(Form, TaskBarButton);
  }
  std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& Button, IFormPeer& Parent) override {
    return std::make_unique<TWin32ButtonPeer>(Button, ParentHandle(Parent));
  }
  std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox, IFormPeer& Parent) override {
    return std::make_unique<TWin32CheckBoxPeer>(CheckBox, ParentHandle(Parent));
  }
  // The label itself is not passed on, since its peer reports nothing back.
  std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel&, IFormPeer& Parent) override {
    return std::make_unique<TWin32LabelPeer>(ParentHandle(Parent));
  }
  std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& Memo, IFormPeer& Parent) override {
    return std::make_unique<TWin32MemoPeer>(Memo, ParentHandle(Parent));
  }
};

}  // namespace

IPeerFactory& Factory() {
  static TWin32Factory Instance;
  return Instance;
}

HWND HandleOf(const TControl& Control) {
  // The cast gives null both for a control without a peer and for a peer that is not a
  // TWin32Window.
  auto* Window = dynamic_cast<TWin32Window*>(Control.Peer());
  return Window ? Window->Handle() : nullptr;
}

// Casts to a reference, so a form peer of another backend raises std::bad_cast instead of giving a
// null parent.
HWND ParentHandle(IFormPeer& Parent) { return dynamic_cast<TWin32Window&>(Parent).Handle(); }

}  // namespace ui::win32
