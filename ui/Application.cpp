// ui/Application.cpp - TApplication: loop, main form and exception reporting.
#include "ui/Application.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "rtl/CallbackException.h"
#include "rtl/Utf16.h"
#include "ui/ApplicationEvents.h"
#include "ui/Form.h"

TApplication* Application = nullptr;

namespace {

// The report of last resort, when even showing the exception failed.
void WriteToStdErr(const std::u16string& Message) noexcept {
  try {
    const std::string Text = Utf16ToUtf8(Message) + "\n";
    std::fputs(Text.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
  }
}

}  // namespace

TApplication::TApplication(ui::IPeerFactory& Backend) : TComponent(nullptr), FBackend(Backend) {
  if (Application) throw Exception(u"An application object exists already");
  Application = this;
  // Window procedures of non-visual windows (the HID controller's) cannot let exceptions pass the
  // system's dispatcher: they hand them here, to the same hook as every other handler.
  FPreviousCallbackHandler = SetCallbackExceptionHandler(
      [](TObject* Sender) noexcept { ui::HandleCurrentException(Sender); });
}

// The forms go while the backend's platform state (the pump) still exists.
TApplication::~TApplication() {
  Destroying();
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  FMainForm = nullptr;
  FPump.reset();
  SetCallbackExceptionHandler(FPreviousCallbackHandler);
  Application = nullptr;
}

void TApplication::Initialize() {
  if (!FPump) FPump = FBackend.CreatePump(*this);
}

void TApplication::FormCreated(TForm* Form) {
  if (!FMainForm) FMainForm = Form;
}

void TApplication::Run() {
  Initialize();
  if (!FMainForm || FTerminated) return;
  FMainForm->Show();
  Pump().Run();
}

void TApplication::Terminate() {
  FTerminated = true;
  if (FPump) FPump->Quit();
}

void TApplication::ProcessMessages() { Pump().ProcessMessages(); }

void TApplication::HandleException(TObject* Sender) noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      return;
    } catch (const Exception& E) {
      ReportException(Sender, E);
    } catch (const std::exception& E) {
      ReportException(Sender, Exception(Utf8ToUtf16(E.what())));
    } catch (...) {
      ReportException(Sender, Exception(u"Unknown exception"));
    }
  } catch (const Exception& E) {
    // The exception handler itself failed: that failure gets the application's own report.
    try {
      ShowException(E);
    } catch (...) {
      WriteToStdErr(E.Message());
    }
  } catch (...) {
    WriteToStdErr(u"Unknown exception in the exception handler");
  }
}

void TApplication::ReportException(TObject* Sender, const Exception& E) {
  bool Handled = false;
  // A handler may free an events component: call a copy of the list.
  const std::vector<TApplicationEvents*> Handlers = FApplicationEvents;
  for (TApplicationEvents* Events : Handlers) {
    if (std::find(FApplicationEvents.begin(), FApplicationEvents.end(), Events) == FApplicationEvents.end())
      continue;
    if (!Events->OnException().Assigned()) continue;
    Events->OnException()(Sender, E);
    Handled = true;
  }
  if (Handled) return;
  if (FOnException.Assigned()) {
    FOnException(Sender, E);
    return;
  }
  ShowException(E);
}

void TApplication::ShowException(const Exception& E) { Pump().ShowException(E); }

void TApplication::AddApplicationEvents(TApplicationEvents* Events) { FApplicationEvents.push_back(Events); }

void TApplication::RemoveApplicationEvents(TApplicationEvents* Events) noexcept {
  std::erase(FApplicationEvents, Events);
}

ui::IPump& TApplication::Pump() {
  Initialize();
  return *FPump;
}

void ui::HandleCurrentException(TObject* Sender) noexcept {
  if (Application) {
    Application->HandleException(Sender);
    return;
  }
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    WriteToStdErr(E.Message());
  } catch (const std::exception& E) {
    WriteToStdErr(Utf8ToUtf16(E.what()));
  } catch (...) {
    WriteToStdErr(u"Unknown exception");
  }
}
