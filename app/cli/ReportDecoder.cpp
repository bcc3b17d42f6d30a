// app/cli/ReportDecoder.cpp - decoding reports through the device's HidP operations.
#include "app/cli/ReportDecoder.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/cli/HidUnits.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UsbIds.h"

namespace {

// A HidP status in words, with its name: "no usable logical or physical range
// (HIDP_STATUS_BAD_LOG_PHY_VALUES)".
std::string Status(NTSTATUS Code) {
  struct TKnown {
    NTSTATUS Code;
    const char* Meaning;
    const char* Name;
  };
  static constexpr TKnown Known[] = {
      {HIDP_STATUS_NULL, "the device is not open for the parser services", "HIDP_STATUS_NULL"},
      {HIDP_STATUS_INVALID_PREPARSED_DATA, "the preparsed data is not valid", "HIDP_STATUS_INVALID_PREPARSED_DATA"},
      {HIDP_STATUS_INVALID_REPORT_TYPE, "not a report type", "HIDP_STATUS_INVALID_REPORT_TYPE"},
      {HIDP_STATUS_INVALID_REPORT_LENGTH, "the report's length is not the device's", "HIDP_STATUS_INVALID_REPORT_LENGTH"},
      {HIDP_STATUS_USAGE_NOT_FOUND, "the usage is not in this report", "HIDP_STATUS_USAGE_NOT_FOUND"},
      {HIDP_STATUS_VALUE_OUT_OF_RANGE, "the value is outside the logical range", "HIDP_STATUS_VALUE_OUT_OF_RANGE"},
      {HIDP_STATUS_BAD_LOG_PHY_VALUES, "no usable logical or physical range", "HIDP_STATUS_BAD_LOG_PHY_VALUES"},
      {HIDP_STATUS_BUFFER_TOO_SMALL, "the buffer is too small", "HIDP_STATUS_BUFFER_TOO_SMALL"},
      {HIDP_STATUS_INTERNAL_ERROR, "the parser failed", "HIDP_STATUS_INTERNAL_ERROR"},
      {HIDP_STATUS_I8042_TRANS_UNKNOWN, "no scan-code translation", "HIDP_STATUS_I8042_TRANS_UNKNOWN"},
      {HIDP_STATUS_INCOMPATIBLE_REPORT_ID, "the usage belongs to another report ID", "HIDP_STATUS_INCOMPATIBLE_REPORT_ID"},
      {HIDP_STATUS_NOT_VALUE_ARRAY, "not a value array", "HIDP_STATUS_NOT_VALUE_ARRAY"},
      {HIDP_STATUS_IS_VALUE_ARRAY, "a value array", "HIDP_STATUS_IS_VALUE_ARRAY"},
      {HIDP_STATUS_DATA_INDEX_NOT_FOUND, "no such data index", "HIDP_STATUS_DATA_INDEX_NOT_FOUND"},
      {HIDP_STATUS_DATA_INDEX_OUT_OF_RANGE, "the data index is out of range", "HIDP_STATUS_DATA_INDEX_OUT_OF_RANGE"},
      {HIDP_STATUS_BUTTON_NOT_PRESSED, "the button is not pressed", "HIDP_STATUS_BUTTON_NOT_PRESSED"},
      {HIDP_STATUS_REPORT_DOES_NOT_EXIST, "no such report", "HIDP_STATUS_REPORT_DOES_NOT_EXIST"},
      {HIDP_STATUS_NOT_IMPLEMENTED, "not implemented", "HIDP_STATUS_NOT_IMPLEMENTED"},
  };
  // A code missing from the table is still reported, as its eight hex digits.
  for (const TKnown& Entry : Known)
    if (Entry.Code == Code) return std::string(Entry.Meaning) + " (" + Entry.Name + ")";
  char Text[32];
  std::snprintf(Text, sizeof Text, "status 0x%08X", static_cast<unsigned>(Code));
  return Text;
}

// Names from the USB ID database, which is a file: made safe for the terminal.
std::string PageName(USAGE Page) { return TerminalText(UsagePageText(Page)); }
std::string UsageName(USAGE Page, USAGE Usage) { return TerminalText(UsageText(Page, Usage)); }

// For a range this is the index of its first usage; Decode adds each usage's distance from
// UsageMin to it.
USHORT DataIndex(const HIDP_BUTTON_CAPS& Caps) { return Caps.IsRange ? Caps.Range.DataIndexMin : Caps.NotRange.DataIndex; }
USHORT DataIndex(const HIDP_VALUE_CAPS& Caps) { return Caps.IsRange ? Caps.Range.DataIndexMin : Caps.NotRange.DataIndex; }

// One decoded line with where its field sits: its link collection and data index.
struct TDecodedLine {
  USHORT Collection;
  // Wider than the USHORT of the caps, so that a range's start plus a usage's distance cannot wrap
  // and sort too early.
  uint32_t DataIndex;
  std::string Text;
};

// The lines grouped by link collection, the groups and the lines within each in descriptor order
// (data indices follow the descriptor), so a touch report reads finger by finger.
std::vector<std::string> InCollectionOrder(std::vector<TDecodedLine> Lines) {
  // The smallest data index in each collection ranks its whole group. With lines at indices 4 and
  // 0 in collection 1 and at 2 in collection 2, the order is 0, 4, 2: collection 1 leads and stays
  // together.
  std::map<USHORT, uint32_t> FirstIndex;
  for (const TDecodedLine& Line : Lines) {
    auto [At, Added] = FirstIndex.emplace(Line.Collection, Line.DataIndex);
    if (!Added) At->second = std::min(At->second, Line.DataIndex);
  }
  std::stable_sort(Lines.begin(), Lines.end(), [&](const TDecodedLine& A, const TDecodedLine& B) {
    const uint32_t GroupA = FirstIndex[A.Collection], GroupB = FirstIndex[B.Collection];
    if (GroupA != GroupB) return GroupA < GroupB;
    // Two collections that start at the same index are told apart by number, or their lines could
    // interleave.
    if (A.Collection != B.Collection) return A.Collection < B.Collection;
    return A.DataIndex < B.DataIndex;
  });
  std::vector<std::string> Texts;
  for (TDecodedLine& Line : Lines) Texts.push_back(std::move(Line.Text));
  return Texts;
}

// Reads the low BitSize bits as two's complement: for 8 bits, 0xFF has the sign bit 0x80 set and
// becomes 255 - 256 = -1, while 0x7F stays 127.
int64_t SignExtended(ULONG Raw, uint16_t BitSize) {
  // These sizes would make the shifts below run out of range, so the raw value is taken as a full
  // 32-bit signed number.
  if (BitSize == 0 || BitSize >= 32) return static_cast<int32_t>(Raw);
  const uint32_t SignBit = 1u << (BitSize - 1);
  const uint32_t Masked = Raw & ((SignBit << 1) - 1);
  return (Masked & SignBit) ? static_cast<int64_t>(Masked) - (int64_t{SignBit} << 1) : Masked;
}

// Where caps are listed by report type: HidP_Input 0, HidP_Output 1, HidP_Feature 2.
std::size_t Slot(HIDP_REPORT_TYPE Type) { return static_cast<std::size_t>(Type); }

}  // namespace

