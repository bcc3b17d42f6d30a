// app/cli/Recording.cpp - writing and reading recordings.
#include "app/cli/Recording.h"

#include "app/cli/TextFormat.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

namespace {

// The most bytes a descriptor or a report may have: the kernel's limit for descriptors and for
// hidraw reports.
constexpr std::size_t MaxBytes = 4096;

// Written for every report a recorder takes: no formatting call per byte.
std::string ByteList(std::span<const uint8_t> Bytes) {
  std::string Text = std::to_string(Bytes.size());
  if (!Bytes.empty()) Text += " " + HexBytes(Bytes);
  return Text;
}

// The words of a line, at most Limit of them and one more: a longer line is wrong anyway, and a
// hostile one (a whole file on one line) must not make a list as long as itself.
std::vector<std::string_view> Fields(std::string_view Text, std::size_t Limit = 8) {
  std::vector<std::string_view> Result;
  std::size_t At = 0;
  while (At < Text.size() && Result.size() <= Limit) {
    const std::size_t Start = Text.find_first_not_of(" \t", At);
    if (Start == std::string_view::npos) break;
    std::size_t End = Text.find_first_of(" \t", Start);
    if (End == std::string_view::npos) End = Text.size();
    Result.push_back(Text.substr(Start, End - Start));
    At = End;
  }
  return Result;
}

// A time, a length and the bytes.
constexpr std::size_t MaxByteFields = MaxBytes + 2;

// Text from the file in an error: in quotes, with control characters and bytes that are not UTF-8
// escaped so that they cannot steer the terminal.
std::string Quoted(std::string_view Text) { return "'" + TerminalText(Text) + "'"; }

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
    Error = "the length " + Quoted(Items[0]) + " is not a number from 1 to " + std::to_string(MaxBytes);
    return false;
  }
  if (Items.size() - 1 > MaxBytes) {
    Error = "the length is " + std::to_string(*Length) + " but more than " + std::to_string(MaxBytes) +
            " bytes follow";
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
      Error = Quoted(Item) + " is not a byte in two hex digits";
      return false;
    }
    Bytes.push_back(static_cast<uint8_t>(*Byte));
  }
  return true;
}

// "12.000250": whole seconds, a point and six digits of microseconds; at most MaxRecordedSeconds.
std::optional<uint64_t> ParseTime(std::string_view Text) {
  const std::size_t Point = Text.find('.');
  if (Point == std::string_view::npos || Text.size() - Point - 1 != 6) return std::nullopt;
  const std::optional<uint64_t> Seconds = Number<uint64_t>(Text.substr(0, Point), 10);
  const std::optional<uint64_t> Micro = Number<uint64_t>(Text.substr(Point + 1), 10);
  if (!Seconds || !Micro || *Seconds > MaxRecordedSeconds) return std::nullopt;
  const uint64_t Time = *Seconds * 1'000'000 + *Micro;
  if (Time > MaxRecordedSeconds * 1'000'000) return std::nullopt;
  return Time;
}

// More devices than any machine records at once; it bounds what a hostile file can make us hold.
constexpr std::size_t MaxDevices = 1024;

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
    if (FResult.Error.empty()) {
      CheckComplete();
      // A file that is no recording at all (only lines that are not records) says what it held.
      if (!FResult.Error.empty() && FSkipped > 0) FResult.Error += "; " + SkippedText();
    }
    if (FSkipped > 0) FResult.Notices[FSkippedNotice] = SkippedText();
    if (FResult.Error.empty())
      for (TDevice& Device : FDevices) FResult.Devices.push_back(std::move(Device.Recording));
    return std::move(FResult);
  }

