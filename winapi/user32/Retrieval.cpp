// winapi/user32/Retrieval.cpp - taking messages off the calling thread's queue and dispatching them.
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/user32/QueueWakeFd.h"
#include "winapi/user32/User32.h"
#include "winapi/user32/UserState.h"

namespace winapi::user32 {

namespace {

bool UsableFilterWindow(HWND hWnd) {
  return hWnd == nullptr || hWnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) || IsWindow(hWnd);
}

// Runs the messages sent from other threads, then looks for a posted one. False when there is none
// (or, with wait, only when the thread is ending and has no queue).
bool Retrieve(MSG& out, const MessageFilter& filter, bool remove, bool wait) {
  const auto queue = CurrentQueue();
  if (!queue) return false;
  for (;;) {
    while (const auto sent = queue->TakeSent()) RunSentMessage(sent);
    switch (queue->NextPosted(filter, remove, wait, out)) {
      case MessageQueue::Next::Message:
        return true;
      case MessageQueue::Next::Empty:
        return false;
      case MessageQueue::Next::SentArrived:
        break;
    }
  }
}

}  // namespace

}  // namespace winapi::user32

using namespace winapi::user32;

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!UsableFilterWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  if (!Retrieve(*lpMsg, MessageFilter{hWnd, wMsgFilterMin, wMsgFilterMax}, true, true)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return -1;
  }
  return lpMsg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!UsableFilterWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  return Retrieve(*lpMsg, MessageFilter{hWnd, wMsgFilterMin, wMsgFilterMax}, remove, false) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* /*lpMsg*/) { return FALSE; }

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  const auto window = FindWindow(lpMsg->hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (window->queue != CurrentQueue()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // An exception from the window procedure goes on to the caller; the message is already off the
  // queue, so the queue is as consistent as after any other dispatch.
  return CallWindow(window, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

int winapi::MessageQueueWakeFd() {
  const auto queue = CurrentQueue();
  return queue ? queue->WakeDescriptor() : -1;
}