// The caps are read once here and serve every Decode. The device is held by reference, so it has
// to outlive the decoder.
TReportDecoder::TReportDecoder(THidDevice& Device, HIDP_REPORT_TYPE Type)
    : FDevice(Device), FType(Type), FCaps(ReadDeviceCaps(Device)) {
  // Listed in the order of Slot's indices: input, output, feature.
  const uint16_t Lengths[] = {FCaps.Caps.InputReportByteLength, FCaps.Caps.OutputReportByteLength,
                              FCaps.Caps.FeatureReportByteLength};
  FLength = Lengths[Slot(Type)];
}

std::vector<std::string> TReportDecoder::Decode(std::span<const uint8_t> Report) {
  std::vector<TDecodedLine> Lines;
  // A length of 0 means the device has no report of this type; going on would read Whole[0] from
  // an empty vector.
  if (FLength == 0 || Report.empty()) return {};
  // The parser services refuse a report whose length is not the device's, so a copy of exactly
  // FLength bytes is decoded: 3 bytes given for a length of 8 get five zeros. The caller's bytes
  // stay untouched.
  std::vector<uint8_t> Whole(Report.begin(), Report.begin() + std::min<std::size_t>(Report.size(), FLength));
  Whole.resize(FLength, 0);
  // Byte 0 is 0 on a device without report IDs, which matches the ReportID 0 of its caps.
  const uint8_t ReportID = Whole[0];
  // The device keeps the parameters between calls. Buttons, Value and ValueArray set the page,
  // collection and usage they need, but rely on the report type set here.
  FDevice.SetReportTypeParam(static_cast<ULONG>(FType));
  // HidP_GetUsages answers for a whole page in a link collection: one line for each, placed at the
  // first of its button caps.
  const auto& ButtonCaps = FCaps.Buttons[Slot(FType)];
  for (const HIDP_BUTTON_CAPS& Button : ButtonCaps) {
    if (Button.ReportID != ReportID) continue;
    const auto SameLine = [&](const HIDP_BUTTON_CAPS& Other) {
      return Other.ReportID == ReportID && Other.UsagePage == Button.UsagePage && Other.LinkCollection == Button.LinkCollection;
    };
    // Compares addresses: only the first of the caps that share a line produces it, the others are
    // skipped. Button has to stay a reference into ButtonCaps, as a copy's address would never
    // match.
    if (&*std::find_if(ButtonCaps.begin(), ButtonCaps.end(), SameLine) != &Button) continue;
    // The line sorts by the lowest index among all the caps it covers, which need not be that of
    // the first one listed.
    uint32_t First = DataIndex(Button);
    for (const HIDP_BUTTON_CAPS& Other : ButtonCaps)
      if (SameLine(Other)) First = std::min<uint32_t>(First, DataIndex(Other));
    Lines.push_back({Button.LinkCollection, First, Buttons(Button, Whole)});
  }
  for (const HIDP_VALUE_CAPS& Value : FCaps.Values[Slot(FType)]) {
    if (Value.ReportID != ReportID) continue;
    // One usage with several fields is a value array, read as a block on a single line instead of
    // usage by usage.
    if (!Value.IsRange && Value.ReportCount > 1) {
      Lines.push_back({Value.LinkCollection, DataIndex(Value), ValueArray(Value, Whole)});
      continue;
    }
    const USAGE First = Value.IsRange ? Value.Range.UsageMin : Value.NotRange.Usage;
    const USAGE Last = Value.IsRange ? Value.Range.UsageMax : Value.NotRange.Usage;
    // The counter is wider than USAGE, since a range ending at 0xFFFF would otherwise wrap to 0
    // and never end. Usages 0x30 to 0x32 with a first data index of 5 give three lines at 5, 6 and
    // 7.
    for (uint32_t Usage = First; Usage <= Last; ++Usage)
      Lines.push_back({Value.LinkCollection, DataIndex(Value) + (Usage - First),
                       this->Value(Value, static_cast<USAGE>(Usage), Whole)});
  }
  return InCollectionOrder(std::move(Lines));
}

