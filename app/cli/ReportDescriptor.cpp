// app/cli/ReportDescriptor.cpp - decoding report descriptor items.
#include "app/cli/ReportDescriptor.h"

#include <cstdio>

#include "app/cli/HidUnits.h"
#include "app/cli/UsbIds.h"

namespace {

// The numbers are those of bits 2-3 in an item's prefix, and they index TypeNames in ItemText. All
// four are named, so the cast from two bits always gives a listed type.
enum TItemType : uint8_t { MainItem = 0, GlobalItem = 1, LocalItem = 2, ReservedItem = 3 };

// The global items the decoder follows: they are pushed and popped together.
struct TGlobalState {
  uint16_t UsagePage = 0;
  uint32_t ReportId = 0;  // 0: none declared
};

// Item data is little-endian: 34 12 gives 0x1234, and no data gives 0. Data may hold at most four
// bytes, or the shift would exceed the 32 bits of the value.
uint32_t Unsigned(std::span<const uint8_t> Data) {
  uint32_t Value = 0;
  for (std::size_t I = 0; I < Data.size(); ++I) Value |= uint32_t{Data[I]} << (8 * I);
  return Value;
}

// The sign comes from the item's own size: FF is -1, but FF 00 is 255. An item without data counts
// as 0.
int32_t Signed(std::span<const uint8_t> Data) {
  const uint32_t Value = Unsigned(Data);
  switch (Data.size()) {
    case 1: return static_cast<int8_t>(Value);
    case 2: return static_cast<int16_t>(Value);
    case 4: return static_cast<int32_t>(Value);
    default: return 0;
  }
}

// Digits is a minimum, filled with zeros: 5 with two digits gives "0x05", and larger values take
// more.
std::string Hex(uint32_t Value, int Digits) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%0*x", Digits, Value);
  return Text;
}

// An offset as the printed lines show it, with 0x in front.
std::string OffsetText(std::size_t Offset) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "0x%04zx", Offset);
  return Text;
}

// Input, Output and Feature: the bits of the main item's data (section 6.2.2.5). Bits 0-2 always
// show; the others only when set, as their clear state is the usual one.
std::string MainFlags(uint8_t Tag, uint32_t Flags) {
  // A value of 0x02 reads "Data, Variable, Absolute". Tag is needed for bit 7 alone, which means
  // Volatile for Output and Feature but is not defined for Input (tag 0x8).
  std::string Text = Flags & 0x01 ? "Constant" : "Data";
  Text += Flags & 0x02 ? ", Variable" : ", Array";
  Text += Flags & 0x04 ? ", Relative" : ", Absolute";
  if (Flags & 0x08) Text += ", Wrap";
  if (Flags & 0x10) Text += ", Non Linear";
  if (Flags & 0x20) Text += ", No Preferred State";
  if (Flags & 0x40) Text += ", Null State";
  if ((Flags & 0x80) && Tag != 0x8) Text += ", Volatile";
  if (Flags & 0x100) Text += ", Buffered Bytes";
  return Text;
}

std::string CollectionKind(uint32_t Kind) {
  static const char* const Kinds[] = {"Physical", "Application", "Logical", "Report",
                                      "Named Array", "Usage Switch", "Usage Modifier"};
  // The names cover 0 to 6 and the vendor range is 0x80 to 0xFF; what lies between or above is
  // reserved, so 0x07 reads "Reserved 0x07".
  if (Kind < std::size(Kinds)) return Kinds[Kind];
  if (Kind >= 0x80 && Kind <= 0xFF) return "Vendor-defined " + Hex(Kind, 2);
  return "Reserved " + Hex(Kind, 2);
}

// A usage item: with four data bytes it carries its own page in the high half.
std::string UsageItemText(std::span<const uint8_t> Data, const TGlobalState& Global) {
  // Four bytes with the value 0x00090001 name usage 1 of page 9, whatever page is set. Shorter
  // items take the page in force when they are read.
  const uint32_t Value = Unsigned(Data);
  if (Data.size() == 4) {
    const auto Page = static_cast<uint16_t>(Value >> 16);
    return UsagePageText(Page) + ": " + UsageText(Page, static_cast<uint16_t>(Value));
  }
  return UsageText(Global.UsagePage, static_cast<uint16_t>(Value));
}

