// app/cli/DescriptorFile.cpp - telling a recording, hex text and raw bytes apart, and reading them.
#include "app/cli/DescriptorFile.h"

#include <algorithm>
#include <optional>

#include "app/cli/TextFormat.h"

namespace {

bool IsTextByte(char C) {
  const auto Byte = static_cast<unsigned char>(C);
  return (Byte >= 0x20 && Byte < 0x7F) || Byte == '\t' || Byte == '\n' || Byte == '\r';
}

// Whether the first line that is not blank or a comment is a record of the recording format.
bool LooksLikeRecording(std::string_view Text) {
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Start, End - Start);
    Start = End + 1;
    const std::size_t First = Line.find_first_not_of(" \t\r");
    if (First == std::string_view::npos || Line[First] == '#') continue;
    const bool Letter = (Line[0] >= 'A' && Line[0] <= 'Z');
    return Letter && Line.size() >= 2 && Line[1] == ':' && (Line.size() == 2 || Line[2] == ' ' || Line[2] == '\r');
  }
  return false;
}

// One token: 0x with one or two digits, or pairs of digits. Nothing when it is neither.
std::optional<std::vector<uint8_t>> TokenBytes(std::string_view Token) {
  if (Token.size() > 2 && Token[0] == '0' && (Token[1] == 'x' || Token[1] == 'X')) {
    Token.remove_prefix(2);
    if (Token.size() > 2) return std::nullopt;
    unsigned Value = 0;
    for (const char C : Token) {
      if (HexDigit(C) < 0) return std::nullopt;
      Value = Value * 16 + static_cast<unsigned>(HexDigit(C));
    }
    return std::vector<uint8_t>{static_cast<uint8_t>(Value)};
  }
  if (Token.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> Bytes;
  for (std::size_t I = 0; I < Token.size(); I += 2) {
    const int High = HexDigit(Token[I]), Low = HexDigit(Token[I + 1]);
    if (High < 0 || Low < 0) return std::nullopt;
    Bytes.push_back(static_cast<uint8_t>(High * 16 + Low));
  }
  return Bytes;
}

void ReadHexText(std::string_view Text, TDescriptorFile& Result) {
  std::vector<uint8_t>& Bytes = Result.Devices.emplace_back().Descriptor;
  std::size_t Line = 1;
  bool InBlockComment = false;
  std::size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C == '\n') ++Line;
    if (InBlockComment) {
      if (Text.substr(I, 2) == "*/") InBlockComment = false, ++I;
      ++I;
      continue;
    }
    if (C == '#' || Text.substr(I, 2) == "//") {
      I = Text.find('\n', I);
      if (I == std::string_view::npos) break;
      continue;
    }
    if (Text.substr(I, 2) == "/*") {
      InBlockComment = true;
      I += 2;
      continue;
    }
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == ',' || C == ':') {
      ++I;
      continue;
    }
    std::size_t End = Text.find_first_of(" \t\r\n,:#/", I);
    if (End == std::string_view::npos) End = Text.size();
    if (End == I) End = I + 1;  // a lone '/'
    const std::string_view Token = Text.substr(I, End - I);
    const std::optional<std::vector<uint8_t>> TokenValue = TokenBytes(Token);
    if (!TokenValue) {
      Result.Error = "line " + std::to_string(Line) + ": '" + std::string(Token.substr(0, 20)) +
                     "' is not a hex byte (05, 0501 or 0x05)";
      return;
    }
    Bytes.insert(Bytes.end(), TokenValue->begin(), TokenValue->end());
    I = End;
  }
  if (Bytes.empty()) Result.Error = "no hex bytes in it";
}

}  // namespace

TDescriptorFile ReadDescriptorFile(std::string_view Content) {
  TDescriptorFile Result;
  if (Content.empty()) {
    Result.Error = "it is empty";
  } else if (LooksLikeRecording(Content)) {
    Result.Kind = TDescriptorFileKind::Recording;
    TParsedRecording Parsed = ParseRecording(Content);
    Result.Devices = std::move(Parsed.Devices);
    Result.Notices = std::move(Parsed.Notices);
    Result.Error = std::move(Parsed.Error);
  } else if (std::all_of(Content.begin(), Content.end(), IsTextByte)) {
    Result.Kind = TDescriptorFileKind::HexText;
    ReadHexText(Content, Result);
  } else {
    Result.Kind = TDescriptorFileKind::RawBytes;
    Result.Devices.emplace_back().Descriptor.assign(Content.begin(), Content.end());
  }
  if (!Result.Error.empty()) Result.Devices.clear();
  return Result;
}
