// app/cli/DescriptorFromCaps.cpp - rebuilding a report descriptor from the HidP capabilities.
#include "app/cli/DescriptorFromCaps.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/cli/DeviceCaps.h"

namespace {

// Short item prefixes without their size bits (HID class definition, section 6.2.2).
enum TPrefix : uint8_t {
  PUsagePage = 0x04, PLogicalMin = 0x14, PLogicalMax = 0x24, PPhysicalMin = 0x34, PPhysicalMax = 0x44,
  PUnitExponent = 0x54, PUnit = 0x64, PReportSize = 0x74, PReportId = 0x84, PReportCount = 0x94,
  PUsage = 0x08, PUsageMin = 0x18, PUsageMax = 0x28, PCollection = 0xA0, PEndCollection = 0xC0,
};
// Indexed by the report type that Run counts through, 0 to 2, so the order must match that of
// Lengths and of the Buttons and Values lists in the caps.
constexpr uint8_t MainPrefixes[] = {0x80, 0x90, 0xB0};  // Input, Output, Feature

// Thrown from within TRebuilder when the capabilities cannot be turned into a descriptor.
// RebuildReportDescriptor catches it and hands its text on as Error, so the messages are worded
// for the user.
class ERebuild : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One main item of the rebuilt descriptor: Count fields of Size bits from bit Start of the report
// (bit 0 is the first bit after the report ID byte).
struct TField {
  uint32_t Start = 0;
  uint32_t Size = 0;
  uint32_t Count = 0;
  uint8_t ReportID = 0;
  // The capability's BitField as it stands; WriteField masks it when it writes the main item.
  uint16_t Flags = 0;
  USAGE UsagePage = 0;
  USHORT LinkCollection = 0;
  bool IsRange = false;
  USAGE UsageMin = 0, UsageMax = 0;
  // ButtonField leaves this range alone, so a button is written with 0 to 1; ValueField replaces
  // it with the value's own range.
  int32_t LogicalMin = 0, LogicalMax = 1;
  int32_t PhysicalMin = 0, PhysicalMax = 0;
  uint32_t Units = 0, UnitsExp = 0;
  // Constant filler: WriteField gives it no usage, range or unit and leaves the open collections
  // as they are.
  bool Padding = false;
};

class TItemWriter {
public:
  std::vector<uint8_t> Bytes;

  // Takes the fewest data bytes that hold Value. Usage page 0xFF00 needs two and comes out as 06
  // 00 FF: prefix 0x04 with size code 2, then the low byte first.
  void Unsigned(uint8_t Prefix, uint32_t Value) {
    if (Value <= 0xFF) return Put(Prefix, Value, 1);
    if (Value <= 0xFFFF) return Put(Prefix, Value, 2);
    Put(Prefix, Value, 4);
  }
  // The width is chosen by signed range because a reader extends the sign of the data. A logical
  // maximum of 255 therefore takes two bytes, 26 FF 00: as one byte, FF would read back as -1. A
  // logical minimum of -127 fits in one, 15 81.
  void Signed(uint8_t Prefix, int32_t Value) {
    if (Value >= -128 && Value <= 127) return Put(Prefix, static_cast<uint32_t>(Value), 1);
    if (Value >= -32768 && Value <= 32767) return Put(Prefix, static_cast<uint32_t>(Value), 2);
    Put(Prefix, static_cast<uint32_t>(Value), 4);
  }
  void Bare(uint8_t Prefix) { Bytes.push_back(Prefix); }

private:
  void Put(uint8_t Prefix, uint32_t Value, int Size) {
    // The low two bits of a prefix hold the size code, in which 3 stands for four bytes; there is
    // no code for three bytes of data.
    Bytes.push_back(static_cast<uint8_t>(Prefix | (Size == 4 ? 3 : Size)));
    for (int I = 0; I < Size; ++I) Bytes.push_back(static_cast<uint8_t>(Value >> (8 * I)));
  }
};

// The global items as last written, so that each is written only when it changes. A descriptor
// starts without physical range and unit, so those need no item until a field has one.
struct TGlobals {
  // Empty until first written. An empty optional equals no value, so the first SetGlobal writes
  // its item even when the value is 0.
  std::optional<uint32_t> UsagePage, ReportSize, ReportCount, ReportID;
  std::optional<uint32_t> Unit = 0, UnitExponent = 0;
  std::optional<int32_t> LogicalMin, LogicalMax;
  std::optional<int32_t> PhysicalMin = 0, PhysicalMax = 0;
};

// Writes a global item if the value differs from the one in force, and records it. Global items
// that bypassed this function would leave TGlobals out of step with the bytes, and a later item
// that is needed could be left out.
template <class T>
void SetGlobal(TItemWriter& Out, std::optional<T>& Current, T Value, uint8_t Prefix, bool IsSigned) {
  if (Current == Value) return;
  Current = Value;
  if (IsSigned)
    Out.Signed(Prefix, static_cast<int32_t>(Value));
  else
    Out.Unsigned(Prefix, static_cast<uint32_t>(Value));
}

class TRebuilder {
public:
  explicit TRebuilder(THidDevice& Device) : FDevice(Device), FCaps(ReadDeviceCaps(Device)) {}