// Besides giving the text, this updates Global, Stack and UsesReportIds, so it has to run exactly
// once for each short item, in descriptor order. Tags it does not know leave the switch and get
// the "Unknown" text at the end.
std::string ItemText(TItemType Type, uint8_t Tag, std::span<const uint8_t> Data, TGlobalState& Global,
                     std::vector<TGlobalState>& Stack, bool& UsesReportIds) {
  const uint32_t Value = Unsigned(Data);
  const std::string Number = std::to_string(Value);
  switch (Type) {
    case MainItem:
      switch (Tag) {
        case 0x8: return "Input (" + MainFlags(Tag, Value) + ")";
        case 0x9: return "Output (" + MainFlags(Tag, Value) + ")";
        case 0xB: return "Feature (" + MainFlags(Tag, Value) + ")";
        case 0xA: return "Collection (" + CollectionKind(Value) + ")";
        case 0xC: return "End Collection";
        default: break;
      }
      break;
    case GlobalItem:
      switch (Tag) {
        case 0x0:
          Global.UsagePage = static_cast<uint16_t>(Value);
          return "Usage Page (" + UsagePageText(Global.UsagePage) + ")";
        case 0x1: return "Logical Minimum (" + std::to_string(Signed(Data)) + ")";
        case 0x2: return "Logical Maximum (" + std::to_string(Signed(Data)) + ")";
        case 0x3: return "Physical Minimum (" + std::to_string(Signed(Data)) + ")";
        case 0x4: return "Physical Maximum (" + std::to_string(Signed(Data)) + ")";
        case 0x5: return "Unit Exponent (" + std::to_string(UnitExponent(Signed(Data))) + ")";
        case 0x6: return "Unit (" + UnitText(Value) + ")";
        case 0x7: return "Report Size (" + Number + ")";
        case 0x8:
          // Stays set for the whole descriptor, whereas a Pop can bring back an earlier ReportId.
          UsesReportIds = true;
          Global.ReportId = Value;
          return "Report ID (" + Number + ")";
        case 0x9: return "Report Count (" + Number + ")";
        case 0xA:
          Stack.push_back(Global);
          return "Push";
        case 0xB:
          // back() on an empty stack is undefined, so the state is left as it is; the caller has
          // already recorded the fault.
          if (Stack.empty()) return "Pop (nothing pushed)";
          Global = Stack.back();
          Stack.pop_back();
          return "Pop";
        default: break;
      }
      break;
    case LocalItem:
      switch (Tag) {
        case 0x0: return "Usage (" + UsageItemText(Data, Global) + ")";
        case 0x1: return "Usage Minimum (" + UsageItemText(Data, Global) + ")";
        case 0x2: return "Usage Maximum (" + UsageItemText(Data, Global) + ")";
        case 0x3: return "Designator Index (" + Number + ")";
        case 0x4: return "Designator Minimum (" + Number + ")";
        case 0x5: return "Designator Maximum (" + Number + ")";
        case 0x7: return "String Index (" + Number + ")";
        case 0x8: return "String Minimum (" + Number + ")";
        case 0x9: return "String Maximum (" + Number + ")";
        case 0xA: return Value == 1 ? "Delimiter (Open)" : Value == 0 ? "Delimiter (Close)" : "Delimiter (" + Number + ")";
        default: break;
      }
      break;
    case ReservedItem: break;
  }
  static const char* const TypeNames[] = {"main", "global", "local", "reserved"};
  return std::string("Unknown ") + TypeNames[Type] + " item, tag " + Hex(Tag, 1) + " (" + Number + ")";
}

}  // namespace

