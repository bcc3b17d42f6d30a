// rtl/Utf16.cpp - UTF-16 string helpers.
#include "rtl/Utf16.h"

#include <algorithm>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// The range allowed for the second byte of a sequence that starts with Lead (Unicode, table 3-7);
// the later bytes are plain continuation bytes. Returns the sequence length, 0 for a byte that can
// not start a sequence.
int SequenceLength(unsigned char Lead, unsigned char& SecondMin, unsigned char& SecondMax) {
  SecondMin = 0x80;
  SecondMax = 0xBF;
  if (Lead < 0x80) return 1;
  if (Lead < 0xC2) return 0;  // continuation byte or overlong two-byte form
  if (Lead < 0xE0) return 2;
  if (Lead < 0xF0) {
    if (Lead == 0xE0) SecondMin = 0xA0;  // overlong
    if (Lead == 0xED) SecondMax = 0x9F;  // surrogates
    return 3;
  }
  if (Lead < 0xF5) {
    if (Lead == 0xF0) SecondMin = 0x90;  // overlong
    if (Lead == 0xF4) SecondMax = 0x8F;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Decodes one code point at Pos and advances Pos past it. An ill-formed sequence yields U+FFFD and
// advances past its longest valid prefix (at least one byte), so decoding resumes at the first byte
// that did not fit.
char32_t DecodeUtf8(std::string_view In, std::size_t& Pos) {
  const auto Lead = static_cast<unsigned char>(In[Pos++]);
  unsigned char SecondMin = 0;
  unsigned char SecondMax = 0;
  const int Length = SequenceLength(Lead, SecondMin, SecondMax);
  if (Length == 1) return Lead;
  if (Length == 0) return ReplacementCharacter;

  char32_t Code = Lead & (0x7F >> Length);
  for (int I = 1; I < Length; ++I) {
    if (Pos >= In.size()) return ReplacementCharacter;
    const auto Byte = static_cast<unsigned char>(In[Pos]);
    const bool InRange = I == 1 ? (Byte >= SecondMin && Byte <= SecondMax) : IsContinuation(Byte);
    if (!InRange) return ReplacementCharacter;
    Code = (Code << 6) | (Byte & 0x3F);
    ++Pos;
  }
  return Code;
}

void AppendUtf16(std::u16string& Out, char32_t Code) {
  if (Code < 0x10000) {
    Out.push_back(static_cast<char16_t>(Code));
    return;
  }
  Code -= 0x10000;
  Out.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
  Out.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
}

bool IsHighSurrogate(char16_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

// Decodes one code point at Pos and advances Pos past it; an unpaired surrogate yields U+FFFD.
char32_t DecodeUtf16(std::u16string_view In, std::size_t& Pos) {
  const char16_t Unit = In[Pos++];
  if (IsLowSurrogate(Unit)) return ReplacementCharacter;
  if (!IsHighSurrogate(Unit)) return Unit;
  if (Pos >= In.size() || !IsLowSurrogate(In[Pos])) return ReplacementCharacter;
  const char16_t Low = In[Pos++];
  return 0x10000 + ((char32_t(Unit) - 0xD800) << 10) + (char32_t(Low) - 0xDC00);
}

void AppendUtf8(std::string& Out, char32_t Code) {
  auto Put = [&Out](char32_t Byte) { Out.push_back(static_cast<char>(Byte)); };
  if (Code < 0x80) {
    Put(Code);
  } else if (Code < 0x800) {
    Put(0xC0 | (Code >> 6));
    Put(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Put(0xE0 | (Code >> 12));
    Put(0x80 | ((Code >> 6) & 0x3F));
    Put(0x80 | (Code & 0x3F));
  } else {
    Put(0xF0 | (Code >> 18));
    Put(0x80 | ((Code >> 12) & 0x3F));
    Put(0x80 | ((Code >> 6) & 0x3F));
    Put(0x80 | (Code & 0x3F));
  }
}

char16_t AsciiUpper(char16_t C) { return (C >= u'a' && C <= u'z') ? char16_t(C - u'a' + u'A') : C; }
char16_t AsciiLower(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C - u'A' + u'a') : C; }
bool SameNoCase(char16_t A, char16_t B) { return AsciiUpper(A) == AsciiUpper(B); }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view Utf8) {
  std::u16string Out;
  Out.reserve(Utf8.size());
  for (std::size_t Pos = 0; Pos < Utf8.size();) AppendUtf16(Out, DecodeUtf8(Utf8, Pos));
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Utf16) {
  std::string Out;
  Out.reserve(Utf16.size());
  for (std::size_t Pos = 0; Pos < Utf16.size();) AppendUtf8(Out, DecodeUtf16(Utf16, Pos));
  return Out;
}

namespace rtl::detail {

std::u16string UnsignedToStr(unsigned long long Value) {
  char16_t Digits[24];
  char16_t* End = Digits + sizeof(Digits) / sizeof(Digits[0]);
  char16_t* First = End;
  do {
    *--First = static_cast<char16_t>(u'0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  return std::u16string(First, End);
}

std::u16string SignedToStr(long long Value) {
  if (Value >= 0) return UnsignedToStr(static_cast<unsigned long long>(Value));
  // Negate in unsigned arithmetic: -LLONG_MIN does not fit a long long.
  return u"-" + UnsignedToStr(0ULL - static_cast<unsigned long long>(Value));
}

std::u16string UnsignedToHex(unsigned long long Value, int Digits) {
  static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
  std::u16string Out;
  do {
    Out.push_back(HexDigits[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  if (Digits > 0 && Out.size() < static_cast<std::size_t>(Digits)) Out.resize(Digits, u'0');
  std::reverse(Out.begin(), Out.end());
  return Out;
}

}  // namespace rtl::detail

std::u16string UpperCase(std::u16string_view S) {
  std::u16string Out(S);
  std::transform(Out.begin(), Out.end(), Out.begin(), AsciiUpper);
  return Out;
}

std::u16string LowerCase(std::u16string_view S) {
  std::u16string Out(S);
  std::transform(Out.begin(), Out.end(), Out.begin(), AsciiLower);
  return Out;
}

bool SameText(std::u16string_view A, std::u16string_view B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), SameNoCase);
}

std::size_t FindNoCase(std::u16string_view Text, std::u16string_view Sub, std::size_t From) {
  if (From > Text.size()) return std::u16string_view::npos;
  const auto Hit = std::search(Text.begin() + From, Text.end(), Sub.begin(), Sub.end(), SameNoCase);
  if (Hit == Text.end() && !Sub.empty()) return std::u16string_view::npos;
  return static_cast<std::size_t>(Hit - Text.begin());
}

int PosText(std::u16string_view SubText, std::u16string_view Text) {
  if (SubText.empty()) return 0;
  const std::size_t Index = FindNoCase(Text, SubText);
  return Index == std::u16string_view::npos ? 0 : static_cast<int>(Index) + 1;
}