  std::vector<uint8_t> Run() {
    if (FCaps.Caps.UsagePage == 0 && FCaps.Caps.Usage == 0 && FCaps.Links.empty())
      throw ERebuild("the device gives no capabilities");
    // The usage page is a global item and goes through FGlobals. The usage after it is a local
    // one, which the Collection item uses up, so it is written outright.
    SetGlobal(FOut, FGlobals.UsagePage, uint32_t{FCaps.Caps.UsagePage}, PUsagePage, false);
    FOut.Unsigned(PUsage, FCaps.Caps.Usage);
    // Without link collection nodes there is no type to copy, and 1, an application collection, is
    // written.
    FOut.Unsigned(PCollection, FCaps.Links.empty() ? 1u : FCaps.Links[0].CollectionType);
    // The top-level collection has just been written, so node 0 counts as open. EnterCollection
    // then finds it at the start of every path and does not open it a second time.
    FOpen = {0};
    const uint16_t Lengths[] = {FCaps.Caps.InputReportByteLength, FCaps.Caps.OutputReportByteLength,
                                FCaps.Caps.FeatureReportByteLength};
    for (ULONG Type = 0; Type < 3; ++Type) {
      // A length of 0 means the device has no reports of this type. Skipping it also ensures that
      // ReportFields has a byte 0 for the report ID.
      if (Lengths[Type] == 0) continue;
      // The calls that probe the fields pass no report type, so it has to be set before
      // ReportFields runs.
      FDevice.SetReportTypeParam(Type);
      // The caps' length is the longest report's; a shorter report ends at its last field (its
      // trailing constant bits, if any, are not in the caps), so that each keeps its own length.
      std::vector<std::pair<uint8_t, std::vector<TField>>> Reports;
      uint32_t Longest = 0;
      // The fields of all the type's reports are found before any is written, because the padding
      // depends on which report reaches furthest.
      for (const uint8_t Id : ReportIds(Type)) {
        Reports.emplace_back(Id, ReportFields(Type, Id, Lengths[Type]));
        Longest = std::max(Longest, FieldsEnd(Reports.back().second));
      }
      for (const auto& [Id, Fields] : Reports) {
        const uint32_t End = FieldsEnd(Fields);
        // The caps' length counts the report ID byte, hence the - 1. With a length of 8, the
        // report that reaches furthest is filled up to 56 bits, while one whose last field ends at
        // bit 13 is filled up to (13 + 7) / 8 * 8 = 16. Reports that tie for the furthest end all
        // get the full length.
        WriteReport(Type, Id, Fields, End == Longest ? (Lengths[Type] - 1u) * 8u : (End + 7) / 8 * 8);
      }
    }
    while (FOpen.size() > 1) CloseCollection();
    // The loop above leaves node 0 open; this closes it.
    FOut.Bare(PEndCollection);
    return std::move(FOut.Bytes);
  }

private:
  // The report IDs that have a capability of this type, sorted and without duplicates. A report
  // made of constant bits alone has no capability and so does not appear.
  std::vector<uint8_t> ReportIds(ULONG Type) const {
    std::vector<uint8_t> Ids;
    for (const HIDP_BUTTON_CAPS& Button : FCaps.Buttons[Type]) Ids.push_back(Button.ReportID);
    for (const HIDP_VALUE_CAPS& Value : FCaps.Values[Type]) Ids.push_back(Value.ReportID);
    std::sort(Ids.begin(), Ids.end());
    Ids.erase(std::unique(Ids.begin(), Ids.end()), Ids.end());
    return Ids;
  }

