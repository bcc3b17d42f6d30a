// app/cli/TextFormat.cpp - hex, JSON and printable text.
#include "app/cli/TextFormat.h"

#include <cstdio>

std::string HexBytes(std::span<const uint8_t> Bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Text;
  Text.reserve(Bytes.size() * 3);
  for (const uint8_t Byte : Bytes) {
    if (!Text.empty()) Text += ' ';
    Text += Digits[Byte >> 4];
    Text += Digits[Byte & 0x0F];
  }
  return Text;
}

std::string HexNumber(uint32_t Value, int Digits) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%0*x", Digits, Value);
  return Text;
}

std::string JsonString(std::string_view Text) {
  std::string Json = "\"";
  for (const char C : Text) {
    switch (C) {
      case '"': Json += "\\\""; break;
      case '\\': Json += "\\\\"; break;
      case '\n': Json += "\\n"; break;
      case '\r': Json += "\\r"; break;
      case '\t': Json += "\\t"; break;
      default:
        if (static_cast<unsigned char>(C) < 0x20)
          Json += "\\u" + HexNumber(static_cast<unsigned char>(C), 4);
        else
          Json += C;
    }
  }
  return Json + "\"";
}

std::string PrintableText(std::span<const uint8_t> Bytes) {
  std::string Text;
  for (const uint8_t Byte : Bytes) Text += Byte >= 0x20 && Byte < 0x7F ? static_cast<char>(Byte) : '.';
  return Text;
}