private:
  struct TDevice {
    TRecording Recording;
    bool SeenName = false, SeenPhys = false, SeenInfo = false, SeenDescriptor = false;
  };

  void Fail(const std::string& What) { FResult.Error = "line " + std::to_string(FLineNumber) + ": " + What; }

  // The device the lines belong to: the last D: line's, or device 0 before any D: line.
  TDevice& Current() {
    if (!FCurrent) FCurrent = AddDevice(0);
    return FDevices[*FCurrent];
  }

  std::size_t AddDevice(int Number) {
    FDevices.emplace_back();
    FDevices.back().Recording.Number = Number;
    FIndexOf[Number] = FDevices.size() - 1;
    return FDevices.size() - 1;
  }

  void CheckComplete() {
    if (FDevices.empty()) return void(FResult.Error = "the recording has no I: line");
    for (const TDevice& Device : FDevices) {
      const std::string Whose =
          FSeenDeviceLine ? "device D: " + std::to_string(Device.Recording.Number) : std::string("the recording");
      if (!Device.SeenInfo) return void(FResult.Error = Whose + " has no I: line");
      if (!Device.SeenDescriptor) return void(FResult.Error = Whose + " has no R: line");
    }
  }

  // Recorders of this format write lines of their own among the records (prompts to the person
  // recording, notes): such a line is skipped, as their own replay skips it, and counted for the
  // notice. A record reads with or without the space after its colon ("D:0"), and so does one set
  // in by blanks; what is a record is read strictly.
  void ParseLine(std::string_view Line) {
    const std::size_t First = Line.find_first_not_of(" \t");
    if (First == std::string_view::npos || Line[First] == '#') return;
    Line.remove_prefix(First);
    if (!IsRecordLine(Line)) return Skip(Line);
    std::string_view Value = Line.substr(2);
    if (Value.starts_with(' ')) Value.remove_prefix(1);
    switch (Line[0]) {
      case 'N':
        return Once(&TDevice::SeenName,
                    "N:", [&](TDevice& D) { D.Recording.Name = UnescapeTerminalText(Value); });
      case 'P':
        return Once(&TDevice::SeenPhys,
                    "P:", [&](TDevice& D) { D.Recording.Phys = UnescapeTerminalText(Value); });
      case 'I': return Once(&TDevice::SeenInfo, "I:", [&](TDevice& D) { ParseInfo(D, Value); });
      case 'R': return Once(&TDevice::SeenDescriptor, "R:", [&](TDevice& D) { ParseDescriptor(D, Value); });
      case 'E': return ParseReport(Current(), Value);
      case 'D': return ParseDevice(Value);
      case 'B':
        return Notice('B', "B: lines are not replayed; ignored");
    }
  }

  void Skip(std::string_view Line) {
    if (FSkipped++ > 0) return;
    FFirstSkippedLine = FLineNumber;
    constexpr std::size_t Shown = 40;
    FFirstSkipped = Quoted(Line.substr(0, Shown));
    if (Line.size() > Shown) FFirstSkipped.insert(FFirstSkipped.size() - 1, "...");
    FSkippedNotice = FResult.Notices.size();
    FResult.Notices.emplace_back();  // written at the end, with the count
  }

  // "line 6: 'Please follow these 3 steps:' and 3 more lines are not records (...); skipped"
  std::string SkippedText() const {
    const std::string Where = "line " + std::to_string(FFirstSkippedLine) + ": " + FFirstSkipped;
    if (FSkipped == 1) return Where + " is not a record (N:, I:, P:, R:, E:, D:, B: or a # comment); skipped";
    const std::size_t More = FSkipped - 1;
    return Where + " and " + std::to_string(More) + (More == 1 ? " more line" : " more lines") +
           " are not records (N:, I:, P:, R:, E:, D:, B: or # comments); skipped";
  }

  // One notice for each kind of line, with the first line of that kind.
  void Notice(char Kind, const std::string& What) {
    if (FNoticed.find(Kind) != std::string::npos) return;
    FNoticed += Kind;
    FResult.Notices.push_back("line " + std::to_string(FLineNumber) + ": " + What);
  }

  template <class F>
  void Once(bool TDevice::*Seen, const char* Record, F Parse) {
    TDevice& Device = Current();
    if (Device.*Seen) return Fail(std::string("a second ") + Record + " line" + ForDevice(Device));
    if (!Device.Recording.Reports.empty()) return Fail(std::string(Record) + " comes after the reports" + ForDevice(Device));
    Device.*Seen = true;
    Parse(Device);
  }

  // " for device D: 1" in a recording of several devices.
  std::string ForDevice(const TDevice& Device) const {
    return FSeenDeviceLine ? " for device D: " + std::to_string(Device.Recording.Number) : std::string();
  }

  void ParseDevice(std::string_view Value) {
    const std::vector<std::string_view> Items = Fields(Value);
    const std::optional<int> Id = Items.size() == 1 ? Number<int>(Items[0], 10) : std::nullopt;
    if (!Id || *Id < 0) return Fail("D: needs the device's number (0, 1, ...)");
    FSeenDeviceLine = true;
    if (const auto Known = FIndexOf.find(*Id); Known != FIndexOf.end()) return void(FCurrent = Known->second);
    if (FDevices.size() == MaxDevices)
      return Fail("D: more than " + std::to_string(MaxDevices) + " devices in one recording");
    FCurrent = AddDevice(*Id);
  }

  void ParseInfo(TDevice& Device, std::string_view Value) {
    const std::vector<std::string_view> Items = Fields(Value);
    if (Items.size() != 3) return Fail("I: needs bus, vendor and product in hex");
    uint16_t* Targets[] = {&Device.Recording.Bus, &Device.Recording.VendorID, &Device.Recording.ProductID};
    for (std::size_t I = 0; I < 3; ++I) {
      const std::optional<unsigned> Id = Items[I].size() <= 4 ? Number<unsigned>(Items[I], 16) : std::nullopt;
      if (!Id) return Fail(Quoted(Items[I]) + " is not a hex number of at most four digits");
      *Targets[I] = static_cast<uint16_t>(*Id);
    }
  }

  void ParseDescriptor(TDevice& Device, std::string_view Value) {
    const std::vector<std::string_view> Items = Fields(Value, MaxByteFields);
    std::string Error;
    if (!ParseBytes(Items, Device.Recording.Descriptor, Error)) Fail("R: " + Error);
  }

  void ParseReport(TDevice& Device, std::string_view Value) {
    if (!Device.SeenInfo || !Device.SeenDescriptor)
      return Fail("E: comes before the I: and R: lines" + ForDevice(Device));
    const std::vector<std::string_view> Items = Fields(Value, MaxByteFields);
    if (Items.empty()) return Fail("E: needs a time, a length and the bytes");
    const std::optional<uint64_t> Time = ParseTime(Items[0]);
    if (!Time)
      return Fail("E: " + Quoted(Items[0]) + " is not a time in seconds.microseconds of at most " +
                  std::to_string(MaxRecordedSeconds) + " seconds");
    std::vector<TRecordedReport>& Reports = Device.Recording.Reports;
    const uint64_t Last = Reports.empty() ? 0 : Reports.back().Microseconds;
    if (*Time < Last)
      return Fail("E: the time " + TerminalText(Items[0]) + " is before the report above" + ForDevice(Device));
    TRecordedReport Report;
    Report.Microseconds = *Time;
    std::string Error;
    if (!ParseBytes(std::span(Items).subspan(1), Report.Bytes, Error)) return Fail("E: " + Error);
    Reports.push_back(std::move(Report));
  }

  TParsedRecording FResult;
  std::vector<TDevice> FDevices;
  std::map<int, std::size_t> FIndexOf;  // a D: number's place in FDevices
  std::optional<std::size_t> FCurrent;
  bool FSeenDeviceLine = false;
  std::string FNoticed;  // the kinds of line a notice was given for
  std::size_t FLineNumber = 0;
  // The lines that are not records: how many, the first one quoted, and the place of their notice.
  std::size_t FSkipped = 0;
  std::size_t FFirstSkippedLine = 0;
  std::string FFirstSkipped;
  std::size_t FSkippedNotice = 0;
};

}  // namespace