std::string TReportDecoder::Buttons(const HIDP_BUTTON_CAPS& Button, std::span<uint8_t> Report) {
  FDevice.SetUsagePageParam(Button.UsagePage);
  FDevice.SetLinkCollectionParam(Button.LinkCollection);
  // At least one entry, so that GetUsages has a real buffer even when the reported maximum is 0.
  ULONG Count = std::max<ULONG>(FDevice.MaxUsageListLength(), 1);
  std::vector<USAGE> Usages(Count);
  NTSTATUS Result = FDevice.GetUsages(Usages.data(), Count, Report);
  // Count goes in as the room in the list and comes back as the number of usages, or as the room
  // needed when the list was too small; hence one retry at that size.
  if (Result == HIDP_STATUS_BUFFER_TOO_SMALL) {
    Usages.resize(Count);
    Result = FDevice.GetUsages(Usages.data(), Count, Report);
  }
  std::string Text = PageName(Button.UsagePage) + ": ";
  if (Result != HIDP_STATUS_SUCCESS) return Text + "(not decoded: " + Status(Result) + ")";
  if (Count == 0) return Text + "none on";
  Usages.resize(Count);
  for (ULONG I = 0; I < Count; ++I) Text += (I ? ", " : "") + UsageName(Button.UsagePage, Usages[I]);
  return Text;
}