  static uint32_t FieldsEnd(const std::vector<TField>& Fields) {
    uint32_t End = 0;
    for (const TField& Field : Fields) End = std::max(End, Field.Start + Field.Size * Field.Count);
    return End;
  }

  // The fields of the report in bit order.
  std::vector<TField> ReportFields(ULONG Type, uint8_t Id, uint16_t Length) {
    std::vector<uint8_t> Base(Length, 0);
    // Base is the report that the fields are probed against. If the services cannot initialize it,
    // a zeroed report with the ID in byte 0 takes its place; the fill clears whatever the failed
    // call may have left.
    if (FDevice.InitializeReportForID(Type, Id, Base) != HIDP_STATUS_SUCCESS) {
      std::fill(Base.begin(), Base.end(), 0);
      Base[0] = Id;
    }
    std::vector<TField> Fields;
    for (const HIDP_BUTTON_CAPS& Button : FCaps.Buttons[Type])
      if (Button.ReportID == Id) Fields.push_back(ButtonField(Button, Base));
    for (const HIDP_VALUE_CAPS& Value : FCaps.Values[Type])
      if (Value.ReportID == Id) Fields.push_back(ValueField(Value, Base));
    // The capabilities need not come in bit order, but WriteReport finds gaps and overlaps by
    // walking the fields with ascending Start.
    std::sort(Fields.begin(), Fields.end(), [](const TField& A, const TField& B) { return A.Start < B.Start; });
    return Fields;
  }

  // The report's fields, the gaps between them and after the last up to Bits padded.
  void WriteReport(ULONG Type, uint8_t Id, const std::vector<TField>& Fields, uint32_t Bits) {
    // The first bit not yet described. With three one-bit buttons from bit 0 and an 8-bit value at
    // bit 8, Bit is 3 after the buttons, so 5 bits of padding go in before the value.
    uint32_t Bit = 0;
    for (const TField& Field : Fields) {
      // Main items lay their fields end to end, so a field that starts inside the one before it
      // cannot be expressed.
      if (Field.Start < Bit) throw ERebuild("two capabilities of report " + std::to_string(Id) + " share bits");
      if (Field.Start > Bit) WriteField(Type, Padding(Id, Field.Start - Bit));
      WriteField(Type, Field);
      Bit = Field.Start + Field.Size * Field.Count;
    }
    if (Bit < Bits) WriteField(Type, Padding(Id, Bits - Bit));
  }

  // The whole gap becomes one field of Bits bits rather than Bits fields of one bit.
  static TField Padding(uint8_t Id, uint32_t Bits) {
    TField Field;
    Field.ReportID = Id;
    Field.Size = Bits;
    Field.Count = 1;
    Field.Flags = 0x01;  // Constant
    Field.Padding = true;
    return Field;
  }

  // The bits that differ between the report written by Set(all ones) and by Set(all zeros).
  template <class TSet>
  std::vector<uint32_t> ProbeBits(const std::vector<uint8_t>& Base, TSet Set) {
    // Both copies start from the same Base, so bits that Set does not touch are equal in the two
    // and drop out of the comparison.
    std::vector<uint8_t> On = Base, Off = Base;
    if (Set(On, true) != HIDP_STATUS_SUCCESS || Set(Off, false) != HIDP_STATUS_SUCCESS)
      throw ERebuild("the HidP services do not write a field of the device's reports");
    std::vector<uint32_t> Bits;
    // Byte 0 is the report ID and is skipped. A difference in bit 2 of byte 2 gives (2 - 1) * 8 +
    // 2 = 10. The bits come out in ascending order, which lets callers take the first as the start
    // of the field.
    for (std::size_t Byte = 1; Byte < On.size(); ++Byte)
      for (uint32_t B = 0; B < 8; ++B)
        if (((On[Byte] ^ Off[Byte]) >> B) & 1) Bits.push_back(static_cast<uint32_t>((Byte - 1) * 8 + B));
    if (Bits.empty()) throw ERebuild("a field of the device's reports has no bits");
    return Bits;
  }

