// winapi/kernel32/CodePages.cpp - Windows-1252 and UTF-8 to and from UTF-16.
#include "winapi/kernel32/CodePages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"

namespace {

// Converts text between UTF-16 and either Windows-1252 or UTF-8. Both entry points resolve the
// code page, check pointers and lengths, then flags, and convert the whole input into a temporary
// string before Deliver measures or copies it. So a size query and a real conversion go through
// the same code and agree on the length. The decoders and encoders only record that input was
// malformed or replaced; the entry points decide from the flags whether that is an error.
constexpr UINT kWindows1252 = 1252;

// Bytes 0x80-0x9F of Windows-1252; every other byte is the Latin-1 code point of the same value. The
// five bytes the code page leaves unassigned map to the C1 controls of the same value.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Total: each of the 256 byte values has a code unit, so decoding 1252 cannot fail.
char16_t FromByte1252(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh1252[byte - 0x80];
  return byte;
}

// Inverse of FromByte1252. Units 0x80-0x9F must go through the table, since only the five
// unassigned values stand there for themselves: U+0081 gives 0x81, but U+0080 has no byte, and
// byte 0x80 belongs to U+20AC.
std::optional<unsigned char> ToByte1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  for (size_t i = 0; i < kHigh1252.size(); ++i)
    if (kHigh1252[i] == unit) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

enum class Encoding { Windows1252, Utf8, Unknown };

// CP_OEMCP and CP_MACCP have no case here and so end as Unknown, which both entry points reject.
Encoding Resolve(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case kWindows1252:
      return Encoding::Windows1252;
    case CP_UTF8:
      return Encoding::Utf8;
    default:
      return Encoding::Unknown;
  }
}

struct Decoded {
  std::u16string text;
  bool malformed = false;
};

// Above U+FFFF the 20 bits left after subtracting 0x10000 are split into two halves of ten.
// U+1F600 leaves 0xF600, whose halves 0x3D and 0x200 give D83D DE00. The caller must pass a valid
// code point; surrogates are not checked here.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (cp >> 10));
  out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// UTF-8 to UTF-16; each maximal ill-formed subsequence becomes one U+FFFD.
Decoded DecodeUtf8(const unsigned char* s, size_t n) {
  Decoded result;
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      result.text += b;
      ++i;
      continue;
    }
    // A length still 0 after the branches marks a byte that cannot start a sequence: a stray
    // continuation byte, 0xC0, 0xC1, or 0xF5 and above. It is replaced alone.
    int length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F;
      if (b == 0xE0) low = 0xA0;   // no overlong forms
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07;
      // Below 0x90 the result would be under U+10000, an overlong form.
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    // j ends past the longest valid prefix: that prefix is the one sequence U+FFFD replaces.
    size_t j = i + 1;
    bool ok = length > 0;
    for (int k = 1; ok && k < length; ++k) {
      unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      // The byte that breaks the sequence is not consumed, so decoding resumes on it. E2 82 41
      // gives one U+FFFD and then 'A'; ED A0 80 gives three U+FFFD, because A0 is already outside
      // ED's narrowed range and neither it nor 80 can start a sequence.
      if (j >= n || s[j] < lo || s[j] > hi) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
      ++j;
    }
    if (!ok) {
      result.malformed = true;
      result.text += u'\xFFFD';
      i = j;
      continue;
    }
    AppendCodePoint(result.text, cp);
    i = j;
  }
  return result;
}

struct Encoded {
  std::string bytes;
  bool lossy = false;  // a default character (1252) or U+FFFD (UTF-8) stands for some input
};

