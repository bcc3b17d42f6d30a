// tests/app/JsonValue.cpp - the strict JSON reader.
#include "tests/app/JsonValue.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Reads one JSON value by recursive descent over FText, with FAt as the only moving state: a
// method starts at FAt and leaves it behind what it accepted. Read picks the kind of value from
// its first character and calls itself for array elements and object members; Document then checks
// that only white space follows. Errors leave through Fail as exceptions, so a half-read tree
// never reaches the caller. FText is a view, so the text must outlive the reader.
class TReader {
public:
  explicit TReader(std::string_view Text) : FText(Text) {}

  TJson Document() {
    TJson Value = Read();
    Space();
    if (FAt != FText.size()) Fail("text after the value");
    return Value;
  }

private:
  [[noreturn]] void Fail(const std::string& What) const {
    throw std::runtime_error("JSON: " + What + " at offset " + std::to_string(FAt));
  }
  void Space() {
    while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\n' || FText[FAt] == '\r')) ++FAt;
  }
  // White space is skipped first, and stays skipped when C is not there. Word skips none, so what
  // it looks for must stand exactly at FAt.
  bool Take(char C) {
    Space();
    if (FAt < FText.size() && FText[FAt] == C) {
      ++FAt;
      return true;
    }
    return false;
  }
  void Expect(char C) {
    if (!Take(C)) Fail(std::string("'") + C + "' expected");
  }
  bool Word(std::string_view W) {
    if (FText.substr(FAt, W.size()) != W) return false;
    FAt += W.size();
    return true;
  }

  TJson Read() {
    Space();
    if (FAt >= FText.size()) Fail("a value expected");
    TJson Value;
    const char C = FText[FAt];
    if (C == '{') {
      ++FAt;
      Value.Kind = TJson::TKind::Object;
      if (Take('}')) return Value;
      do {
        Space();
        if (FAt >= FText.size() || FText[FAt] != '"') Fail("a member name expected");
        const std::string Key = String();
        Expect(':');
        // The member's value is read before emplace looks at the key, so a repeated name is
        // refused only after its second value has been parsed.
        if (!Value.Object.emplace(Key, Read()).second) Fail("member '" + Key + "' twice");
      } while (Take(','));
      Expect('}');
    } else if (C == '[') {
      ++FAt;
      Value.Kind = TJson::TKind::Array;
      if (Take(']')) return Value;
      // The body runs before the comma is tested, so a comma must be followed by a value: [1,]
      // fails when Read meets the bracket.
      do Value.Array.push_back(Read());
      while (Take(','));
      Expect(']');
    } else if (C == '"') {
      Value.Kind = TJson::TKind::String;
      Value.String = String();
    } else if (Word("true") || Word("false")) {
      Value.Kind = TJson::TKind::Bool;
      // C was fetched before Word moved FAt, so it still tells which of the two words matched.
      Value.Bool = C == 't';
    } else if (Word("null")) {
    } else {
      // Anything that matched no branch above lands here, so a stray letter is reported as a
      // missing digit. The empty branch for null leaves Kind at its default.
      Value.Kind = TJson::TKind::Number;
      Value.Number = NumberValue();
    }
    return Value;
  }

  double NumberValue() {
    const std::size_t Start = FAt;
    const auto Digits = [&] {
      const std::size_t From = FAt;
      while (FAt < FText.size() && FText[FAt] >= '0' && FText[FAt] <= '9') ++FAt;
      if (FAt == From) Fail("a digit expected");
    };
    if (FAt < FText.size() && FText[FAt] == '-') ++FAt;
    // A leading zero ends the integer part: in 01 the 1 is left over, and the caller refuses it as
    // text it did not expect.
    if (FAt < FText.size() && FText[FAt] == '0') ++FAt;
    else Digits();
    if (FAt < FText.size() && FText[FAt] == '.') {
      ++FAt;
      Digits();
    }
    if (FAt < FText.size() && (FText[FAt] == 'e' || FText[FAt] == 'E')) {
      ++FAt;
      if (FAt < FText.size() && (FText[FAt] == '+' || FText[FAt] == '-')) ++FAt;
      Digits();
    }
    // strtod needs a terminated string, which a view does not give; copying just the checked range
    // also keeps it from reading further.
    return std::strtod(std::string(FText.substr(Start, FAt - Start)).c_str(), nullptr);
  }

