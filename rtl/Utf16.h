// rtl/Utf16.h - UTF-16 string helpers: encoding conversion, numbers as text, ASCII case.
//
// Text is std::u16string throughout the system. These are the few conversions and string operations
// the layers above need, written once: UTF-8 <-> UTF-16 at the edges (console, Qt, what()), decimal
// and hexadecimal numbers for log lines, and ASCII-case-insensitive comparison and search.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// UTF-8 to UTF-16. Every ill-formed part of the input (a stray or missing continuation byte, an
// overlong form, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view Utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Utf16);

namespace rtl::detail {
std::u16string SignedToStr(long long Value);
std::u16string UnsignedToStr(unsigned long long Value);
std::u16string UnsignedToHex(unsigned long long Value, int Digits);
}  // namespace rtl::detail

// Decimal text of any integer: IntToStr(-42) == u"-42", IntToStr(INT64_MIN) == u"-9223372036854775808".
template <std::integral T>
std::u16string IntToStr(T Value) {
  if constexpr (std::is_signed_v<T>)
    return rtl::detail::SignedToStr(Value);
  else
    return rtl::detail::UnsignedToStr(Value);
}

// Upper-case hexadecimal text of the value's bits, at least Digits digits, zero-padded on the left:
// IntToHex(255, 4) == u"00FF", IntToHex(int32_t(-1), 2) == u"FFFFFFFF", IntToHex(int64_t(-1), 0) is
// sixteen F. A negative value shows the bits of its own width, as a two's-complement number.
template <std::integral T>
std::u16string IntToHex(T Value, int Digits) {
  return rtl::detail::UnsignedToHex(static_cast<std::make_unsigned_t<T>>(Value), Digits);
}

// ASCII upper and lower case; other characters are unchanged.
std::u16string UpperCase(std::u16string_view S);
std::u16string LowerCase(std::u16string_view S);

// Equal when the strings differ at most in ASCII letter case.
bool SameText(std::u16string_view A, std::u16string_view B);

// Position of Sub in Text at or after From, ignoring ASCII letter case; npos when absent. An empty Sub
// is found at From (when From <= Text.size()).
std::size_t FindNoCase(std::u16string_view Text, std::u16string_view Sub, std::size_t From = 0);

// The one-based position of SubText in Text, ignoring ASCII letter case; 0 when absent or SubText is
// empty.
int PosText(std::u16string_view SubText, std::u16string_view Text);