Encoded EncodeUtf8(const char16_t* s, size_t n) {
  Encoded result;
  // Callers pass no surrogates, so the three-byte branch needs no check for them. U+20AC becomes
  // E2 82 AC.
  auto put = [&](char32_t cp) {
    if (cp < 0x80) {
      result.bytes += static_cast<char>(cp);
    } else if (cp < 0x800) {
      result.bytes += static_cast<char>(0xC0 | (cp >> 6));
      result.bytes += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      result.bytes += static_cast<char>(0xE0 | (cp >> 12));
      result.bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      result.bytes += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      result.bytes += static_cast<char>(0xF0 | (cp >> 18));
      result.bytes += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      result.bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      result.bytes += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i < n; ++i) {
    char16_t u = s[i];
    bool lead = u >= 0xD800 && u <= 0xDBFF;
    bool trail = u >= 0xDC00 && u <= 0xDFFF;
    // The bound on i + 1 comes first, so a lead surrogate at the end of the input is treated as
    // unpaired and nothing past the input is read.
    if (lead && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      put(0x10000 + ((char32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (lead || trail) {
      result.lossy = true;
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return result;
}

Encoded Encode1252(const char16_t* s, size_t n, char defaultChar) {
  Encoded result;
  for (size_t i = 0; i < n; ++i) {
    if (auto byte = ToByte1252(s[i])) {
      result.bytes += static_cast<char>(*byte);
      continue;
    }
    // A surrogate pair is one character and gets one default character.
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
    result.bytes += defaultChar;
    result.lossy = true;
  }
  return result;
}

// Returns 0, the failure value of both conversions, so that callers can return its result
// directly.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The input length with -1 resolved: up to and including the terminating zero.
template <typename Char>
size_t InputLength(const Char* s, int count) {
  // Any negative count, not just -1, takes the scan for the terminator. Counting the terminator
  // makes it part of the converted text: "ab" with -1 gives 3, while an explicit count of 2 yields
  // output without a terminating zero.
  if (count >= 0) return static_cast<size_t>(count);
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n + 1;
}

// Capacity 0 is a size query and must be tested first, as out may then be null. A text that does
// not fit fails before anything is copied, so the caller's buffer keeps its contents instead of
// receiving a truncated text. No terminator is added, and success leaves the last error as it was.
template <typename Out, typename Text>
int Deliver(const Text& text, Out* out, int capacity) {
  if (capacity == 0) return static_cast<int>(text.size());
  if (text.size() > static_cast<size_t>(capacity)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(text.begin(), text.end(), out);
  return static_cast<int>(text.size());
}

}  // namespace

UINT WINAPI GetACP() { return kWindows1252; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  Encoding page = Resolve(CodePage);
  if (page == Encoding::Unknown) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  // MB_PRECOMPOSED is accepted for 1252 but changes nothing, and MB_ERR_INVALID_CHARS has no
  // effect there because every byte maps.
  DWORD allowed = page == Encoding::Utf8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);

  auto bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  size_t length = InputLength(lpMultiByteStr, cbMultiByte);
  std::u16string text;
  if (page == Encoding::Utf8) {
    auto decoded = DecodeUtf8(bytes, length);
    if (decoded.malformed && (dwFlags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    text = std::move(decoded.text);
  } else {
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) text += FromByte1252(bytes[i]);
  }
  return Deliver(text, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  Encoding page = Resolve(CodePage);
  if (page == Encoding::Unknown) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr))
    return Fail(ERROR_INVALID_PARAMETER);
  // UTF-8 can represent every character, so there is no default character to choose or report;
  // passing either pointer is an error even if the text is plain ASCII.
  if (page == Encoding::Utf8 && (lpDefaultChar || lpUsedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = page == Encoding::Utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);

  size_t length = InputLength(lpWideCharStr, cchWideChar);
  const auto* units = reinterpret_cast<const char16_t*>(lpWideCharStr);
  Encoded encoded;
  if (page == Encoding::Utf8) {
    encoded = EncodeUtf8(units, length);
    if (encoded.lossy && (dwFlags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else {
    encoded = Encode1252(units, length, lpDefaultChar ? *lpDefaultChar : '?');
    // Set before Deliver, so the caller learns of replacements from a size query too, and when the
    // buffer turns out too small.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = encoded.lossy ? TRUE : FALSE;
  }
  return Deliver(encoded.bytes, lpMultiByteStr, cbMultiByte);
}
