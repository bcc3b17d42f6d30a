// app/cli/ErrorText.cpp - the system's message, trimmed, and the cause beside it.
#include "app/cli/ErrorText.h"

#include "app/QorWin32.h"
#include "platform/LastErrorCause.h"
#include "rtl/Utf16.h"

// Turns a system error code into UTF-8 text for one line of output: the trailing line breaks and
// spaces are cut so that a cause can follow in brackets, and an empty cause adds none.
std::string ErrorText(DWORD Error) {
  std::string Text = Utf16ToUtf8(GetHelpMsg(static_cast<int>(Error)));
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) Text.pop_back();
  return Text;
}

std::string ErrorText(DWORD Error, const std::string& Cause) {
  return Cause.empty() ? ErrorText(Error) : ErrorText(Error) + " (" + Cause + ")";
}

std::string LastErrorText() { return ErrorText(GetLastError(), platform::LastErrorCause()); }