bool IsRecordLine(std::string_view Line) {
  return Line.size() >= 2 && Line[1] == ':' &&
         std::string_view("NIPREDB").find(Line[0]) != std::string_view::npos;
}

std::string RecordingHeaderText(const TRecording& Recording, std::string_view Comment) {
  char Info[32];
  std::snprintf(Info, sizeof Info, "%x %04x %04x", Recording.Bus, Recording.VendorID, Recording.ProductID);
  std::string Text;
  // A device's strings may hold anything: escaped, a line break cannot end the record and a control
  // byte cannot drive the terminal of someone who looks at the file; the reader undoes the escapes.
  if (!Comment.empty()) Text += "# " + TerminalText(Comment, TTerminalStyle::LogLine) + "\n";
  Text += "N: " + TerminalText(Recording.Name) + "\n";
  Text += "I: " + std::string(Info) + "\n";
  Text += "P: " + TerminalText(Recording.Phys) + "\n";
  Text += "R: " + ByteList(Recording.Descriptor) + "\n";
  return Text;
}

std::string RecordedReportText(const TRecordedReport& Report) {
  std::string Text;
  AppendRecordedReport(Text, Report.Microseconds, Report.Bytes);
  return Text;
}

void AppendRecordedReport(std::string& Text, uint64_t Microseconds, std::span<const uint8_t> Bytes) {
  Text += "E: ";
  AppendSeconds(Text, Microseconds);
  char Length[24] = {' '};
  Text.append(Length, std::to_chars(Length + 1, Length + sizeof Length, Bytes.size()).ptr);
  if (!Bytes.empty()) {
    Text += ' ';
    AppendHexBytes(Text, Bytes);
  }
  Text += '\n';
}

std::string RecordingText(const TRecording& Recording, std::string_view Comment) {
  std::string Text = RecordingHeaderText(Recording, Comment);
  for (const TRecordedReport& Report : Recording.Reports) Text += RecordedReportText(Report);
  return Text;
}

TParsedRecording ParseRecording(std::string_view Text) { return TRecordingParser().Run(Text); }