std::string TReportDecoder::Value(const HIDP_VALUE_CAPS& Value, USAGE Usage, std::span<uint8_t> Report) {
  FDevice.SetUsagePageParam(Value.UsagePage);
  FDevice.SetLinkCollectionParam(Value.LinkCollection);
  FDevice.SetUsageParam(Usage);
  std::string Text = PageName(Value.UsagePage) + ": " + UsageName(Value.UsagePage, Usage) + " = ";
  ULONG Raw = 0;
  const NTSTATUS Result = FDevice.GetUsageValue(Raw, Report);
  if (Result != HIDP_STATUS_SUCCESS) return Text + "(not decoded: " + Status(Result) + ")";
  // The services return the field's bits without extending the sign. With a LogicalMin of -127 and
  // 8 bits, raw 0xFB is shown as -5; with a LogicalMin of 0 it stays 251.
  const int64_t Logical = Value.LogicalMin < 0 ? SignExtended(Raw, Value.BitSize) : static_cast<int64_t>(Raw);
  Text += std::to_string(Logical) + " (logical " + std::to_string(Value.LogicalMin) + ".." + std::to_string(Value.LogicalMax) + ")";
  // A field with a null state reports "no value" by leaving its logical range: 8 in a range of
  // 0..7 is null. It returns before scaling, which has no physical value for it.
  if (Value.HasNull && (Logical < Value.LogicalMin || Logical > Value.LogicalMax)) return Text + ", null";
  // Both limits at 0 mean that the descriptor gives no physical range.
  if (Value.PhysicalMin == 0 && Value.PhysicalMax == 0) return Text;
  LONG Scaled = 0;
  const NTSTATUS ScaledResult = FDevice.GetScaledUsageValue(Scaled, Report);
  // The logical value is already in the text and is kept when only the scaling fails.
  if (ScaledResult != HIDP_STATUS_SUCCESS) return Text + ", physical: " + Status(ScaledResult);
  Text += ", physical " + std::to_string(Scaled);
  if (Value.Units != 0) {
    // The exponent is printed beside the scaled number, not applied to it: 12 with exponent -2
    // reads "12 x10^-2".
    const int32_t Exponent = UnitExponent(static_cast<int32_t>(Value.UnitsExp));
    Text += (Exponent ? " x10^" + std::to_string(Exponent) : std::string()) + " " + UnitText(Value.Units);
  }
  return Text + " (" + std::to_string(Value.PhysicalMin) + ".." + std::to_string(Value.PhysicalMax) + ")";
}

std::string TReportDecoder::ValueArray(const HIDP_VALUE_CAPS& Value, std::span<uint8_t> Report) {
  FDevice.SetUsagePageParam(Value.UsagePage);
  FDevice.SetLinkCollectionParam(Value.LinkCollection);
  FDevice.SetUsageParam(Value.NotRange.Usage);
  std::string Text = PageName(Value.UsagePage) + ": " + UsageName(Value.UsagePage, Value.NotRange.Usage) + " = ";
  // The fields are packed without gaps, so the total bits are rounded up to whole bytes: 3 fields
  // of 12 bits make 36 bits, 5 bytes.
  std::vector<uint8_t> Bytes((static_cast<std::size_t>(Value.BitSize) * Value.ReportCount + 7) / 8);
  const NTSTATUS Result = FDevice.GetUsageValueArray(reinterpret_cast<PCHAR>(Bytes.data()),
                                                     static_cast<USHORT>(Bytes.size()), Report);
  if (Result != HIDP_STATUS_SUCCESS) return Text + "(not decoded: " + Status(Result) + ")";
  Text += std::to_string(Value.ReportCount) + " x " + std::to_string(Value.BitSize) + " bits: " + HexBytes(Bytes);
  // Only with 8-bit fields does each byte hold one element, so only these can also read as
  // characters.
  if (Value.BitSize == 8) Text += "  \"" + PrintableText(Bytes) + "\"";
  return Text;
}