  // A button's bit: the report with the usage set against the one without.
  std::vector<uint32_t> ProbeButton(const std::vector<uint8_t>& Base, USAGE Page, USHORT Link, USAGE Usage) {
    FDevice.SetUsagePageParam(Page);
    FDevice.SetLinkCollectionParam(Link);
    return ProbeBits(Base, [&](std::vector<uint8_t>& Report, bool On) {
      // The report without the button is Base as it is, so there is nothing to write.
      if (!On) return HIDP_STATUS_SUCCESS;
      USAGE List[1] = {Usage};
      ULONG Count = 1;
      return FDevice.SetUsages(List, Count, Report);
    });
  }

  // A value's bits: the report with every bit of the value set against the one with none.
  std::vector<uint32_t> ProbeValue(const std::vector<uint8_t>& Base, USAGE Page, USHORT Link, USAGE Usage, uint32_t AllOnes) {
    FDevice.SetUsagePageParam(Page);
    FDevice.SetLinkCollectionParam(Link);
    FDevice.SetUsageParam(Usage);
    return ProbeBits(Base, [&](std::vector<uint8_t>& Report, bool On) {
      return FDevice.SetUsageValue(On ? AllOnes : 0, Report);
    });
  }

  // The fields of a capability's data indices, one after the other with no gap.
  static void ExpectRun(const std::vector<uint32_t>& Starts, uint32_t Size) {
    // With Size 8, starts of 8, 16 and 24 pass. Starts that descend or leave a gap are refused,
    // because one main item gives its usages to fields in ascending order without gaps.
    for (std::size_t I = 1; I < Starts.size(); ++I)
      if (Starts[I] != Starts[0] + I * Size) throw ERebuild("the fields of a usage range are not adjacent");
  }

  TField ButtonField(const HIDP_BUTTON_CAPS& Button, const std::vector<uint8_t>& Base) {
    // Bit 1 of the main item's flags is set for a variable, where each usage has its own field,
    // and clear for an array.
    if (!(Button.BitField & 0x02))
      throw ERebuild("arrays of buttons (such as a keyboard's keys) cannot be rebuilt from the capabilities");
    TField Field = Common(Button.ReportID, Button.BitField, Button.UsagePage, Button.LinkCollection, Button.IsRange,
                          Button.Range, Button.NotRange);
    std::vector<uint32_t> Starts;
    // The counter is wider than USAGE so that the loop ends when UsageMax is 0xFFFF; a 16-bit
    // counter would wrap to 0 and run on.
    for (uint32_t Usage = Field.UsageMin; Usage <= Field.UsageMax; ++Usage) {
      const std::vector<uint32_t> Bits = ProbeButton(Base, Button.UsagePage, Button.LinkCollection, static_cast<USAGE>(Usage));
      if (Bits.size() != 1) throw ERebuild("a button is not one bit");
      Starts.push_back(Bits[0]);
    }
    ExpectRun(Starts, 1);
    Field.Start = Starts.front();
    Field.Size = 1;
    Field.Count = static_cast<uint32_t>(Starts.size());
    return Field;
  }

