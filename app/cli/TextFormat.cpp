// app/cli/TextFormat.cpp - hex, JSON and printable text.
#include "app/cli/TextFormat.h"

#include <array>
#include <charconv>
#include <cstdio>

// Turns bytes, times and text into the forms used in notes, JSON and terminals. JsonString and
// TerminalText both walk their text from the front and ask Utf8SequenceLength how much to take; a
// length of 0 makes them consume a single byte, so broken text cannot stall the loop.
// TerminalText's Reversible style and UnescapeTerminalText are a pair, and a change to the escapes
// of one has to be made in the other. No state is kept between calls; AppendHexBytes and
// AppendSeconds add to the caller's string and leave what it already holds.
std::string HexBytes(std::span<const uint8_t> Bytes) {
  std::string Text;
  AppendHexBytes(Text, Bytes);
  return Text;
}

// A recorder writes every byte of every report through here: the text is sized once and each byte
// is two characters from a table and a space (the last one's cut).
void AppendHexBytes(std::string& Text, std::span<const uint8_t> Bytes) {
  // Without this return the pop_back below would cut a character the caller had already written.
  if (Bytes.empty()) return;
  static constexpr auto Pairs = [] {
    constexpr char Digits[] = "0123456789abcdef";
    std::array<char, 512> Table{};
    for (std::size_t Byte = 0; Byte < 256; ++Byte) {
      Table[2 * Byte] = Digits[Byte >> 4];
      Table[2 * Byte + 1] = Digits[Byte & 0x0F];
    }
    return Table;
  }();
  const std::size_t Start = Text.size();
  Text.resize(Start + Bytes.size() * 3);
  char* Out = Text.data() + Start;
  for (const uint8_t Byte : Bytes) {
    Out[0] = Pairs[2 * Byte];
    Out[1] = Pairs[2 * Byte + 1];
    Out[2] = ' ';
    Out += 3;
  }
  Text.pop_back();
}

// Whole seconds and remainder are written separately in integers, so no rounding occurs: 12000345
// gives "12", then the remainder 345 as "000345".
void AppendSeconds(std::string& Text, uint64_t Microseconds) {
  char Digits[32];
  char* End = std::to_chars(Digits, Digits + 20, Microseconds / 1'000'000).ptr;
  *End++ = '.';
  uint64_t Fraction = Microseconds % 1'000'000;
  // Filled from the last digit backwards, always six places, which supplies the leading zeros.
  for (int I = 5; I >= 0; --I, Fraction /= 10) End[I] = static_cast<char>('0' + Fraction % 10);
  Text.append(Digits, End + 6);
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Digits is a minimum width: 0x4d8 with 4 gives "04d8", while a larger value keeps all its digits.
std::string HexNumber(uint32_t Value, int Digits) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%0*x", Digits, Value);
  return Text;
}

std::string PrintableText(std::span<const uint8_t> Bytes) {
  std::string Text;
  for (const uint8_t Byte : Bytes) Text += Byte >= 0x20 && Byte < 0x7F ? static_cast<char>(Byte) : '.';
  return Text;
}

namespace {

// The length of the UTF-8 sequence that starts Text, 0 when it is not one (overlong forms, surrogates
// and values above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view Text) {
  const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
  // Reads the first byte unchecked, so Text must not be empty; both callers loop only while text
  // remains.
  const unsigned char Lead = Byte(0);
  std::size_t Length = 0;
  uint32_t Value = 0;
  if (Lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte sequences need no overlong
  // test later.
  if (Lead >= 0xC2 && Lead <= 0xDF) Length = 2, Value = Lead & 0x1F;
  else if (Lead >= 0xE0 && Lead <= 0xEF) Length = 3, Value = Lead & 0x0F;
  else if (Lead >= 0xF0 && Lead <= 0xF4) Length = 4, Value = Lead & 0x07;
  else return 0;
  if (Text.size() < Length) return 0;
  for (std::size_t I = 1; I < Length; ++I) {
    if ((Byte(I) & 0xC0) != 0x80) return 0;
    Value = (Value << 6) | (Byte(I) & 0x3F);
  }
  // A longer form of a smaller value: E0 80 80 decodes to 0, below the 0x800 where three bytes
  // become necessary.
  const bool Overlong = (Length == 3 && Value < 0x800) || (Length == 4 && Value < 0x10000);
  if (Overlong || (Value >= 0xD800 && Value <= 0xDFFF) || Value > 0x10FFFF) return 0;
  return Length;
}

std::string ByteEscape(unsigned char Byte) { return "\\x" + HexNumber(Byte, 2); }

}  // namespace

