// winapi/WideString.h - passing std::u16string to the W functions and back.
//
// WCHAR is wchar_t (16 bits) on Windows and char16_t elsewhere; both hold UTF-16 units, so the
// conversion is a pointer cast that lives here and nowhere else.
#pragma once

#include <string>

namespace winapi {

inline const WCHAR* WStr(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }
inline WCHAR* WBuf(char16_t* p) { return reinterpret_cast<WCHAR*>(p); }

// The text of a zero-terminated UTF-16 buffer; null gives an empty string.
inline std::u16string FromWStr(const WCHAR* p) {
  return p ? std::u16string(reinterpret_cast<const char16_t*>(p)) : std::u16string();
}

// At most maxUnits units of a buffer, up to its first zero unit.
inline std::u16string FromWBuf(const WCHAR* p, size_t maxUnits) {
  const auto* s = reinterpret_cast<const char16_t*>(p);
  size_t n = 0;
  while (n < maxUnits && s[n] != 0) ++n;
  return std::u16string(s, n);
}

}  // namespace winapi
