// winapi/user32/WindowClasses.cpp - registering window classes and window message names.
//
// Classes are process-wide and keyed by their case-folded name. Class atoms and registered message
// numbers come from one range, 0xC000 to 0xFFFF, as the system's atom table gives them.
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/user32/User32.h"
#include "winapi/user32/UserState.h"

#include <algorithm>
#include <string_view>

namespace winapi::user32 {

namespace {

// Turns class descriptions and message names into entries of the shared UserState tables, changing
// them only while the state mutex is held. Both class registration forms check their input and
// hand a WindowClass to Register, which draws its atom from the same counter that
// RegisterWindowMessageW uses. FindClassLocked resolves a name or an atom, and UnregisterClassW
// relies on it before it checks for remaining windows and erases the entry.
constexpr unsigned kLastAtom = 0xFFFF;

std::u16string_view NameOf(LPCWSTR name) { return std::u16string_view(name); }

// Requires the state mutex. The counter only moves up, so the atom of an unregistered class is not
// handed out again. After 0xFFFF it stands at 0x10000, which the wider unsigned type can hold, and
// further calls fail.
bool TakeAtomLocked(UserState& state, ATOM& atom) {
  if (state.nextAtom > kLastAtom) return false;
  atom = static_cast<ATOM>(state.nextAtom++);
  return true;
}

ATOM Register(const WindowClass& description) {
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  // Indexing inserts an empty slot for a new name, so a filled one means a duplicate. The slot
  // must not stay empty: the atom search in FindClassLocked dereferences each entry, hence the
  // erase when no atom is left.
  auto& slot = state.classes[FoldCase(description.name)];
  if (slot) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto registered = std::make_shared<WindowClass>(description);
  if (!TakeAtomLocked(state, registered->atom)) {
    state.classes.erase(FoldCase(description.name));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  slot = std::move(registered);
  return slot->atom;
}

// A value below 0x10000 would be taken for an atom, not a string, so it cannot name a new class.
bool ValidDescription(LPCWSTR className, int windowExtraBytes) {
  return className != nullptr && !IS_INTRESOURCE(className) && windowExtraBytes >= 0;
}

}  // namespace

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom) {
  if (nameOrAtom == nullptr) return nullptr;
  UserState& state = State();
  if (IS_INTRESOURCE(nameOrAtom)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    // The map is ordered by name, so finding an atom takes a linear scan.
    const auto found = std::find_if(state.classes.begin(), state.classes.end(),
                                    [atom](const auto& entry) { return entry.second->atom == atom; });
    return found == state.classes.end() ? nullptr : found->second;
  }
  const auto found = state.classes.find(FoldCase(NameOf(nameOrAtom)));
  return found == state.classes.end() ? nullptr : found->second;
}

}  // namespace winapi::user32

using namespace winapi::user32;

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (lpWndClass == nullptr || !ValidDescription(lpWndClass->lpszClassName, lpWndClass->cbWndExtra)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The atom 0 is a placeholder that Register replaces in its own copy.
  return Register(WindowClass{std::u16string(NameOf(lpWndClass->lpszClassName)), 0, lpWndClass->style,
                              lpWndClass->lpfnWndProc, lpWndClass->cbWndExtra, lpWndClass->hInstance});
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->cbSize != sizeof(WNDCLASSEXW) ||
      !ValidDescription(lpWndClass->lpszClassName, lpWndClass->cbWndExtra)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(WindowClass{std::u16string(NameOf(lpWndClass->lpszClassName)), 0, lpWndClass->style,
                              lpWndClass->lpfnWndProc, lpWndClass->cbWndExtra, lpWndClass->hInstance});
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE /*hInstance*/) {
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  const auto windowClass = FindClassLocked(lpClassName);
  if (!windowClass) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (windowClass->windowCount > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // The local shared_ptr keeps the name alive during the erase; the key comes from it because
  // lpClassName may be an atom.
  state.classes.erase(FoldCase(windowClass->name));
  return TRUE;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  const auto window = FindWindow(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpClassName == nullptr || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The window holds its class by shared_ptr, so this reference stays valid without the mutex.
  const std::u16string& name = window->windowClass->name;
  // With nMaxCount 4, "Button" becomes "But" plus the zero and 3 is returned; with nMaxCount 1
  // only the zero is written.
  const size_t copied = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
  std::copy_n(name.begin(), copied, lpClassName);
  lpClassName[copied] = 0;
  return static_cast<int>(copied);
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
  if (lpString == nullptr || *lpString == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UserState& state = State();
  std::lock_guard lock(state.mutex);
  const std::u16string key = FoldCase(NameOf(lpString));
  const auto known = state.windowMessages.find(key);
  if (known != state.windowMessages.end()) return known->second;
  ATOM atom = 0;
  if (!TakeAtomLocked(state, atom)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  state.windowMessages.emplace(key, atom);
  return atom;
}