  TField ValueField(const HIDP_VALUE_CAPS& Value, const std::vector<uint8_t>& Base) {
    TField Field = Common(Value.ReportID, Value.BitField, Value.UsagePage, Value.LinkCollection, Value.IsRange,
                          Value.Range, Value.NotRange);
    Field.LogicalMin = Value.LogicalMin;
    Field.LogicalMax = Value.LogicalMax;
    Field.PhysicalMin = Value.PhysicalMin;
    Field.PhysicalMax = Value.PhysicalMax;
    Field.Units = Value.Units;
    Field.UnitsExp = Value.UnitsExp;
    Field.Size = Value.BitSize;
    // Beyond 32 bits the value would not fit the 32-bit pattern that ProbeValue writes, and the
    // shift that builds AllOnes would be undefined.
    if (Value.BitSize == 0 || Value.BitSize > 32) throw ERebuild("a value has " + std::to_string(Value.BitSize) + " bits");
    if (!Value.IsRange && Value.ReportCount > 1) {
      // A value array: one usage, ReportCount fields.
      FDevice.SetUsagePageParam(Value.UsagePage);
      FDevice.SetLinkCollectionParam(Value.LinkCollection);
      FDevice.SetUsageParam(Value.NotRange.Usage);
      // The values are packed without gaps and the total is rounded up to whole bytes: three
      // values of 10 bits are 30 bits, so (30 + 7) / 8 = 4 bytes.
      const std::size_t Bytes = (static_cast<std::size_t>(Value.BitSize) * Value.ReportCount + 7) / 8;
      const std::vector<uint32_t> Bits = ProbeBits(Base, [&](std::vector<uint8_t>& Report, bool On) {
        std::vector<uint8_t> Values(Bytes, On ? 0xFF : 0x00);
        return FDevice.SetUsageValueArray(reinterpret_cast<PCHAR>(Values.data()), static_cast<USHORT>(Bytes), Report);
      });
      // The whole array is probed at once, so the number of differing bits must be that of all its
      // values together, 30 in the example above.
      if (Bits.size() != static_cast<std::size_t>(Value.BitSize) * Value.ReportCount)
        throw ERebuild("a value array's bits do not add up");
      Field.Start = Bits.front();
      Field.Count = Value.ReportCount;
      return Field;
    }
    // Shifting a 32-bit one by 32 is undefined, so the full width has its own case. 12 bits give
    // 0xFFF.
    const uint32_t AllOnes = Value.BitSize == 32 ? 0xFFFFFFFFu : (1u << Value.BitSize) - 1;
    std::vector<uint32_t> Starts;
    for (uint32_t Usage = Field.UsageMin; Usage <= Field.UsageMax; ++Usage) {
      const std::vector<uint32_t> Bits =
          ProbeValue(Base, Value.UsagePage, Value.LinkCollection, static_cast<USAGE>(Usage), AllOnes);
      if (Bits.size() != Value.BitSize) throw ERebuild("a value's bits do not add up");
      Starts.push_back(Bits.front());
    }
    ExpectRun(Starts, Value.BitSize);
    Field.Start = Starts.front();
    Field.Count = static_cast<uint32_t>(Starts.size());
    return Field;
  }

  // The part that buttons and values share. A single usage becomes both UsageMin and UsageMax, so
  // the probing loops run once for it and need no case of their own.
  static TField Common(uint8_t ReportID, uint16_t Flags, USAGE Page, USHORT Link, bool IsRange, const HIDP_RANGE& Range,
                       const HIDP_NOT_RANGE& NotRange) {
    TField Field;
    Field.ReportID = ReportID;
    Field.Flags = Flags;
    Field.UsagePage = Page;
    Field.LinkCollection = Link;
    Field.IsRange = IsRange;
    Field.UsageMin = IsRange ? Range.UsageMin : NotRange.Usage;
    Field.UsageMax = IsRange ? Range.UsageMax : NotRange.Usage;
    return Field;
  }

  // Link collections from the top-level collection (node 0) down to Node.
  std::vector<USHORT> PathTo(USHORT Node) const {
    // Walks up through the parents and then reverses: for node 5 with parent 2, whose parent is 0,
    // the result is 0, 2, 5. A parent beyond the list makes at() throw std::out_of_range, which
    // RebuildReportDescriptor turns into an error.
    std::vector<USHORT> Path;
    for (USHORT At = Node; At != 0; At = FCaps.Links.at(At).Parent) {
      Path.push_back(At);
      // A path with more nodes than there are links must have visited one twice.
      if (Path.size() > FCaps.Links.size()) throw ERebuild("the link collections form a loop");
    }
    Path.push_back(0);
    std::reverse(Path.begin(), Path.end());
    return Path;
  }

  // Writes the end item and drops the innermost entry together, so that FOpen keeps matching the
  // bytes written.
  void CloseCollection() {
    FOut.Bare(PEndCollection);
    FOpen.pop_back();
  }

