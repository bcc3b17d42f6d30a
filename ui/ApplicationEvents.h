// ui/ApplicationEvents.h - TApplicationEvents, a form's way to hear the application's events.
//
// A non-visual component: placed on a form, its OnException receives every exception that reaches
// the application's message loop, in place of the application's error display. Several may exist;
// each assigned handler is called.
#pragma once

#include "rtl/Component.h"
#include "ui/Application.h"

class TApplicationEvents : public TComponent {
public:
  // Registers with the application that exists now (if any).
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;

  [[nodiscard]] const TExceptionEvent& OnException() const noexcept { return FOnException; }
  void SetOnException(const TExceptionEvent& Value) { FOnException = Value; }

private:
  TApplication* FApplication;
  TExceptionEvent FOnException;
};
