// winapi/user32/Posting.cpp - posting messages to windows, threads and every top-level window.
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/user32/DeviceChangeBroadcast.h"
#include "winapi/user32/User32.h"
#include "winapi/user32/UserState.h"

namespace winapi::user32 {

namespace {

BOOL Failed(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL PostToQueue(MessageQueue& queue, const MSG& msg) {
  const DWORD error = queue.Post(msg);
  return error == 0 ? TRUE : Failed(error);
}

// As the system's broadcast: every top-level window of every thread; message-only and child
// windows get nothing, and a full queue simply misses the message.
void PostToTopLevelWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  for (const auto& [value, window] : state.windows)
    if (window->TopLevel()) window->queue->Post(MSG{window->handle, message, wParam, lParam, 0, {}});
}

}  // namespace

}  // namespace winapi::user32

using namespace winapi::user32;

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == nullptr) {
    const auto queue = CurrentQueue();
    if (!queue) return Failed(ERROR_INVALID_THREAD_ID);
    return PostToQueue(*queue, MSG{nullptr, Msg, wParam, lParam, 0, {}});
  }
  if (hWnd == HWND_BROADCAST) {
    PostToTopLevelWindows(Msg, wParam, lParam);
    return TRUE;
  }
  // The table stays locked until the message is queued, so that DestroyWindow, which drops the
  // window's queued messages after taking it out of the table, cannot miss this one.
  std::lock_guard lock(State().mutex);
  const auto window = FindWindowLocked(hWnd);
  if (!window) return Failed(ERROR_INVALID_WINDOW_HANDLE);
  return PostToQueue(*window->queue, MSG{hWnd, Msg, wParam, lParam, 0, {}});
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.queues.find(idThread);
  if (found == state.queues.end()) return Failed(ERROR_INVALID_THREAD_ID);
  return PostToQueue(*found->second, MSG{nullptr, Msg, wParam, lParam, 0, {}});
}

void WINAPI PostQuitMessage(int nExitCode) {
  if (const auto queue = CurrentQueue()) queue->PostQuit(nExitCode);
}

void winapi::BroadcastDeviceNodesChanged() {
  PostToTopLevelWindows(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}
