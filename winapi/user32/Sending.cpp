// winapi/user32/Sending.cpp - sending messages: a direct call on the owning thread, a wait elsewhere.
//
// A message sent to a window of another thread waits in that thread's queue until the thread runs
// it inside GetMessageW, PeekMessageW or a SendMessageW of its own. Meanwhile the sender runs the
// messages sent to it, so two threads that send to each other do not deadlock.
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/user32/User32.h"
#include "winapi/user32/UserState.h"

namespace winapi::user32 {

namespace {

std::vector<std::shared_ptr<Window>> TopLevelWindows() {
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  std::vector<std::shared_ptr<Window>> windows;
  for (const auto& [value, window] : state.windows)
    if (window->TopLevel()) windows.push_back(window);
  return windows;
}

LRESULT SendToOtherThread(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                          LPARAM lParam, std::shared_ptr<MessageQueue> waitIn) {
  if (!waitIn) waitIn = std::make_shared<MessageQueue>(CurrentThreadId());  // the sender is ending
  const auto sent = std::make_shared<SentMessage>(SentMessage{window->handle, message, wParam, lParam, waitIn});
  {
    // Queued under the table lock: a thread that ends takes its windows out of the table before it
    // closes its queue, so the message is either refused here or answered by the closing queue.
    std::lock_guard lock(State().mutex);
    if (FindWindowLocked(window->handle) != window || !window->queue->PushSent(sent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  while (const auto incoming = waitIn->WaitForReply(*sent)) RunSentMessage(incoming);
  return sent->result;
}

}  // namespace

void RunSentMessage(const std::shared_ptr<SentMessage>& sent) {
  const auto window = FindWindow(sent->hwnd);
  if (!window || window->queue != CurrentQueue()) {
    sent->replyTo->Reply(*sent, 0);
    return;
  }
  LRESULT result = 0;
  try {
    result = CallWindow(window, sent->message, sent->wParam, sent->lParam);
  } catch (...) {
    sent->replyTo->Reply(*sent, 0);
    throw;
  }
  sent->replyTo->Reply(*sent, result);
}

}  // namespace winapi::user32

using namespace winapi::user32;

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    for (const auto& window : TopLevelWindows()) SendMessageW(window->handle, Msg, wParam, lParam);
    return 0;
  }
  const auto window = FindWindow(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto own = CurrentQueue();
  if (window->queue == own) return CallWindow(window, Msg, wParam, lParam);
  return SendToOtherThread(window, Msg, wParam, lParam, std::move(own));
}
