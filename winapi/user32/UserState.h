// winapi/user32/UserState.h - the process-wide state of user32: classes, windows and queues.
//
// One mutex guards the tables and the windows' fields. Lock order: this mutex before any message
// queue's, never the other way round; no lock is held while a window procedure runs.
#pragma once

#include "winapi/user32/MessageQueue.h"
#include "winapi/user32/User32.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace winapi::user32 {

struct WindowClass {
  std::u16string name;  // as registered
  ATOM atom;
  UINT style;
  WNDPROC proc;
  int windowExtraBytes;
  HINSTANCE instance;
  size_t windowCount = 0;
};

struct Window {
  HWND handle;
  std::shared_ptr<WindowClass> windowClass;
  std::shared_ptr<MessageQueue> queue;  // the owning thread's
  DWORD threadId;
  HWND parent;       // the parent of a child window, the owner of an owned one, else 0
  bool child;        // WS_CHILD with a parent
  bool messageOnly;  // created with HWND_MESSAGE
  // Changed under the state mutex.
  WNDPROC proc;
  LONG_PTR userData = 0;
  LONG_PTR id;
  LONG_PTR style;
  LONG_PTR exStyle;
  HINSTANCE instance;
  std::vector<unsigned char> extraBytes;
  bool destroying = false;

  // Top-level windows get HWND_BROADCAST and the device-change broadcast.
  bool TopLevel() const { return !child && !messageOnly; }
};

struct UserState {
  std::mutex mutex;
  std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by folded name
  std::map<std::u16string, UINT> windowMessages;                    // by folded name
  unsigned nextAtom = 0xC000;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;  // by handle, so in creation order
  uintptr_t lastHandle = 0;
  std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;  // by thread id
};

UserState& State();

// The calling thread's id, as GetWindowThreadProcessId reports it.
DWORD CurrentThreadId();

// Names of classes and window messages compare without regard to case.
std::u16string FoldCase(std::u16string_view name);

// The window with this handle, or null. Requires the state mutex.
std::shared_ptr<Window> FindWindowLocked(HWND hwnd);
// The same, taking the mutex.
std::shared_ptr<Window> FindWindow(HWND hwnd);

// The class with this name or atom (MAKEINTATOM), or null. Requires the state mutex.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom);

// The calling thread's queue, created on first use; null while the thread is ending.
std::shared_ptr<MessageQueue> CurrentQueue();

// Runs the window's current window procedure on the calling thread; 0 when it has none.
LRESULT CallWindow(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs a message that another thread sent to a window of the calling thread and answers the
// sender: with the window procedure's result, or 0 when the window has gone meanwhile or the
// procedure throws (the exception then goes on to the caller).
void RunSentMessage(const std::shared_ptr<SentMessage>& sent);

// Removes a window from the tables without any message and drops its posted messages.
// Requires the state mutex.
void RemoveWindowLocked(const std::shared_ptr<Window>& window);

}  // namespace winapi::user32
