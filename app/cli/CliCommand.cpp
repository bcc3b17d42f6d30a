// app/cli/CliCommand.cpp - the hex bytes of a report as the user writes them.
#include "app/cli/CliCommand.h"

#include "app/cli/TextFormat.h"

namespace {

bool IsSeparator(char C) { return C == ' ' || C == ':' || C == ',' || C == '\t' || C == '\n' || C == '\r'; }

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view Text) {
  std::vector<uint8_t> Bytes;
  std::size_t I = 0;
  while (I < Text.size()) {
    if (IsSeparator(Text[I])) {
      ++I;
      continue;
    }
    // "0x1f" or "0x1": one byte, ended by a separator or the end.
    if (Text[I] == '0' && I + 1 < Text.size() && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
      std::size_t End = I + 2;
      int Value = 0;
      while (End < Text.size() && !IsSeparator(Text[End])) {
        const int Digit = HexDigit(Text[End]);
        if (Digit < 0 || End - I - 2 >= 2) return std::nullopt;
        Value = Value * 16 + Digit;
        ++End;
      }
      if (End == I + 2) return std::nullopt;
      Bytes.push_back(static_cast<uint8_t>(Value));
      I = End;
      continue;
    }
    if (I + 1 >= Text.size()) return std::nullopt;
    const int High = HexDigit(Text[I]), Low = HexDigit(Text[I + 1]);
    if (High < 0 || Low < 0) return std::nullopt;
    Bytes.push_back(static_cast<uint8_t>(High * 16 + Low));
    I += 2;
  }
  return Bytes;
}