  // The size of Code sets the number of bytes, and each byte after the first carries six bits:
  // 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC.
  static void Utf8(unsigned Code, std::string& Out) {
    if (Code < 0x80) {
      Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
      Out += static_cast<char>(0xC0 | (Code >> 6));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
      Out += static_cast<char>(0xE0 | (Code >> 12));
      Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (Code >> 18));
      Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
  }

  unsigned Hex4() {
    if (FAt + 4 > FText.size()) Fail("\\u needs four hex digits");
    unsigned Code = 0;
    for (int I = 0; I < 4; ++I) {
      const char C = FText[FAt++];
      const int Digit = C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
      if (Digit < 0) Fail("\\u needs four hex digits");
      Code = Code * 16 + static_cast<unsigned>(Digit);
    }
    return Code;
  }

  std::string String() {
    ++FAt;  // the opening quote
    std::string Out;
    for (;;) {
      if (FAt >= FText.size()) Fail("unterminated string");
      // Unsigned, because a UTF-8 byte of 0x80 or more would be negative where char is signed, and
      // the test for control characters would refuse it.
      const auto C = static_cast<unsigned char>(FText[FAt++]);
      if (C == '"') return Out;
      if (C < 0x20) Fail("a control character in a string");
      if (C != '\\') {
        Out += static_cast<char>(C);
        continue;
      }
      if (FAt >= FText.size()) Fail("unterminated escape");
      const char E = FText[FAt++];
      switch (E) {
        case '"': Out += '"'; break;
        case '\\': Out += '\\'; break;
        case '/': Out += '/'; break;
        case 'b': Out += '\b'; break;
        case 'f': Out += '\f'; break;
        case 'n': Out += '\n'; break;
        case 'r': Out += '\r'; break;
        case 't': Out += '\t'; break;
        case 'u': {
          unsigned Code = Hex4();
          if (Code >= 0xD800 && Code < 0xDC00) {
            if (!Word("\\u")) Fail("a lone high surrogate");
            const unsigned Low = Hex4();
            if (Low < 0xDC00 || Low > 0xDFFF) Fail("a bad low surrogate");
            // Each half gives ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
          } else if (Code >= 0xDC00 && Code < 0xE000) {
            Fail("a lone low surrogate");
          }
          Utf8(Code, Out);
          break;
        }
        default: Fail("an unknown escape");
      }
    }
  }

  std::string_view FText;
  std::size_t FAt = 0;
};

}  // namespace

// A missing key throws instead of being added, as std::map's own operator[] would do. The
// reference points into this tree and is valid only as long as the tree is.
const TJson& TJson::operator[](const std::string& Key) const {
  if (Kind != TKind::Object) throw std::runtime_error("JSON: not an object, looking for '" + Key + "'");
  const auto Found = Object.find(Key);
  if (Found == Object.end()) throw std::runtime_error("JSON: no member '" + Key + "'");
  return Found->second;
}

TJson ParseJson(std::string_view Text) { return TReader(Text).Document(); }

// Every line must end in a line break, the last one too; an empty Text gives no values. Offsets in
// the errors of ParseJson count from the start of the line, not of Text.
std::vector<TJson> ParseJsonLines(std::string_view Text) {
  std::vector<TJson> Values;
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    if (End == std::string_view::npos) throw std::runtime_error("JSON lines: the last line has no line break");
    if (End == 0) throw std::runtime_error("JSON lines: an empty line");
    Values.push_back(ParseJson(Text.substr(0, End)));
    Text.remove_prefix(End + 1);
  }
  return Values;
}
