// winapi/kernel32/LastError.cpp - one last-error code per thread, as the system keeps it, and its cause.
#include "winapi/kernel32/LastError.h"

#include <algorithm>
#include <cstring>

#include "winapi/base/WinError.h"

namespace {

// A cause in fixed storage: thread-local state without a destructor stays usable while other
// thread-local objects are destroyed at thread exit, whatever the order.
struct CauseText {
  char text[winapi::kMaxErrorCause + 1];
  size_t length;

  std::string_view View() const { return {text, length}; }
  void Assign(std::string_view cause) {
    length = std::min(cause.size(), winapi::kMaxErrorCause);
    std::memcpy(text, cause.data(), length);
  }
};

thread_local DWORD lastError = 0;
thread_local CauseText cause{};
thread_local DWORD notedCode = 0;  // ERROR_SUCCESS: nothing noted
thread_local CauseText noted{};

}  // namespace

DWORD WINAPI GetLastError() { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) {
  lastError = dwErrCode;
  cause.length = 0;
  if (notedCode == ERROR_SUCCESS) return;
  if (notedCode == dwErrCode) cause = noted;
  notedCode = ERROR_SUCCESS;
  noted.length = 0;
}

namespace winapi {

std::string LastErrorCause() { return std::string(cause.View()); }

DWORD NoteErrorCause(DWORD error, std::string_view text) {
  if (error == ERROR_SUCCESS) return error;
  notedCode = error;
  noted.Assign(text);
  return error;
}

std::string_view NotedErrorCause() { return notedCode == ERROR_SUCCESS ? std::string_view() : noted.View(); }

}  // namespace winapi
