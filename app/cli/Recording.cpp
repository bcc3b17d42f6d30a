// app/cli/Recording.cpp - writing and reading recordings.
#include "app/cli/Recording.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace {

// The most bytes a descriptor or a report may have: the kernel's limit for descriptors and for
// hidraw reports.
constexpr std::size_t MaxBytes = 4096;

std::string HexByte(uint8_t Byte) {
  char Text[4];
  std::snprintf(Text, sizeof Text, "%02x", Byte);
  return Text;
}

std::string ByteList(std::span<const uint8_t> Bytes) {
  std::string Text = std::to_string(Bytes.size());
  for (const uint8_t Byte : Bytes) Text += " " + HexByte(Byte);
  return Text;
}

std::vector<std::string_view> Fields(std::string_view Text) {
  std::vector<std::string_view> Result;
  std::size_t At = 0;
  while (At < Text.size()) {
    const std::size_t Start = Text.find_first_not_of(" \t", At);
    if (Start == std::string_view::npos) break;
    std::size_t End = Text.find_first_of(" \t", Start);
    if (End == std::string_view::npos) End = Text.size();
    Result.push_back(Text.substr(Start, End - Start));
    At = End;
  }
  return Result;
}

template <class T>
std::optional<T> Number(std::string_view Text, int Base) {
  T Value{};
  if (Text.empty()) return std::nullopt;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return Value;
}

// A length and exactly that many hex bytes; Error says what is wrong.
bool ParseBytes(std::span<const std::string_view> Items, std::vector<uint8_t>& Bytes, std::string& Error) {
  if (Items.empty()) {
    Error = "the length is missing";
    return false;
  }
  const std::optional<std::size_t> Length = Number<std::size_t>(Items[0], 10);
  if (!Length || *Length == 0 || *Length > MaxBytes) {
    Error = "the length '" + std::string(Items[0]) + "' is not a number from 1 to " + std::to_string(MaxBytes);
    return false;
  }
  if (Items.size() - 1 != *Length) {
    Error = "the length is " + std::to_string(*Length) + " but " + std::to_string(Items.size() - 1) +
            " bytes follow";
    return false;
  }
  for (const std::string_view Item : Items.subspan(1)) {
    const std::optional<unsigned> Byte = Item.size() == 2 ? Number<unsigned>(Item, 16) : std::nullopt;
    if (!Byte) {
      Error = "'" + std::string(Item) + "' is not a byte in two hex digits";
      return false;
    }
    Bytes.push_back(static_cast<uint8_t>(*Byte));
  }
  return true;
}

// "12.000250": whole seconds, a point and six digits of microseconds.
std::optional<uint64_t> ParseTime(std::string_view Text) {
  const std::size_t Point = Text.find('.');
  if (Point == std::string_view::npos || Text.size() - Point - 1 != 6) return std::nullopt;
  const std::optional<uint64_t> Seconds = Number<uint64_t>(Text.substr(0, Point), 10);
  const std::optional<uint64_t> Micro = Number<uint64_t>(Text.substr(Point + 1), 10);
  if (!Seconds || !Micro || *Seconds > 1'000'000'000'000) return std::nullopt;
  return *Seconds * 1'000'000 + *Micro;
}

class TRecordingParser {
public:
  TParsedRecording Run(std::string_view Text) {
    std::size_t Start = 0;
    while (Start < Text.size() && FResult.Error.empty()) {
      std::size_t End = Text.find('\n', Start);
      if (End == std::string_view::npos) End = Text.size();
      std::string_view Line = Text.substr(Start, End - Start);
      if (Line.ends_with('\r')) Line.remove_suffix(1);
      ++FLineNumber;
      Start = End + 1;
      ParseLine(Line);
    }
    if (FResult.Error.empty() && !FSeenInfo) FResult.Error = "the recording has no I: line";
    if (FResult.Error.empty() && !FSeenDescriptor) FResult.Error = "the recording has no R: line";
    return std::move(FResult);
  }

private:
  void Fail(const std::string& What) { FResult.Error = "line " + std::to_string(FLineNumber) + ": " + What; }

  void ParseLine(std::string_view Line) {
    if (Line.find_first_not_of(" \t") == std::string_view::npos || Line.front() == '#') return;
    if (Line.size() < 2 || Line[1] != ':' || (Line.size() > 2 && Line[2] != ' ')) {
      Fail("'" + std::string(Line.substr(0, 20)) + "' is not a record (N:, I:, P:, R:, E: or a # comment)");
      return;
    }
    const std::string_view Value = Line.size() > 3 ? Line.substr(3) : std::string_view();
    switch (Line[0]) {
      case 'N': return Once(FSeenName, "N:", [&] { FResult.Recording.Name = std::string(Value); });
      case 'P': return Once(FSeenPhys, "P:", [&] { FResult.Recording.Phys = std::string(Value); });
      case 'I': return Once(FSeenInfo, "I:", [&] { ParseInfo(Value); });
      case 'R': return Once(FSeenDescriptor, "R:", [&] { ParseDescriptor(Value); });
      case 'E': return ParseReport(Value);
      default: Fail("'" + std::string(Line.substr(0, 2)) + "' is not a record (N:, I:, P:, R:, E: or a # comment)");
    }
  }