// Control characters (C0, DEL, C1) as \u escapes; a byte that is not UTF-8 as U+FFFD, since a JSON
// text is UTF-8 and has no escape for a byte.
std::string JsonString(std::string_view Text) {
  std::string Json = "\"";
  while (!Text.empty()) {
    const auto Lead = static_cast<unsigned char>(Text.front());
    const std::size_t Length = Utf8SequenceLength(Text);
    if (Length == 0) {
      Json += "\\ufffd";
      // Only one byte is dropped, so a valid character right after a broken one survives; a
      // cut-off E2 82 yields two replacements.
      Text.remove_prefix(1);
      continue;
    }
    const bool C1 = Length == 2 && Lead == 0xC2 && static_cast<unsigned char>(Text[1]) < 0xA0;
    switch (Lead) {
      case '"': Json += "\\\""; break;
      case '\\': Json += "\\\\"; break;
      case '\n': Json += "\\n"; break;
      case '\r': Json += "\\r"; break;
      case '\t': Json += "\\t"; break;
      default:
        if (Lead < 0x20 || Lead == 0x7F)
          Json += "\\u" + HexNumber(Lead, 4);
        else if (C1)
          Json += "\\u" + HexNumber(static_cast<unsigned char>(Text[1]), 4);
        else
          Json.append(Text.substr(0, Length));
    }
    Text.remove_prefix(Length);
  }
  return Json + "\"";
}

std::string TerminalText(std::string_view Text, TTerminalStyle Style) {
  const bool KeepLogSigns = Style == TTerminalStyle::LogLine;
  std::string Safe;
  Safe.reserve(Text.size());
  while (!Text.empty()) {
    const auto Lead = static_cast<unsigned char>(Text.front());
    const std::size_t Length = Utf8SequenceLength(Text);
    // Tested before the control and backslash branches, which would otherwise escape both
    // characters in a log line too.
    if (KeepLogSigns && (Lead == '\t' || Lead == '\\')) {
      Safe += static_cast<char>(Lead);
      Text.remove_prefix(1);
    } else if (Length == 0 || Lead < 0x20 || Lead == 0x7F) {
      Safe += ByteEscape(Lead);
      Text.remove_prefix(1);
    } else if (Lead == '\\') {
      // Doubled so that a literal \x41 in the text is not taken for an escape when it is read
      // back.
      Safe += "\\\\";
      Text.remove_prefix(1);
    } else if (Length == 2 && Lead == 0xC2 && static_cast<unsigned char>(Text[1]) < 0xA0) {
      // U+0080..U+009F: the C1 controls, which terminals obey as they obey ESC sequences.
      Safe += ByteEscape(Lead) + ByteEscape(static_cast<unsigned char>(Text[1]));
      Text.remove_prefix(2);
    } else {
      Safe.append(Text.substr(0, Length));
      Text.remove_prefix(Length);
    }
  }
  return Safe;
}

std::string UnescapeTerminalText(std::string_view Text) {
  std::string Bytes;
  Bytes.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // The doubled backslash is tried first and skipped as a pair, so \\x41 comes back as the four
    // characters \x41, not as a backslash and "A".
    if (Text[I] == '\\' && I + 1 < Text.size() && Text[I + 1] == '\\') {
      Bytes += '\\';
      ++I;
    } else if (Text[I] == '\\' && I + 3 < Text.size() && Text[I + 1] == 'x' && HexDigit(Text[I + 2]) >= 0 &&
               HexDigit(Text[I + 3]) >= 0) {
      // For \x41 this is 4 * 16 + 1 = 65, the byte "A"; the loop's own increment steps over the
      // fourth character.
      Bytes += static_cast<char>(HexDigit(Text[I + 2]) * 16 + HexDigit(Text[I + 3]));
      I += 3;
    } else {
      Bytes += Text[I];
    }
  }
  return Bytes;
}

std::string JsonHexString(std::span<const uint8_t> Bytes) {
  std::string Text = "\"";
  for (const uint8_t Byte : Bytes) Text += HexNumber(Byte, 2);
  return Text + "\"";
}

std::string JsonByteArray(std::span<const uint8_t> Bytes) {
  std::string Text = "[";
  // std::to_string is needed because a uint8_t appended directly would go in as a character.
  for (std::size_t I = 0; I < Bytes.size(); ++I) Text += (I ? ", " : "") + std::to_string(Bytes[I]);
  return Text + "]";
}
