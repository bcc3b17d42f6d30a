// app/cli/DescriptorFile.cpp - telling a recording, hex text and raw bytes apart, and reading them.
#include "app/cli/DescriptorFile.h"

#include <algorithm>
#include <optional>

#include "app/cli/TextFormat.h"

namespace {

// A USB device gives its report descriptor's length in 16 bits; no descriptor is longer, and one
// that claims to be would only make the decoding hold (and print) far more than any device has.
constexpr std::size_t MaxDescriptorBytes = 65'535;

const std::string TooLong = "a report descriptor has at most " + std::to_string(MaxDescriptorBytes);

bool IsTextByte(char C) {
  const auto Byte = static_cast<unsigned char>(C);
  return (Byte >= 0x20 && Byte < 0x7F) || Byte == '\t' || Byte == '\n' || Byte == '\r';
}

bool IsControlByte(char C) {
  const auto Byte = static_cast<unsigned char>(C);
  return (Byte < 0x20 && Byte != '\t' && Byte != '\n' && Byte != '\r') || Byte == 0x7F;
}

std::size_t LineAt(std::string_view Text, std::size_t Offset) {
  return static_cast<std::size_t>(
             std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Offset), '\n')) +
         1;
}

// A recording when the first line that is not blank or a comment is a record. In a file of text (no
// control bytes, which raw descriptor bytes are full of) a later record counts too: recorders write
// prompts to the person recording before their records.
bool LooksLikeRecording(std::string_view Text) {
  const bool PlainText = std::none_of(Text.begin(), Text.end(), IsControlByte);
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Start, End - Start);
    Start = End + 1;
    const std::size_t First = Line.find_first_not_of(" \t\r");
    if (First == std::string_view::npos || Line[First] == '#') continue;
    if (IsRecordLine(Line.substr(First))) return true;
    if (!PlainText) return false;
  }
  return false;
}

// Why Content is text in UTF-16 (hex text or a recording saved so by an editor or a shell), or
// nothing: a byte order mark, or characters of one byte each with a 00 beside every one.
std::optional<std::string> Utf16Text(std::string_view Content) {
  const std::string Advice = "; save it as ASCII or UTF-8 to read it";
  if (Content.starts_with("\xff\xfe") || Content.starts_with("\xfe\xff"))
    return "it starts with the byte order mark " +
           HexBytes({reinterpret_cast<const uint8_t*>(Content.data()), 2}) + Advice;
  if (Content.size() < 4 || Content.size() % 2 != 0) return std::nullopt;
  for (std::size_t Zero = 0; Zero < 2; ++Zero) {
    bool Wide = true;
    for (std::size_t I = 0; I < Content.size() && Wide; ++I)
      Wide = I % 2 == Zero ? Content[I] == '\0' : IsTextByte(Content[I]) && Content[I] != '\0';
    if (Wide) return "every other byte is 00" + Advice;
  }
  return std::nullopt;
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

// The offset of the first byte that text has not, in a file that starts as hex text (a comment, or a
// hex byte and a separator, before that byte); nothing otherwise. Raw descriptor bytes never start
// so: their first byte is an item's prefix.
std::optional<std::size_t> StrayByteInHexText(std::string_view Content) {
  const std::size_t Stray = static_cast<std::size_t>(
      std::find_if_not(Content.begin(), Content.end(), IsTextByte) - Content.begin());
  if (Stray == Content.size()) return std::nullopt;
  const std::string_view Before = Content.substr(0, Stray);
  const std::size_t First = Before.find_first_not_of(" \t\r\n");
  if (First == std::string_view::npos) return std::nullopt;
  const std::string_view Rest = Before.substr(First);
  if (Rest.starts_with('#') || Rest.starts_with("//") || Rest.starts_with("/*")) return Stray;
  const std::size_t End = Rest.find_first_of(" \t\r\n,:");
  if (End == std::string_view::npos || !TokenBytes(Rest.substr(0, End))) return std::nullopt;
  return Stray;
}

void ReadHexText(std::string_view Text, TDescriptorFile& Result) {
  std::vector<uint8_t>& Bytes = Result.Devices.emplace_back().Descriptor;
  std::size_t Line = 1;
  bool InBlockComment = false;
  std::size_t BlockCommentLine = 0;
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
      BlockCommentLine = Line;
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
    if (Bytes.size() > MaxDescriptorBytes) {
      Result.Error = "line " + std::to_string(Line) + ": more than " + std::to_string(MaxDescriptorBytes) +
                     " bytes: " + TooLong;
      return;
    }
    I = End;
  }
  // The bytes after an open comment would be lost without a word, and the decoding would complain
  // about what is missing instead.
  if (InBlockComment)
    Result.Error = "line " + std::to_string(BlockCommentLine) +
                   ": the /* comment is not closed: it runs to the end of the file";
  else if (Bytes.empty())
    Result.Error = "no hex bytes in it";
}

}  // namespace

TDescriptorFile ReadDescriptorFile(std::string_view Content) {
  TDescriptorFile Result;
  if (Content.empty()) {
    Result.Error = "it is empty";
  } else if (std::optional<std::string> Wide = Utf16Text(Content)) {
    Result.Kind = TDescriptorFileKind::Utf16Text;
    Result.Error = std::move(*Wide);
  } else if (LooksLikeRecording(Content)) {
    Result.Kind = TDescriptorFileKind::Recording;
    TParsedRecording Parsed = ParseRecording(Content);
    Result.Devices = std::move(Parsed.Devices);
    Result.Notices = std::move(Parsed.Notices);
    Result.Error = std::move(Parsed.Error);
  } else if (const std::optional<std::size_t> Stray = StrayByteInHexText(Content)) {
    Result.Kind = TDescriptorFileKind::HexText;
    Result.Error = "line " + std::to_string(LineAt(Content, *Stray)) + ": a byte " +
                   HexNumber(static_cast<unsigned char>(Content[*Stray]), 2) + " at offset 0x" +
                   HexNumber(static_cast<uint32_t>(*Stray), 4) +
                   ": hex text has printable ASCII, tabs and line breaks only";
  } else if (std::all_of(Content.begin(), Content.end(), IsTextByte)) {
    Result.Kind = TDescriptorFileKind::HexText;
    ReadHexText(Content, Result);
  } else if (Content.size() > MaxDescriptorBytes) {
    Result.Error = "it is " + std::to_string(Content.size()) + " bytes long: " + TooLong;
  } else {
    Result.Kind = TDescriptorFileKind::RawBytes;
    Result.Devices.emplace_back().Descriptor.assign(Content.begin(), Content.end());
  }
  if (!Result.Error.empty()) Result.Devices.clear();
  return Result;
}
