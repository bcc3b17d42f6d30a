// winapi/user32/WindowLong.cpp - reading and changing a window's values and extra bytes.
//
// Any thread may read or change them; the state mutex guards every access. On success the last
// error is left alone, so that a stored 0 can be told from a failure.
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/user32/User32.h"
#include "winapi/user32/UserState.h"

#include <cstring>

namespace winapi::user32 {

namespace {

// A window value addressed by index: a field, or `width` extra bytes at a non-negative offset.
class WindowValue {
public:
  // Keeps a reference, not a copy, so an instance must not outlive the state lock and the shared
  // pointer held in WithWindowValue.
  WindowValue(Window& window, int index, size_t width) : window_(window), index_(index), width_(width) {}

  // The indexes that exist in the 32-bit forms only where pointers are 32 bits wide.
  bool PointerValued() const {
    return index_ == GWLP_WNDPROC || index_ == GWLP_HINSTANCE || index_ == GWLP_HWNDPARENT;
  }

  bool Get(LONG_PTR& value) const {
    switch (index_) {
      case GWLP_WNDPROC: value = reinterpret_cast<LONG_PTR>(window_.proc); return true;
      case GWLP_HINSTANCE: value = reinterpret_cast<LONG_PTR>(window_.instance); return true;
      case GWLP_HWNDPARENT: value = reinterpret_cast<LONG_PTR>(window_.parent); return true;
      case GWLP_ID: value = window_.id; return true;
      case GWL_STYLE: value = window_.style; return true;
      case GWL_EXSTYLE: value = window_.exStyle; return true;
      case GWLP_USERDATA: value = window_.userData; return true;
      default: break;
    }
    unsigned char* bytes = ExtraBytes();
    if (!bytes) return false;
    value = 0;
    if (width_ == sizeof(LONG)) {
      // Reading through a LONG extends the sign: four bytes of 0xFF give -1, not 4294967295.
      // memcpy is used because the offset may be unaligned.
      LONG narrow = 0;
      std::memcpy(&narrow, bytes, sizeof narrow);
      value = narrow;
    } else {
      std::memcpy(&value, bytes, sizeof value);
    }
    return true;
  }

  // The owner (GWLP_HWNDPARENT) cannot be changed here.
  bool Set(LONG_PTR value) {
    switch (index_) {
      // CallWindow reads the procedure under the same mutex before each call, so a replacement
      // takes effect with the next message.
      case GWLP_WNDPROC: window_.proc = reinterpret_cast<WNDPROC>(value); return true;
      case GWLP_HINSTANCE: window_.instance = reinterpret_cast<HINSTANCE>(value); return true;
      case GWLP_ID: window_.id = value; return true;
      case GWL_STYLE: window_.style = value; return true;
      case GWL_EXSTYLE: window_.exStyle = value; return true;
      case GWLP_USERDATA: window_.userData = value; return true;
      default: break;
    }
    unsigned char* bytes = ExtraBytes();
    if (!bytes) return false;
    if (width_ == sizeof(LONG)) {
      const auto narrow = static_cast<LONG>(value);
      std::memcpy(bytes, &narrow, sizeof narrow);
    } else {
      std::memcpy(bytes, &value, sizeof value);
    }
    return true;
  }

private:
  unsigned char* ExtraBytes() const {
    // Must come before the cast: -1 as size_t plus a width of 4 wraps round to 3, which could pass
    // the size check below.
    if (index_ < 0) return nullptr;
    const auto offset = static_cast<size_t>(index_);
    // With 8 extra bytes, a width of 4 allows offsets 0 to 4; offset 5 would end at 9 and is
    // refused.
    if (offset + width_ > window_.extraBytes.size()) return nullptr;
    return window_.extraBytes.data() + offset;
  }

  Window& window_;
  int index_;
  size_t width_;
};

constexpr bool kPointersAre32Bits = sizeof(void*) == sizeof(LONG);

// The action runs with the state mutex held, so a read and a write inside it are one step to other
// threads.
template <typename Action>
LONG_PTR WithWindowValue(HWND hWnd, int nIndex, size_t width, Action action) {
  std::lock_guard lock(State().mutex);
  const auto window = FindWindowLocked(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WindowValue value(*window, nIndex, width);
  // Where pointers are 32 bits wide both forms pass the same width, so without the constant the
  // pointer forms would be refused too.
  if (width == sizeof(LONG) && !kPointersAre32Bits && value.PointerValued()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR result = 0;
  // A failed action may already have filled result, as when SetValue reads the parent and then
  // cannot write it, so 0 is returned instead.
  if (!action(value, result)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return result;
}

LONG_PTR GetValue(HWND hWnd, int nIndex, size_t width) {
  return WithWindowValue(hWnd, nIndex, width,
                         [](const WindowValue& value, LONG_PTR& result) { return value.Get(result); });
}

LONG_PTR SetValue(HWND hWnd, int nIndex, size_t width, LONG_PTR newValue) {
  return WithWindowValue(hWnd, nIndex, width, [newValue](WindowValue& value, LONG_PTR& previous) {
    // The old value is read before it is overwritten, and an index that cannot be read is never
    // written.
    return value.Get(previous) && value.Set(newValue);
  });
}

}  // namespace

}  // namespace winapi::user32

using namespace winapi::user32;

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) { return GetValue(hWnd, nIndex, sizeof(LONG_PTR)); }

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return SetValue(hWnd, nIndex, sizeof(LONG_PTR), dwNewLong);
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  // With 64-bit pointers only the low half of a wider value survives: user data 0x100000005 comes
  // back as 5.
  return static_cast<LONG>(GetValue(hWnd, nIndex, sizeof(LONG)));
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  // The new value is widened with its sign, so -1 fills a whole pointer-sized field such as
  // GWLP_USERDATA, while extra bytes receive just sizeof(LONG) bytes.
  return static_cast<LONG>(SetValue(hWnd, nIndex, sizeof(LONG), dwNewLong));
}
