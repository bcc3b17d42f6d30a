// ui/Application.h - TApplication: the message loop, the main form and the exception hook.
//
// One application object runs a program's user interface; the global Application points at it while
// it exists. The backend it is built with (Qt, Win32 or headless, see ui/Peers.h) supplies the
// windows and the loop.
//
//   TApplication App(ui::WindowBackend());  // or a backend of its own choice (ui/WindowBackend.h)
//   Application->Initialize();
//   Application->SetMainFormOnTaskBar(true);
//   Application->CreateForm(FrmMain);       // the first form becomes the main form
//   Application->Run();                     // until the main form closes
//
// Exceptions. Every exception that leaves an event or message handler on the main thread, whether
// raised by a control's event, a window procedure of the winapi queue or the loop itself, goes to
// HandleException instead of unwinding the loop: an EAbort is dropped silently; otherwise the
// OnException handlers of the TApplicationEvents components are called, else the application's
// own OnException, else the backend shows the error (headless: on standard error). The loop then
// goes on.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "rtl/CallbackException.h"
#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/Exception.h"
#include "ui/Peers.h"

class TApplicationEvents;
class TForm;

using TExceptionEvent = TEvent<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
public:
  explicit TApplication(ui::IPeerFactory& Backend);
  ~TApplication() override;

  // Prepares the platform (for Qt: the QApplication). Called by the first operation that needs it.
  void Initialize();

  [[nodiscard]] bool MainFormOnTaskBar() const noexcept { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }

  // Creates a form owned by the application into Reference; the first form becomes the main form.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    static_assert(std::is_base_of_v<TForm, TFormClass>, "CreateForm makes forms");
    Initialize();
    Reference = new TFormClass(this);
    FormCreated(Reference);
  }

  [[nodiscard]] TForm* MainForm() const noexcept { return FMainForm; }

  // Shows the main form and runs the message loop until the application is terminated. Without a
  // main form it returns at once.
  void Run();
  // Ends the message loop after the current handler. On the main thread only.
  void Terminate();
  [[nodiscard]] bool Terminated() const noexcept { return FTerminated; }
  // Runs the work that is waiting now: platform events, winapi messages, synchronized calls.
  void ProcessMessages();

  // Reports the exception being handled; call it from a catch block only. Never throws.
  void HandleException(TObject* Sender) noexcept;
  // The application's own report: the backend's error display.
  void ShowException(const Exception& E);

  [[nodiscard]] const TExceptionEvent& OnException() const noexcept { return FOnException; }
  void SetOnException(const TExceptionEvent& Value) { FOnException = Value; }

  [[nodiscard]] ui::IPeerFactory& Backend() const noexcept { return FBackend; }

  // Used by TApplicationEvents.
  void AddApplicationEvents(TApplicationEvents* Events);
  void RemoveApplicationEvents(TApplicationEvents* Events) noexcept;

private:
  void FormCreated(TForm* Form);
  void ReportException(TObject* Sender, const Exception& E);
  [[nodiscard]] ui::IPump& Pump();

  ui::IPeerFactory& FBackend;
  std::unique_ptr<ui::IPump> FPump;
  TForm* FMainForm = nullptr;
  bool FMainFormOnTaskBar = false;
  bool FTerminated = false;
  TExceptionEvent FOnException;
  std::vector<TApplicationEvents*> FApplicationEvents;
  TCallbackExceptionHandler FPreviousCallbackHandler = nullptr;
};

// The application object while one exists.
extern TApplication* Application;

namespace ui {

// The exception being handled goes to Application->HandleException, or to standard error when there
// is no application. Call it from a catch block only.
void HandleCurrentException(TObject* Sender) noexcept;

// Runs Handler and passes whatever it throws to the application's exception hook. Backends deliver
// every user action and message through it, so no exception leaves a window procedure or a slot.
template <class F>
void Guarded(TObject* Sender, F&& Handler) noexcept {
  try {
    Handler();
  } catch (...) {
    HandleCurrentException(Sender);
  }
}

}  // namespace ui
