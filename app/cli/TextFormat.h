// app/cli/TextFormat.h - the small text forms the subcommands share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// "00 48 65": each byte as two lower-case hex digits, separated by spaces.
std::string HexBytes(std::span<const uint8_t> Bytes);
// "04d8": Digits lower-case hex digits.
std::string HexNumber(uint32_t Value, int Digits);
// A JSON string literal, quotes included.
std::string JsonString(std::string_view Text);
// The printable ASCII characters of the bytes, '.' for the others.
std::string PrintableText(std::span<const uint8_t> Bytes);
