// ui/Peers.h - what a backend provides: a peer per control, a pump, and the factory that makes them.
//
// The portable controls (TButton, TMemo, TForm, ...) hold every property and raise every event. A
// peer is their thin counterpart on one platform: a Win32 window, a Qt widget, or nothing at all
// (headless). The control pushes each property change to its peer; the peer reports what the user
// did by calling the control's Peer* members (TForm::PeerResized, TCheckBox::PeerChecked, ...) or
// Click(). Those calls are made through ui::Guarded, so that no exception crosses a window procedure
// or a Qt slot: it reaches the application's exception hook instead.
//
// A peer is created when its form first needs a window (TForm::HandleNeeded) and destroyed before
// its control; children's peers are destroyed before their form's peer.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Graphics.h"
#include "ui/Styles.h"

class Exception;
class TApplication;
class TButton;
class TCheckBox;
class TForm;
class TLabel;
class TMemo;

namespace ui {

class IControlPeer {
public:
  virtual ~IControlPeer() = default;
  virtual void SetBounds(const TBounds& Bounds) = 0;
  virtual void SetFont(const TFont& Font) = 0;
};

class IButtonPeer : public IControlPeer {
public:
  virtual void SetCaption(const std::u16string& Caption) = 0;
};

class ICheckBoxPeer : public IControlPeer {
public:
  virtual void SetCaption(const std::u16string& Caption) = 0;
  // Shows the state; does not report it back as a user change.
  virtual void SetChecked(bool Checked) = 0;
};

class ILabelPeer : public IControlPeer {
public:
  virtual void SetCaption(const std::u16string& Caption) = 0;
  // The size the current caption takes in the current font; empty where text is not measured.
  [[nodiscard]] virtual std::optional<TSize> TextSize() const = 0;
};

struct TMemoOptions {
  TScrollStyle ScrollBars = ssNone;
  bool WordWrap = true;
  bool ReadOnly = false;
};

class IMemoPeer : public IControlPeer {
public:
  // Replaces the whole text by these lines. Does not report it back as a user edit.
  virtual void SetLines(const std::vector<std::u16string>& Lines) = 0;
  // Lines were added at the end; FirstIndex is the index of the first of them (0: the memo was
  // empty). Does not report it back as a user edit.
  virtual void AppendLines(int FirstIndex, std::span<const std::u16string> Lines) = 0;
  virtual void SetOptions(const TMemoOptions& Options) = 0;
};

// A form's peer: a top-level window. Its bounds are the position of the window and the size of its
// client area.
class IFormPeer : public IControlPeer {
public:
  virtual void SetCaption(const std::u16string& Caption) = 0;
  virtual void SetColor(TColor Color) = 0;
  // Shows the window; with poScreenCenter the first showing centres it on the screen.
  virtual void Show(TPosition Position) = 0;
  virtual void Hide() = 0;
  // The order in which the Tab key visits the focusable controls.
  virtual void SetTabSequence(std::span<IControlPeer* const> Peers) = 0;
};

// The application's message loop on one platform. Three kinds of work take turns: the platform's
// own events, the winapi message queue of the main thread (on hosts where winapi/ is ours) and the
// calls other threads queue with TThread::Synchronize. Work that throws goes to the application's
// exception hook; the loop goes on.
class IPump {
public:
  virtual ~IPump() = default;
  // Runs until the application is terminated; returns at once when it already is.
  virtual void Run() = 0;
  // The application was terminated: make Run return once the current callout is done.
  virtual void Quit() = 0;
  // Runs the work that is waiting now, without waiting for more.
  virtual void ProcessMessages() = 0;
  // The application's own report of an exception, used when no handler is set.
  virtual void ShowException(const Exception& E) = 0;
};

class IPeerFactory {
public:
  virtual ~IPeerFactory() = default;
  virtual std::unique_ptr<IPump> CreatePump(TApplication& App) = 0;
  // TaskBarButton: the window carries its own button on the task bar.
  virtual std::unique_ptr<IFormPeer> CreateFormPeer(TForm& Form, bool TaskBarButton) = 0;
  virtual std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& Button, IFormPeer& Parent) = 0;
  virtual std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox, IFormPeer& Parent) = 0;
  virtual std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& Label, IFormPeer& Parent) = 0;
  virtual std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& Memo, IFormPeer& Parent) = 0;
};

}  // namespace ui
