// winapi/user32/User32.h - the user32 services of our Win32 subset: non-visual windows and messages.
//
// Windows here exist only to receive messages (the HID controller's hidden window): nothing is
// drawn, sizes and positions are accepted and ignored. Every thread that touches a window or a
// queue gets a message queue of its own; a window belongs to the thread that created it and its
// window procedure only ever runs on that thread. A thread's windows and queue go away when the
// thread ends, silently: no window procedure runs for them then.
//
// Window procedures are C++ here. DispatchMessageW, SendMessageW, CreateWindowExW and DestroyWindow
// let a C++ exception thrown by a window procedure propagate to their caller, and so do GetMessageW
// and PeekMessageW for the messages other threads sent, which they run; the queue and the
// window table stay consistent when that happens (the message was already taken off the queue; a
// window whose creation or destruction is interrupted is removed without further messages).
//
// Limits of this subset: window classes are keyed by name alone (hInstance is recorded, not part of
// the key); a parent or owner window must belong to the creating thread.
#pragma once

#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#include "winapi/user32/Dbt.h"

#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#endif
#ifndef MAKEINTATOM
#define MAKEINTATOM(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  LONG x;
  LONG y;
};
using PPOINT = POINT*;
using LPPOINT = POINT*;

// One message as GetMessageW and PeekMessageW return it. time is the tick count (milliseconds) at
// which the message was posted; pt is always (0, 0), as there is no pointer.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using PMSG = MSG*;
using LPMSG = MSG*;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
using PWNDCLASSW = WNDCLASSW*;
using LPWNDCLASSW = WNDCLASSW*;

struct WNDCLASSEXW {
  UINT cbSize;  // sizeof(WNDCLASSEXW)
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};
using PWNDCLASSEXW = WNDCLASSEXW*;
using LPWNDCLASSEXW = WNDCLASSEXW*;

// The CreateWindowExW arguments, passed by address in lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_DEVICECHANGE 0x0219
#define WM_USER 0x0400
#define WM_APP 0x8000

// Special window handles.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xffff)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))

// PeekMessageW flags.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Window styles: recorded and returned by GetWindowLongW; only WS_CHILD changes behaviour.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOOLWINDOW 0x00000080L
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// GetWindowLongPtrW / SetWindowLongPtrW indexes. A non-negative index addresses the window's extra
// bytes (WNDCLASSW::cbWndExtra). As on 64-bit Windows, the pointer-valued indexes exist only in
// their *LongPtr form.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_ID (-12)

// Window classes. RegisterClassW/ExW return the class atom, or 0 and set the last error:
// ERROR_CLASS_ALREADY_EXISTS when a class of the same name exists (names compare without regard to
// case), ERROR_INVALID_PARAMETER for a missing name, a negative extra size or (Ex) a wrong cbSize.
ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass);
// Fails with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of it exist.
// lpClassName may be the name or the atom (MAKEINTATOM).
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
// Copies the class name as registered, truncated to nMaxCount - 1 units and zero-terminated.
// Returns the number of units copied (without the zero), 0 with the last error set on failure.
int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
// A message number in 0xC000..0xFFFF unique to the name (case-insensitive) for the process's life.
UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);

// Windows. hWndParent: 0 makes a top-level window (receives HWND_BROADCAST), HWND_MESSAGE a
// message-only window (never broadcast to), a window of the calling thread a child (with WS_CHILD)
// or an owned top-level window. WM_NCCREATE and then WM_CREATE are sent with a CREATESTRUCTW whose
// lpCreateParams is lpParam. Returns 0 when WM_NCCREATE returns FALSE or WM_CREATE returns -1, and
// with the last error set: ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_WINDOW_HANDLE (parent),
// ERROR_ACCESS_DENIED (parent of another thread), ERROR_TLW_WITH_WSCHILD (WS_CHILD without parent).
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam);
// Sends WM_DESTROY (to the window, then its children) and WM_NCDESTROY (children first, the window
// last); owned windows are destroyed before. Posted messages still queued for the destroyed windows
// are dropped. Only the owning thread may destroy a window: otherwise FALSE with ERROR_ACCESS_DENIED.
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
// The id of the thread that owns the window, 0 with ERROR_INVALID_WINDOW_HANDLE for no window.
// *lpdwProcessId (if given) receives the process id.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// The window's values (GWLP_*, GWL_*) and extra bytes. Get returns the value, Set the previous
// value; both return 0 and set ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_INDEX on failure, and
// leave the last error alone on success (a stored 0 is told from a failure by clearing it first).
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// 32-bit forms: truncate the value; pointer-valued indexes fail with ERROR_INVALID_INDEX where
// pointers are wider than 32 bits; extra bytes are read and written 4 at a time.
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);

// Posting. PostMessageW queues the message for the window's thread and returns at once: TRUE, or
// FALSE with ERROR_INVALID_WINDOW_HANDLE (no such window) or ERROR_NOT_ENOUGH_QUOTA (the queue
// holds 10000 messages). hWnd 0 posts a thread message to the calling thread; HWND_BROADCAST posts
// to every top-level window of every thread (not to message-only or child windows).
BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A message with hwnd 0 for the thread's queue. FALSE with ERROR_INVALID_THREAD_ID when the thread
// has no message queue (it has not yet called a function of this module).
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: WM_QUIT (wParam nExitCode) is retrieved once no other
// posted message is waiting, including those posted after this call.
void WINAPI PostQuitMessage(int nExitCode);

// Sends the message and returns the window procedure's result. On the owning thread this is a
// direct call. Otherwise the owning thread runs the procedure inside its GetMessageW/PeekMessageW
// (or while it waits in a SendMessageW of its own), and the caller waits, running the messages
// other threads send to it meanwhile. Returns 0 when the window does not exist (last error
// ERROR_INVALID_WINDOW_HANDLE) or is destroyed, or its thread ends, before it runs the message.
// HWND_BROADCAST sends to every top-level window in turn and returns 0.
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The default handling: TRUE for WM_NCCREATE (creation goes on), WM_CLOSE destroys the window,
// everything else is 0.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Calls a window procedure (one saved from SetWindowLongPtrW, for example).
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Retrieval. Both first run the messages other threads sent to the calling thread, then look for a
// posted message that passes the filters: hWnd 0 takes every message of the thread, (HWND)-1 only
// thread messages, a window only that window's messages; wMsgFilterMin = wMsgFilterMax = 0 takes
// every message number, otherwise min <= message <= max. An exception thrown by the window
// procedure of a sent message goes on to the caller (the sender has been answered with 0).
// GetMessageW waits for one: returns nonzero, 0 for WM_QUIT, -1 with ERROR_INVALID_WINDOW_HANDLE
// when hWnd is not a window.
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Does not wait: TRUE with the message (taken off the queue with PM_REMOVE, left there with
// PM_NOREMOVE), FALSE when none is waiting.
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// There is no keyboard: nothing to translate, always FALSE.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// Calls the window procedure of lpMsg->hwnd and returns its result; 0 for a thread message (hwnd 0),
// 0 with ERROR_INVALID_WINDOW_HANDLE for no window, 0 with ERROR_ACCESS_DENIED for a window of
// another thread.
LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
