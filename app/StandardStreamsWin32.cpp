// app/StandardStreamsWin32.cpp - attaching a window program to its parent's console.
#include "app/StandardStreams.h"

#include <cstdio>

#include "winapi/Windows.h"

namespace {

bool HasStream(DWORD Which) {
  const HANDLE Handle = GetStdHandle(Which);
  return Handle != nullptr && Handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void ConnectStandardStreams() {
  const bool HasOutput = HasStream(STD_OUTPUT_HANDLE);
  const bool HasError = HasStream(STD_ERROR_HANDLE);
  if (HasOutput && HasError) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // no console to write to: stays silent
  if (!HasOutput) std::freopen("CONOUT$", "w", stdout);
  if (!HasError) std::freopen("CONOUT$", "w", stderr);
}
