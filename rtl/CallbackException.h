// rtl/CallbackException.h - exceptions raised inside callbacks that the operating system makes.
//
// A window procedure runs under the system's DispatchMessageW; an exception cannot unwind through the
// system's frames there. Such callbacks catch everything and pass it on from the catch block:
//
//   LRESULT CALLBACK WindowProc(...) {
//     try { ... } catch (...) { HandleCallbackException(Sender); }
//   }
//
// The user interface installs the handler that reports the exception (the application's exception
// hook); without one, the message goes to standard error.
#pragma once

class TObject;

// Called from a catch block with the exception being handled.
using TCallbackExceptionHandler = void (*)(TObject* Sender) noexcept;

// Installs Handler (null: none) and returns the one installed before.
TCallbackExceptionHandler SetCallbackExceptionHandler(TCallbackExceptionHandler Handler) noexcept;

// Reports the exception being handled; call it from a catch block only. Never throws.
void HandleCallbackException(TObject* Sender) noexcept;
