// app/cli/TextFormat.h - the small text forms the subcommands share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// "00 48 65": each byte as two lower-case hex digits, separated by spaces.
std::string HexBytes(std::span<const uint8_t> Bytes);
// The same appended to Text, which a writer of many reports keeps for all of them.
void AppendHexBytes(std::string& Text, std::span<const uint8_t> Bytes);
// "12.000345": Microseconds as seconds with six decimals, appended to Text.
void AppendSeconds(std::string& Text, uint64_t Microseconds);
// The value of one hex digit, -1 for any other character.
int HexDigit(char C);
// "04d8": Digits lower-case hex digits.
std::string HexNumber(uint32_t Value, int Digits);
// A JSON string literal, quotes included: control characters (C0, DEL, C1) escaped as \uNNNN, bytes
// that are not UTF-8 replaced by U+FFFD (escaped), so the result is valid UTF-8 JSON.
std::string JsonString(std::string_view Text);
// What TerminalText leaves as it is besides printable text.
enum class TTerminalStyle {
  Reversible,  // nothing: a tab is "\x09", a backslash "\\", so UnescapeTerminalText gives the bytes back
  LogLine,     // tabs and backslashes: a log line's own separators and Windows paths read as they are
};
// Text from a device or a file, safe to print on a terminal: control characters (C0, DEL, the C1
// range) and bytes that are not UTF-8 become "\xNN" escapes, a backslash "\\"; the rest stays as it is.
std::string TerminalText(std::string_view Text, TTerminalStyle Style = TTerminalStyle::Reversible);
// The bytes behind TerminalText's Reversible form: "\xNN" and "\\" undone. A backslash that starts
// neither stays, so text that was never escaped (another program's) mostly reads as it is.
std::string UnescapeTerminalText(std::string_view Text);
// The printable ASCII characters of the bytes, '.' for the others.
std::string PrintableText(std::span<const uint8_t> Bytes);
// "\"0048ff\"": the bytes as one JSON string of lower-case hex digits.
std::string JsonHexString(std::span<const uint8_t> Bytes);
// "[0, 72, 255]": the bytes as a JSON array of numbers.
std::string JsonByteArray(std::span<const uint8_t> Bytes);
