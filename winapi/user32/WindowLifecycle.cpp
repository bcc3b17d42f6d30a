// winapi/user32/WindowLifecycle.cpp - creating and destroying windows.
//
// A window is in the table, and so a window for IsWindow, PostMessageW and the rest, from just
// before WM_NCCREATE until its WM_NCDESTROY has returned. If a window procedure throws during
// creation or destruction, the window (with its children) is taken out of the table without further
// messages and the exception goes on to the caller.
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/user32/User32.h"
#include "winapi/user32/UserState.h"

#include <unistd.h>

namespace winapi::user32 {

namespace {

// Handles are even numbers that fit 32 bits, away from the special values (0, 0xFFFF, -1, -3).
constexpr uintptr_t kFirstHandle = 0x10002;
constexpr uintptr_t kLastHandle = 0x7FFFFFFE;

HWND NewHandleLocked(UserState& state) {
  do {
    state.lastHandle = state.lastHandle < kFirstHandle || state.lastHandle >= kLastHandle
                           ? kFirstHandle
                           : state.lastHandle + 2;
  } while (state.windows.contains(state.lastHandle));
  return reinterpret_cast<HWND>(state.lastHandle);
}

// The children (child true) or the owned windows (child false) of a window.
std::vector<std::shared_ptr<Window>> DependentsOf(HWND handle, bool child) {
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  std::vector<std::shared_ptr<Window>> dependents;
  for (const auto& [value, window] : state.windows)
    if (window->parent == handle && window->child == child) dependents.push_back(window);
  return dependents;
}

bool StillExists(const std::shared_ptr<Window>& window) { return FindWindow(window->handle) == window; }

void RemoveSilently(const std::shared_ptr<Window>& window) {
  for (const auto& dependent : DependentsOf(window->handle, true)) RemoveSilently(dependent);
  for (const auto& dependent : DependentsOf(window->handle, false)) RemoveSilently(dependent);
  std::lock_guard lock(State().mutex);
  RemoveWindowLocked(window);
}

// Takes a window out of the table on the way out unless released: used while window procedures
// run during creation and destruction, one of which may throw.
class RemoveUnlessReleased {
public:
  explicit RemoveUnlessReleased(std::shared_ptr<Window> window) : window_(std::move(window)) {}
  ~RemoveUnlessReleased() {
    if (window_) RemoveSilently(window_);
  }
  RemoveUnlessReleased(const RemoveUnlessReleased&) = delete;
  RemoveUnlessReleased& operator=(const RemoveUnlessReleased&) = delete;
  void Release() { window_.reset(); }

private:
  std::shared_ptr<Window> window_;
};

void MarkDestroying(const std::shared_ptr<Window>& window) {
  {
    std::lock_guard lock(State().mutex);
    window->destroying = true;
  }
  for (const auto& childWindow : DependentsOf(window->handle, true)) MarkDestroying(childWindow);
}

// WM_DESTROY goes to the window first, then down to its children.
void SendDestroy(const std::shared_ptr<Window>& window) {
  CallWindow(window, WM_DESTROY, 0, 0);
  for (const auto& childWindow : DependentsOf(window->handle, true)) SendDestroy(childWindow);
}

// WM_NCDESTROY goes to the children first; each window leaves the table after its own.
void SendNcDestroy(const std::shared_ptr<Window>& window) {
  for (const auto& childWindow : DependentsOf(window->handle, true)) SendNcDestroy(childWindow);
  CallWindow(window, WM_NCDESTROY, 0, 0);
  std::lock_guard lock(State().mutex);
  RemoveWindowLocked(window);
}

struct Placement {
  HWND parent = nullptr;
  bool child = false;
  bool messageOnly = false;
};

// Where a new window goes, from its parent argument; 0 or an error code.
DWORD PlaceLocked(HWND hWndParent, DWORD style, const std::shared_ptr<MessageQueue>& queue, Placement& out) {
  if (hWndParent == HWND_MESSAGE) {
    out.messageOnly = true;
    return 0;
  }
  if (hWndParent == nullptr) return (style & WS_CHILD) != 0 ? ERROR_TLW_WITH_WSCHILD : 0;
  const auto parent = FindWindowLocked(hWndParent);
  if (!parent) return ERROR_INVALID_WINDOW_HANDLE;
  if (parent->queue != queue) return ERROR_ACCESS_DENIED;
  out.parent = hWndParent;
  out.child = (style & WS_CHILD) != 0;
  return 0;
}

}  // namespace

LRESULT CallWindow(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(State().mutex);
    proc = window->proc;
  }
  return proc ? proc(window->handle, message, wParam, lParam) : 0;
}

}  // namespace winapi::user32

using namespace winapi::user32;

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
  const auto queue = CurrentQueue();
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return nullptr;
  }
  std::shared_ptr<Window> window;
  {
    UserState& state = State();
    std::lock_guard lock(state.mutex);
    const auto windowClass = FindClassLocked(lpClassName);
    if (!windowClass) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Placement placement;
    if (const DWORD error = PlaceLocked(hWndParent, dwStyle, queue, placement)) {
      SetLastError(error);
      return nullptr;
    }
    const HWND handle = NewHandleLocked(state);
    window = std::make_shared<Window>(Window{
        .handle = handle,
        .windowClass = windowClass,
        .queue = queue,
        .threadId = queue->ThreadId(),
        .parent = placement.parent,
        .child = placement.child,
        .messageOnly = placement.messageOnly,
        .proc = windowClass->proc,
        .id = placement.child ? reinterpret_cast<LONG_PTR>(hMenu) : 0,
        .style = static_cast<LONG_PTR>(static_cast<LONG>(dwStyle)),
        .exStyle = static_cast<LONG_PTR>(static_cast<LONG>(dwExStyle)),
        .instance = hInstance,
        .extraBytes = std::vector<unsigned char>(static_cast<size_t>(windowClass->windowExtraBytes)),
    });
    ++windowClass->windowCount;
    state.windows.emplace(reinterpret_cast<uintptr_t>(handle), window);
  }

  CREATESTRUCTW create{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                       static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  const auto createParam = reinterpret_cast<LPARAM>(&create);
  RemoveUnlessReleased removeOnThrow(window);
  if (!CallWindow(window, WM_NCCREATE, 0, createParam)) {
    if (StillExists(window)) CallWindow(window, WM_NCDESTROY, 0, 0);
    return nullptr;
  }
  if (!StillExists(window)) return nullptr;
  if (CallWindow(window, WM_CREATE, 0, createParam) == -1) {
    removeOnThrow.Release();
    if (StillExists(window)) DestroyWindow(window->handle);
    return nullptr;
  }
  if (!StillExists(window)) return nullptr;
  removeOnThrow.Release();
  return window->handle;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  const auto window = FindWindow(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->queue != CurrentQueue()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard lock(State().mutex);
    if (window->destroying) return TRUE;  // already on its way out (asked again from WM_DESTROY)
  }
  // Owned windows go completely before their owner.
  for (const auto& owned : DependentsOf(hWnd, false)) DestroyWindow(owned->handle);
  if (!StillExists(window)) return TRUE;

  MarkDestroying(window);
  RemoveUnlessReleased removeOnThrow(window);
  SendDestroy(window);
  SendNcDestroy(window);
  removeOnThrow.Release();
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return FindWindow(hWnd) ? TRUE : FALSE; }

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  const auto window = FindWindow(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(getpid());
  return window->threadId;
}
