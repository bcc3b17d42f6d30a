// rtl/CallbackException.cpp - the handler of exceptions caught in system callbacks.
#include "rtl/CallbackException.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "rtl/Exception.h"
#include "rtl/Utf16.h"

namespace {

std::atomic<TCallbackExceptionHandler> InstalledHandler{nullptr};

void WriteToStdErr(const char* Text) noexcept { std::fprintf(stderr, "%s\n", Text); }

}  // namespace

TCallbackExceptionHandler SetCallbackExceptionHandler(TCallbackExceptionHandler Handler) noexcept {
  return InstalledHandler.exchange(Handler);
}

void HandleCallbackException(TObject* Sender) noexcept {
  // Loaded once, so the null test and the call use the same pointer even if another thread swaps
  // the handler in between.
  if (const TCallbackExceptionHandler Handler = InstalledHandler.load()) {
    Handler(Sender);
    return;
  }
  try {
    // Rethrows the exception the caller is handling to sort it by type; EAbort comes first because
    // the Exception clause would also catch it.
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    WriteToStdErr(Utf16ToUtf8(E.Message()).c_str());
  } catch (const std::exception& E) {
    WriteToStdErr(E.what());
  } catch (...) {
    WriteToStdErr("Unknown exception");
  }
}