  template <class F>
  void Once(bool& Seen, const char* Record, F Parse) {
    if (Seen) return Fail(std::string("a second ") + Record + " line");
    if (!FResult.Recording.Reports.empty()) return Fail(std::string(Record) + " comes after the reports");
    Seen = true;
    Parse();
  }

  void ParseInfo(std::string_view Value) {
    const std::vector<std::string_view> Items = Fields(Value);
    if (Items.size() != 3) return Fail("I: needs bus, vendor and product in hex");
    uint16_t* Targets[] = {&FResult.Recording.Bus, &FResult.Recording.VendorID, &FResult.Recording.ProductID};
    for (std::size_t I = 0; I < 3; ++I) {
      const std::optional<unsigned> Id = Items[I].size() <= 4 ? Number<unsigned>(Items[I], 16) : std::nullopt;
      if (!Id) return Fail("'" + std::string(Items[I]) + "' is not a hex number of at most four digits");
      *Targets[I] = static_cast<uint16_t>(*Id);
    }
  }

  void ParseDescriptor(std::string_view Value) {
    const std::vector<std::string_view> Items = Fields(Value);
    std::string Error;
    if (!ParseBytes(Items, FResult.Recording.Descriptor, Error)) Fail("R: " + Error);
  }

  void ParseReport(std::string_view Value) {
    if (!FSeenInfo || !FSeenDescriptor) return Fail("E: comes before the I: and R: lines");
    const std::vector<std::string_view> Items = Fields(Value);
    if (Items.empty()) return Fail("E: needs a time, a length and the bytes");
    const std::optional<uint64_t> Time = ParseTime(Items[0]);
    if (!Time) return Fail("E: '" + std::string(Items[0]) + "' is not a time in seconds.microseconds");
    const uint64_t Last = FResult.Recording.Reports.empty() ? 0 : FResult.Recording.Reports.back().Microseconds;
    if (*Time < Last) return Fail("E: the time " + std::string(Items[0]) + " is before the report above");
    TRecordedReport Report;
    Report.Microseconds = *Time;
    std::string Error;
    if (!ParseBytes(std::span(Items).subspan(1), Report.Bytes, Error)) return Fail("E: " + Error);
    FResult.Recording.Reports.push_back(std::move(Report));
  }

  TParsedRecording FResult;
  std::size_t FLineNumber = 0;
  bool FSeenName = false, FSeenPhys = false, FSeenInfo = false, FSeenDescriptor = false;
};

// A name or path as one line of the file: a line break in a device's string would end the record.
std::string OneLine(std::string_view Text) {
  std::string Line(Text);
  for (char& C : Line)
    if (C == '\n' || C == '\r') C = ' ';
  return Line;
}

}  // namespace

std::string RecordingHeaderText(const TRecording& Recording, std::string_view Comment) {
  char Info[32];
  std::snprintf(Info, sizeof Info, "%x %04x %04x", Recording.Bus, Recording.VendorID, Recording.ProductID);
  std::string Text;
  if (!Comment.empty()) Text += "# " + OneLine(Comment) + "\n";
  Text += "N: " + OneLine(Recording.Name) + "\n";
  Text += "I: " + std::string(Info) + "\n";
  Text += "P: " + OneLine(Recording.Phys) + "\n";
  Text += "R: " + ByteList(Recording.Descriptor) + "\n";
  return Text;
}

std::string RecordedReportText(const TRecordedReport& Report) {
  char Time[48];
  std::snprintf(Time, sizeof Time, "%llu.%06llu", static_cast<unsigned long long>(Report.Microseconds / 1'000'000),
                static_cast<unsigned long long>(Report.Microseconds % 1'000'000));
  return "E: " + std::string(Time) + " " + ByteList(Report.Bytes) + "\n";
}

std::string RecordingText(const TRecording& Recording, std::string_view Comment) {
  std::string Text = RecordingHeaderText(Recording, Comment);
  for (const TRecordedReport& Report : Recording.Reports) Text += RecordedReportText(Report);
  return Text;
}

TParsedRecording ParseRecording(std::string_view Text) { return TRecordingParser().Run(Text); }