TDecodedDescriptor DecodeReportDescriptor(std::span<const uint8_t> Descriptor) {
  TDecodedDescriptor Result;
  TGlobalState Global;
  std::vector<TGlobalState> Stack;
  // Counts the open collections. It never drops below 0, which FormatDescriptorLine needs to turn
  // it into an indent.
  int Depth = 0;
  std::size_t Offset = 0;
  // The first fault is the one named; the items after a fault that does not stop the decoding still
  // show.
  const auto Fault = [&](const std::string& What) {
    if (Result.Error.empty()) Result.Error = What;
  };
  // Every pass either returns or moves Offset on by at least one byte, so the loop ends on
  // arbitrary data. Truncated items stop the decoding with the lines so far kept; the other faults
  // are only noted.
  while (Offset < Descriptor.size()) {
    const uint8_t Prefix = Descriptor[Offset];
    TDescriptorLine Line;
    Line.Offset = Offset;
    if (Prefix == 0xFE) {  // long item: size, tag, data
      // The first test makes sure that the three header bytes exist before the size byte is read
      // by the second. A size byte of 4 needs 7 bytes in all.
      if (Offset + 3 > Descriptor.size() || Offset + 3 + Descriptor[Offset + 1] > Descriptor.size()) {
        Fault("the long item at offset " + OffsetText(Offset) + " runs past the end");
        return Result;
      }
      const std::size_t Size = 3u + Descriptor[Offset + 1];
      Line.Bytes.assign(Descriptor.begin() + Offset, Descriptor.begin() + Offset + Size);
      Line.Depth = Depth;
      Line.Text = "Long item, tag " + Hex(Descriptor[Offset + 2], 2) + " (" +
                  std::to_string(Descriptor[Offset + 1]) + " data bytes)";
      Result.Lines.push_back(std::move(Line));
      Offset += Size;
      continue;
    }
    // The low two bits of the prefix are a size code, not a count: code 3 stands for four bytes.
    static constexpr std::size_t DataSizes[] = {0, 1, 2, 4};
    const std::size_t DataSize = DataSizes[Prefix & 0x03];
    if (Offset + 1 + DataSize > Descriptor.size()) {
      Fault("the item at offset " + OffsetText(Offset) + " needs " + std::to_string(DataSize) + " data bytes, " +
            std::to_string(Descriptor.size() - Offset - 1) + " are left");
      return Result;
    }
    // Prefix 0x26 splits into size code 2, type 1 (global) and tag 2, a Logical Maximum; with the
    // data FF 00 it reads 255.
    const auto Type = static_cast<TItemType>((Prefix >> 2) & 0x03);
    const auto Tag = static_cast<uint8_t>(Prefix >> 4);
    const std::span<const uint8_t> Data = Descriptor.subspan(Offset + 1, DataSize);
    Line.Bytes.assign(Descriptor.begin() + Offset, Descriptor.begin() + Offset + 1 + DataSize);
    const bool EndsCollection = Type == MainItem && Tag == 0xC;
    if (EndsCollection && Depth == 0) Fault("the End Collection at offset " + OffsetText(Offset) + " closes no collection");
    // Lowered before Line.Depth is taken, so that End Collection lines up with the Collection it
    // closes.
    if (EndsCollection && Depth > 0) --Depth;
    // Has to be checked before ItemText runs, which empties the stack when it carries out the last
    // valid Pop.
    if (Type == GlobalItem && Tag == 0xB && Stack.empty()) Fault("the Pop at offset " + OffsetText(Offset) + " has nothing pushed");
    Line.Depth = Depth;
    Line.Text = ItemText(Type, Tag, Data, Global, Stack, Result.UsesReportIds);
    // Depth grows only for a Collection, as the tests before it short-circuit, and only after its
    // line has taken the outer depth. Only a collection opened at depth 0 is counted, so the count
    // less one is the zero-based index of the current top-level collection.
    if (Type == MainItem && Tag == 0xA && Depth++ == 0) ++Result.TopLevelCollections;
    // An input report goes to the top-level collection whose Input items carry its ID (the first
    // one, should two claim it); where the Report ID item stands does not matter.
    if (Type == MainItem && Tag == 0x8 && Depth > 0 && Global.ReportId >= 1 && Global.ReportId <= 0xFF)
      Result.ReportCollections.emplace(static_cast<uint8_t>(Global.ReportId), Result.TopLevelCollections - 1);
    Result.Lines.push_back(std::move(Line));
    Offset += 1 + DataSize;
  }
  // Reached only when every item was whole. An earlier fault still keeps its place as the one
  // reported.
  if (Depth > 0)
    Fault(std::to_string(Depth) + " collection" + (Depth == 1 ? " is" : "s are") + " not closed at the end, offset " +
          OffsetText(Descriptor.size()));
  return Result;
}

std::string FormatDescriptorLine(const TDescriptorLine& Line) {
  char Offset[16];
  std::snprintf(Offset, sizeof Offset, "%04zx  ", Line.Offset);
  std::string Hex;
  for (const uint8_t Byte : Line.Bytes) {
    // Room for two digits, the space and the terminating zero.
    char Digits[4];
    std::snprintf(Digits, sizeof Digits, "%02x ", Byte);
    Hex += Digits;
  }
  // Short items have at most five bytes; a long item's bytes take the room they need.
  if (Hex.size() < 16) Hex.resize(16, ' ');
  // Each open collection indents the text by two spaces, after the offset and the bytes, so the
  // columns before it stay aligned for short items.
  return Offset + Hex + std::string(2 * static_cast<std::size_t>(Line.Depth), ' ') + Line.Text;
}