  void EnterCollection(USHORT Node) {
    // A device without link collection nodes still has the top-level collection, so node 0 is
    // accepted even when Links is empty.
    if (Node >= std::max<std::size_t>(FCaps.Links.size(), 1)) throw ERebuild("a capability names a link collection that does not exist");
    const std::vector<USHORT> Path = PathTo(Node);
    // Keeps the outer collections that both paths have in common. With 0, 2, 5 open and a field in
    // 3 directly below 0, it closes 5 and 2 and then opens 3.
    std::size_t Shared = 0;
    while (Shared < FOpen.size() && Shared < Path.size() && FOpen[Shared] == Path[Shared]) ++Shared;
    while (FOpen.size() > Shared) CloseCollection();
    for (std::size_t I = Shared; I < Path.size(); ++I) {
      const HIDP_LINK_COLLECTION_NODE& Link = FCaps.Links.at(Path[I]);
      SetGlobal(FOut, FGlobals.UsagePage, uint32_t{Link.LinkUsagePage}, PUsagePage, false);
      FOut.Unsigned(PUsage, Link.LinkUsage);
      FOut.Unsigned(PCollection, Link.CollectionType);
      FOpen.push_back(Path[I]);
    }
  }

  void WriteField(ULONG Type, const TField& Field) {
    // Comes before the field's own items: opening a collection may change the usage page, and its
    // Collection item would use up any usage already written. Padding stays in whichever
    // collection is open.
    if (!Field.Padding) EnterCollection(Field.LinkCollection);
    // 0 means that the device's reports have no IDs; it is not a valid value for a Report ID item.
    if (Field.ReportID != 0) SetGlobal(FOut, FGlobals.ReportID, uint32_t{Field.ReportID}, PReportId, false);
    if (!Field.Padding) {
      SetGlobal(FOut, FGlobals.UsagePage, uint32_t{Field.UsagePage}, PUsagePage, false);
      // Usages are local items, which a main item clears, so they are written again for every
      // field that is not padding.
      if (Field.IsRange) {
        FOut.Unsigned(PUsageMin, Field.UsageMin);
        FOut.Unsigned(PUsageMax, Field.UsageMax);
      } else {
        FOut.Unsigned(PUsage, Field.UsageMin);
      }
      SetGlobal(FOut, FGlobals.LogicalMin, Field.LogicalMin, PLogicalMin, true);
      SetGlobal(FOut, FGlobals.LogicalMax, Field.LogicalMax, PLogicalMax, true);
      SetGlobal(FOut, FGlobals.PhysicalMin, Field.PhysicalMin, PPhysicalMin, true);
      SetGlobal(FOut, FGlobals.PhysicalMax, Field.PhysicalMax, PPhysicalMax, true);
      SetGlobal(FOut, FGlobals.Unit, Field.Units, PUnit, false);
      SetGlobal(FOut, FGlobals.UnitExponent, Field.UnitsExp, PUnitExponent, false);
    }
    SetGlobal(FOut, FGlobals.ReportSize, Field.Size, PReportSize, false);
    SetGlobal(FOut, FGlobals.ReportCount, Field.Count, PReportCount, false);
    // Keeps bits 0 to 8, the flags a main item defines. Bit 8 makes the data two bytes long: flags
    // 0x102 on an input item give 82 02 01.
    FOut.Unsigned(MainPrefixes[Type], Field.Flags & 0x1FF);
  }

  THidDevice& FDevice;
  TDeviceCaps FCaps;
  TItemWriter FOut;
  TGlobals FGlobals;
  std::vector<USHORT> FOpen;  // the open collections, outermost first
};

}  // namespace

// Bytes is assigned after Run has finished, so a rebuild that fails halfway leaves it empty and
// sets Error alone.
TRebuiltDescriptor RebuildReportDescriptor(THidDevice& Device) {
  TRebuiltDescriptor Result;
  // Run changes the device's report type parameter as it goes through the types; the caller's
  // setting is put back below, after a reported failure too.
  const ULONG KeptType = Device.ReportTypeParam();
  try {
    Result.Bytes = TRebuilder(Device).Run();
  } catch (const ERebuild& E) {
    Result.Error = E.what();
  } catch (const std::out_of_range&) {
    Result.Error = "a capability names a link collection that does not exist";
  }
  Device.SetReportTypeParam(KeptType);
  return Result;
}
