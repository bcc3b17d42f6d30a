// hidparse/ReportDescriptorParser.cpp - report descriptor items to one collection model per top-level
// collection.
//
// Walks the short items of a report descriptor (USB HID 1.11, 6.2.2) keeping the global state (with its
// Push/Pop stack) and the local state, and turns every Input, Output and Feature main item into button
// or value caps as the Windows parser does: data indices in descriptor order, one per usage, shared by
// button and value caps of a report type; the caps of one main item in reverse order of their usages
// (a variable item's indices in that reverse order too, an array item's in declaration order); no caps
// for padding; one link-collection node per Collection item. Anything malformed stops the parse with a
// status; no item is read past the end of the span.
#include "hidparse/HidParse.h"
#include "hidparse/PreparsedData.h"

#include <algorithm>
#include <array>
#include <optional>

namespace hidparse {
namespace {

using detail::CollectionModel;
using detail::FieldLayout;
using detail::ReportInfo;

// Main item flags (HID 1.11, 6.2.2.5).
constexpr uint32_t kFlagConstant = 0x01;
constexpr uint32_t kFlagVariable = 0x02;
constexpr uint32_t kFlagRelative = 0x04;
constexpr uint32_t kFlagNullState = 0x40;

constexpr uint32_t kMax16 = 0xFFFF;

// The refusal that ends a parse: carried out of the item handlers by exception, caught in
// ParseReportDescriptor only.
struct Refusal {
  ParseStatus Status;
};

[[noreturn]] void Refuse(ParseStatus status) { throw Refusal{status}; }

// An item's data as it stood in the descriptor: the raw bytes and how many there were.
struct RawData {
  uint32_t Value = 0;
  uint8_t Size = 0;

  int32_t Signed() const {
    switch (Size) {
    case 1: return static_cast<int8_t>(Value);
    case 2: return static_cast<int16_t>(Value);
    default: return static_cast<int32_t>(Value);
    }
  }
};

// The extents the caps report: as the Windows parser reads them, every minimum and maximum is signed in
// its own item size, so a one-byte Logical Maximum of 0xFF is -1 even after a minimum of 0 (a
// descriptor says 255 in two bytes, 26 FF 00).
std::pair<int32_t, int32_t> CapsExtent(const RawData& minimum, const RawData& maximum) {
  return {minimum.Signed(), maximum.Signed()};
}

// The extent that maps an array item's slot values onto its usage list, as the descriptor means it:
// the maximum is unsigned unless the minimum is negative, so a key array declared 0 to one-byte 0xFF
// keeps all 256 positions although its caps would say 0 to -1.
std::pair<int32_t, int32_t> SlotExtent(const RawData& minimum, const RawData& maximum) {
  const int32_t min = minimum.Signed();
  const int32_t max = min < 0 ? maximum.Signed() : static_cast<int32_t>(maximum.Value);
  return {min, max};
}

struct GlobalState {
  uint16_t UsagePage = 0;
  RawData LogicalMinimum, LogicalMaximum, PhysicalMinimum, PhysicalMaximum;
  uint32_t UnitExponent = 0;
  uint32_t Unit = 0;
  uint32_t ReportSize = 0;
  uint32_t ReportCount = 0;
  uint8_t ReportId = 0;
  // Global items with the reserved tags 0xC-0xF, latest value of each tag (GetExtendedAttributes).
  std::array<HIDP_UNKNOWN_TOKEN, 4> Unknowns{};
  uint8_t UnknownCount = 0;
};

// A usage as declared: a 4-byte item carries its own page in the high 16 bits, a shorter one takes the
// Usage Page in force at the main item (HID 1.11, 6.2.2.8).
struct DeclaredUsage {
  uint32_t Value = 0;
  bool Extended = false;
};

struct UsageDeclaration {
  DeclaredUsage Min, Max;
  bool IsRange = false;
  uint32_t AliasSet = 0;  // non-zero: one of the usages of this delimiter set
};

struct IndexDeclaration {
  uint16_t Min = 0, Max = 0;
  bool IsRange = false;
};

// String or designator indices: single indices and Minimum/Maximum pairs.
struct IndexList {
  std::vector<IndexDeclaration> Entries;
  std::optional<uint16_t> PendingMin, PendingMax;

  void AddIndex(uint32_t value) { Entries.push_back({Low16(value), Low16(value), false}); }
  void AddMin(uint32_t value) {
    PendingMin = Low16(value);
    Pair();
  }
  void AddMax(uint32_t value) {
    PendingMax = Low16(value);
    Pair();
  }
  // A lone Minimum or Maximum left at the main item counts as a single index.
  void Finish() {
    if (PendingMin)
      AddIndex(*PendingMin);
    if (PendingMax)
      AddIndex(*PendingMax);
    PendingMin.reset();
    PendingMax.reset();
  }
  // The entry for the i-th usage of a main item: the list runs in parallel, its last entry repeating.
  IndexDeclaration For(size_t i) const {
    if (Entries.empty())
      return {};
    return Entries[std::min(i, Entries.size() - 1)];
  }

private:
  static uint16_t Low16(uint32_t value) { return static_cast<uint16_t>(value & kMax16); }
  void Pair() {
    if (!PendingMin || !PendingMax)
      return;
    if (*PendingMin > *PendingMax)
      Refuse(ParseStatus::InvalidUsageRange);
    Entries.push_back({*PendingMin, *PendingMax, true});
    PendingMin.reset();
    PendingMax.reset();
  }
};

struct LocalState {
  std::vector<UsageDeclaration> Usages;
  std::optional<DeclaredUsage> PendingMin, PendingMax;
  IndexList Strings, Designators;
  bool InDelimiter = false;
  uint32_t DelimiterSets = 0;
};

// One usage resolved against the Usage Page: a single usage or a range on one page.
struct ResolvedUsage {
  uint16_t Page = 0;
  uint16_t Min = 0, Max = 0;
  bool IsRange = false;

  uint32_t Count() const { return uint32_t{Max} - Min + 1; }
};

// The usages that name one control (or one run of controls for a range): normally one, several for
// the aliases of a delimiter set, the first of which is the preferred usage.
struct UsageGroup {
  std::vector<ResolvedUsage> Aliases;
  uint32_t Count() const { return Aliases.front().Count(); }
};

// Usage 0 names no control: a main item whose usages are all 0 has none.
bool NamesNoControl(const std::vector<UsageGroup>& groups) {
  return std::all_of(groups.begin(), groups.end(), [](const UsageGroup& group) {
    return std::all_of(group.Aliases.begin(), group.Aliases.end(),
                       [](const ResolvedUsage& usage) { return usage.Max == 0; });
  });
}

// One cap of a main item before data indices are given out.
struct CapDraft {
  size_t Group;  // index into the main item's usage groups (declaration order)
  bool IsAlias;  // an alias other than the preferred usage of its delimiter set
  ResolvedUsage Usage;
  uint16_t ReportCount;
  uint32_t BitOffset;
  uint32_t ArrayBase;
};

// The per-report-type state of the top-level collection being built.
struct TypeBuilder {
  std::array<uint32_t, 256> ReportBits{};  // bits after the ID byte, per report ID
  std::array<bool, 256> ReportSeen{};
  uint32_t NextDataIndex = 0;
  uint32_t MainItems = 0;
};

class Parser {
public:
  explicit Parser(std::span<const uint8_t> descriptor) : Bytes(descriptor) {}

  ParseResult Run();

private:
  void ParseItems();
  void MainItem(uint8_t tag, const RawData& data);
  void GlobalItem(uint8_t prefix, uint8_t tag, const RawData& data);
  void LocalItem(uint8_t tag, const RawData& data);

  void BeginCollection(const RawData& data);
  void EndCollection();
  void ReportItem(HIDP_REPORT_TYPE type, uint32_t flags);
  void FinishCollection();

  std::vector<UsageGroup> ResolveUsages();
  ResolvedUsage Resolve(const UsageDeclaration& declaration) const;
  std::vector<CapDraft> DraftVariableCaps(const std::vector<UsageGroup>& groups, uint32_t count,
                                          uint32_t size, uint32_t offset) const;
  std::vector<CapDraft> DraftArrayCaps(const std::vector<UsageGroup>& groups, uint32_t count,
                                       uint32_t offset) const;
  void EmitCaps(HIDP_REPORT_TYPE type, uint32_t flags, std::vector<CapDraft> drafts,
                const std::vector<UsageGroup>& groups);
  uint32_t StoreUnknowns();
  void ClearLocal() { Local = LocalState{}; }

  std::span<const uint8_t> Bytes;
  size_t Offset = 0;
  GlobalState Global;
  std::vector<GlobalState> GlobalStack;
  LocalState Local;

  // The top-level collection being built and its open collections (node indices).
  CollectionModel Model;
  std::array<TypeBuilder, detail::kReportTypeCount> Types;
  std::vector<uint16_t> OpenCollections;
  std::vector<PreparsedDataPtr> Finished;
};

ParseResult Parser::Run() {
  ParseResult result;
  try {
    ParseItems();
    if (!OpenCollections.empty()) {
      Offset = Bytes.size();
      Refuse(ParseStatus::UnbalancedCollection);
    }
    if (Finished.empty()) {
      Offset = Bytes.size();
      Refuse(ParseStatus::NoCollection);
    }
    result.Collections = std::move(Finished);
  } catch (const Refusal& refusal) {
    result.Status = refusal.Status;
    result.ErrorOffset = Offset;
  }
  return result;
}

void Parser::ParseItems() {
  static constexpr uint8_t kDataSize[4] = {0, 1, 2, 4};
  while (Offset < Bytes.size()) {
    const uint8_t prefix = Bytes[Offset];
    const size_t remaining = Bytes.size() - Offset - 1;
    if (prefix == 0xFE) {
      // Long item (6.2.2.3): size byte, tag byte, data. No long item tags are defined; skip it.
      if (remaining < 2 || remaining - 2 < Bytes[Offset + 1])
        Refuse(ParseStatus::TruncatedItem);
      Offset += 3 + Bytes[Offset + 1];
      continue;
    }
    RawData data;
    data.Size = kDataSize[prefix & 0x03];
    if (remaining < data.Size)
      Refuse(ParseStatus::TruncatedItem);
    for (uint8_t i = 0; i < data.Size; ++i)
      data.Value |= uint32_t{Bytes[Offset + 1 + i]} << (8 * i);

    const uint8_t tag = prefix >> 4;
    switch ((prefix >> 2) & 0x03) {
    case 0: MainItem(tag, data); break;
    case 1: GlobalItem(prefix, tag, data); break;
    case 2: LocalItem(tag, data); break;
    default: break;  // reserved item type: its size is known, skip it
    }
    Offset += 1 + data.Size;
  }
}

void Parser::MainItem(uint8_t tag, const RawData& data) {
  switch (tag) {
  case 0x8: ReportItem(HidP_Input, data.Value); break;
  case 0x9: ReportItem(HidP_Output, data.Value); break;
  case 0xB: ReportItem(HidP_Feature, data.Value); break;
  case 0xA: BeginCollection(data); break;
  case 0xC: EndCollection(); break;
  default: break;  // reserved main item: no report fields; it still ends the local state below
  }
  ClearLocal();
}

void Parser::GlobalItem(uint8_t prefix, uint8_t tag, const RawData& data) {
  switch (tag) {
  case 0x0: Global.UsagePage = static_cast<uint16_t>(data.Value & kMax16); break;
  case 0x1: Global.LogicalMinimum = data; break;
  case 0x2: Global.LogicalMaximum = data; break;
  case 0x3: Global.PhysicalMinimum = data; break;
  case 0x4: Global.PhysicalMaximum = data; break;
  case 0x5: Global.UnitExponent = data.Value; break;
  case 0x6: Global.Unit = data.Value; break;
  case 0x7: Global.ReportSize = data.Value; break;
  case 0x8:
    // Report ID 0 is reserved (6.2.2.7) and IDs are one byte.
    if (data.Value == 0 || data.Value > 0xFF)
      Refuse(ParseStatus::InvalidReportId);
    Global.ReportId = static_cast<uint8_t>(data.Value);
    break;
  case 0x9: Global.ReportCount = data.Value; break;
  case 0xA:
    if (GlobalStack.size() >= kMaxGlobalStackDepth)
      Refuse(ParseStatus::PushTooDeep);
    GlobalStack.push_back(Global);
    break;
  case 0xB:
    if (GlobalStack.empty())
      Refuse(ParseStatus::PopWithoutPush);
    Global = GlobalStack.back();
    GlobalStack.pop_back();
    break;
  default: {
    // Reserved global tags: kept as unknown tokens, the latest of each tag wins.
    const HIDP_UNKNOWN_TOKEN token{prefix, {0, 0, 0}, data.Value};
    for (uint8_t i = 0; i < Global.UnknownCount; ++i) {
      if ((Global.Unknowns[i].Token >> 4) == tag) {
        Global.Unknowns[i] = token;
        return;
      }
    }
    Global.Unknowns[Global.UnknownCount++] = token;
    break;
  }
  }
}

void Parser::LocalItem(uint8_t tag, const RawData& data) {
  const DeclaredUsage usage{data.Value, data.Size == 4};
  const uint32_t aliasSet = Local.InDelimiter ? Local.DelimiterSets : 0;
  switch (tag) {
  case 0x0: Local.Usages.push_back({usage, usage, false, aliasSet}); break;
  case 0x1:
  case 0x2:
    // Ranges inside a delimiter set are not allowed (6.2.2.8).
    if (Local.InDelimiter)
      Refuse(ParseStatus::InvalidDelimiter);
    (tag == 0x1 ? Local.PendingMin : Local.PendingMax) = usage;
    if (Local.PendingMin && Local.PendingMax) {
      Local.Usages.push_back({*Local.PendingMin, *Local.PendingMax, true, 0});
      Local.PendingMin.reset();
      Local.PendingMax.reset();
    }
    break;
  case 0x3: Local.Designators.AddIndex(data.Value); break;
  case 0x4: Local.Designators.AddMin(data.Value); break;
  case 0x5: Local.Designators.AddMax(data.Value); break;
  case 0x7: Local.Strings.AddIndex(data.Value); break;
  case 0x8: Local.Strings.AddMin(data.Value); break;
  case 0x9: Local.Strings.AddMax(data.Value); break;
  case 0xA:
    // Delimiter: 1 opens a set of alias usages, 0 closes it; sets do not nest.
    if (data.Value == 1 && !Local.InDelimiter) {
      Local.InDelimiter = true;
      ++Local.DelimiterSets;
    } else if (data.Value == 0 && Local.InDelimiter) {
      Local.InDelimiter = false;
    } else {
      Refuse(ParseStatus::InvalidDelimiter);
    }
    break;
  default: break;  // reserved local tags carry nothing we use
  }
}

ResolvedUsage Parser::Resolve(const UsageDeclaration& declaration) const {
  auto pageOf = [this](const DeclaredUsage& usage) {
    return usage.Extended ? static_cast<uint16_t>(usage.Value >> 16) : Global.UsagePage;
  };
  ResolvedUsage resolved;
  resolved.Page = pageOf(declaration.Min);
  resolved.Min = static_cast<uint16_t>(declaration.Min.Value & kMax16);
  resolved.Max = static_cast<uint16_t>(declaration.Max.Value & kMax16);
  resolved.IsRange = declaration.IsRange;
  if (declaration.IsRange &&
      (pageOf(declaration.Max) != resolved.Page || resolved.Min > resolved.Max))
    Refuse(ParseStatus::InvalidUsageRange);
  return resolved;
}

std::vector<UsageGroup> Parser::ResolveUsages() {
  if (Local.InDelimiter)
    Refuse(ParseStatus::InvalidDelimiter);
  // A lone Usage Minimum or Maximum counts as a single usage.
  for (const auto& pending : {Local.PendingMin, Local.PendingMax})
    if (pending)
      Local.Usages.push_back({*pending, *pending, false, 0});
  Local.PendingMin.reset();
  Local.PendingMax.reset();
  Local.Strings.Finish();
  Local.Designators.Finish();

  std::vector<UsageGroup> groups;
  uint32_t previousSet = 0;
  for (const UsageDeclaration& declaration : Local.Usages) {
    const ResolvedUsage usage = Resolve(declaration);
    if (declaration.AliasSet != 0 && declaration.AliasSet == previousSet)
      groups.back().Aliases.push_back(usage);
    else
      groups.push_back({{usage}});
    previousSet = declaration.AliasSet;
  }
  return groups;
}

void Parser::BeginCollection(const RawData& data) {
  if (OpenCollections.size() >= kMaxCollectionDepth)
    Refuse(ParseStatus::CollectionTooDeep);
  std::vector<UsageGroup> groups = ResolveUsages();
  if (Model.Nodes.size() >= kMax16)
    Refuse(ParseStatus::TooManyItems);

  // A collection takes its first (preferred) usage; further usages before it name nothing.
  HIDP_LINK_COLLECTION_NODE node{};
  node.LinkUsagePage = groups.empty() ? Global.UsagePage : groups.front().Aliases.front().Page;
  node.LinkUsage = groups.empty() ? 0 : groups.front().Aliases.front().Min;
  node.CollectionType = data.Value & 0xFF;
  const auto index = static_cast<uint16_t>(Model.Nodes.size());
  if (!OpenCollections.empty()) {
    // FirstChild names the latest child; NextSibling runs from it back to the first.
    HIDP_LINK_COLLECTION_NODE& parent = Model.Nodes[OpenCollections.back()];
    node.Parent = OpenCollections.back();
    node.NextSibling = parent.FirstChild;
    parent.FirstChild = index;
    ++parent.NumberOfChildren;
  }
  Model.Nodes.push_back(node);
  OpenCollections.push_back(index);
}

void Parser::EndCollection() {
  if (OpenCollections.empty())
    Refuse(ParseStatus::UnbalancedCollection);
  OpenCollections.pop_back();
  if (OpenCollections.empty())
    FinishCollection();
}

// Variable item: field after field takes the next usage; a range gives one usage per field. When the
// usages run out, the last one names the remaining fields too (6.2.2.8).
std::vector<CapDraft> Parser::DraftVariableCaps(const std::vector<UsageGroup>& groups,
                                                uint32_t count, uint32_t size,
                                                uint32_t offset) const {
  std::vector<CapDraft> drafts;
  uint32_t remaining = count;
  uint32_t position = offset;
  size_t group = 0;
  for (; group < groups.size() && remaining > 0; ++group) {
    const uint32_t fields = std::min(groups[group].Count(), remaining);
    bool preferred = true;
    for (ResolvedUsage usage : groups[group].Aliases) {
      if (usage.IsRange)
        usage.Max = static_cast<uint16_t>(usage.Min + fields - 1);
      drafts.push_back({group, !preferred, usage, static_cast<uint16_t>(fields), position, 0});
      preferred = false;
    }
    position += fields * size;
    remaining -= fields;
  }
  if (remaining == 0)
    return drafts;
  // The last usage's caps take the remaining fields; a range keeps its usages, and so its data
  // indices, while its report count grows.
  for (CapDraft& draft : drafts)
    if (draft.Group == group - 1)
      draft.ReportCount = static_cast<uint16_t>(draft.ReportCount + remaining);
  return drafts;
}

// Array item: every usage is a possible value of each slot; caps share the slots and each covers its
// own stretch of the item's usage list.
std::vector<CapDraft> Parser::DraftArrayCaps(const std::vector<UsageGroup>& groups, uint32_t count,
                                             uint32_t offset) const {
  std::vector<CapDraft> drafts;
  uint32_t base = 0;
  for (size_t group = 0; group < groups.size(); ++group) {
    bool preferred = true;
    for (const ResolvedUsage& usage : groups[group].Aliases) {
      drafts.push_back({group, !preferred, usage, static_cast<uint16_t>(count), offset, base});
      preferred = false;
    }
    base += groups[group].Count();
    if (base > kMax16)  // one data index per position: more than 16-bit indices can name
      Refuse(ParseStatus::TooManyItems);
  }
  return drafts;
}

void Parser::ReportItem(HIDP_REPORT_TYPE type, uint32_t flags) {
  if (OpenCollections.empty())
    Refuse(ParseStatus::MainItemOutsideCollection);
  std::vector<UsageGroup> groups = ResolveUsages();

  const uint32_t size = Global.ReportSize;
  const uint32_t count = Global.ReportCount;
  if (size > kMax16 || count > kMax16)
    Refuse(ParseStatus::AbsurdCount);

  TypeBuilder& builder = Types[type];
  const uint8_t id = Global.ReportId;
  const uint32_t offset = 8 + builder.ReportBits[id];
  const uint64_t end = uint64_t{offset} + uint64_t{size} * count;
  if (end > uint64_t{kMaxReportByteLength} * 8)
    Refuse(ParseStatus::ReportTooLong);
  builder.ReportBits[id] = static_cast<uint32_t>(end - 8);
  builder.ReportSeen[id] = true;
  ++builder.MainItems;

  if (size == 0 || count == 0)
    return;
  const bool isArray = (flags & kFlagVariable) == 0;
  // Constant fields take room and make no caps, except those of a variable item that names a control
  // (a usage other than 0): constant arrays and usage-less constants are padding.
  if ((flags & kFlagConstant) && (isArray || NamesNoControl(groups)))
    return;
  if (groups.empty())
    groups.push_back({{ResolvedUsage{Global.UsagePage, 0, 0, false}}});
  std::vector<CapDraft> drafts = isArray ? DraftArrayCaps(groups, count, offset)
                                         : DraftVariableCaps(groups, count, size, offset);
  EmitCaps(type, flags, std::move(drafts), groups);
}

uint32_t Parser::StoreUnknowns() {
  const auto first = static_cast<uint32_t>(Model.Unknowns.size());
  for (uint8_t i = 0; i < Global.UnknownCount; ++i)
    Model.Unknowns.push_back(Global.Unknowns[i]);
  return first;
}

void Parser::EmitCaps(HIDP_REPORT_TYPE type, uint32_t flags, std::vector<CapDraft> drafts,
                      const std::vector<UsageGroup>& groups) {
  TypeBuilder& builder = Types[type];
  detail::TypeModel& model = Model.Types[type];
  const bool isArray = (flags & kFlagVariable) == 0;
  const bool isButton = isArray || Global.ReportSize == 1;
  const HIDP_LINK_COLLECTION_NODE& link = Model.Nodes[OpenCollections.back()];
  const auto [logicalMin, logicalMax] = CapsExtent(Global.LogicalMinimum, Global.LogicalMaximum);
  const auto [physicalMin, physicalMax] =
      CapsExtent(Global.PhysicalMinimum, Global.PhysicalMaximum);
  const auto [slotMin, slotMax] = SlotExtent(Global.LogicalMinimum, Global.LogicalMaximum);
  const uint32_t unknownFirst = StoreUnknowns();

  // An array item's data indices follow its usage list in declaration order: the index of a usage is
  // the item's first index plus the usage's position, the position a slot value selects.
  const uint32_t firstIndex = builder.NextDataIndex;
  if (isArray) {
    for (const UsageGroup& group : groups)
      builder.NextDataIndex += group.Count();
    if (builder.NextDataIndex > kMax16)
      Refuse(ParseStatus::TooManyItems);
  }

  // The caps of one main item come out in reverse order of their usages; a variable item gives its
  // data indices in that order, so its last usage has the lowest. The aliases of one control (a
  // delimiter set) share its index and come out one after the other: IsAlias on all but the last,
  // which is the preferred, first-declared usage.
  std::reverse(drafts.begin(), drafts.end());
  size_t previousGroup = SIZE_MAX;
  uint32_t indexMin = 0, indexMax = 0;
  for (const CapDraft& draft : drafts) {
    if (draft.Group != previousGroup) {
      const uint32_t indices = isArray || draft.Usage.IsRange ? draft.Usage.Count() : 1;
      if (isArray) {
        indexMin = firstIndex + draft.ArrayBase;
      } else {
        indexMin = builder.NextDataIndex;
        builder.NextDataIndex += indices;
        if (builder.NextDataIndex > kMax16)
          Refuse(ParseStatus::TooManyItems);
      }
      indexMax = indexMin + indices - 1;
      previousGroup = draft.Group;
    }
    const IndexDeclaration strings = Local.Strings.For(draft.Group);
    const IndexDeclaration designators = Local.Designators.For(draft.Group);

    HIDP_RANGE range{};
    range.UsageMin = draft.Usage.Min;
    range.UsageMax = draft.Usage.Max;
    range.StringMin = strings.Min;
    range.StringMax = strings.Max;
    range.DesignatorMin = designators.Min;
    range.DesignatorMax = designators.Max;
    range.DataIndexMin = static_cast<uint16_t>(indexMin);
    range.DataIndexMax = static_cast<uint16_t>(indexMax);

    FieldLayout layout{};
    layout.BitOffset = draft.BitOffset;
    layout.BitSize = static_cast<uint16_t>(Global.ReportSize);
    layout.ReportCount = draft.ReportCount;
    layout.MainItem = builder.MainItems;
    layout.ArrayBase = draft.ArrayBase;
    layout.LogicalMin = slotMin;
    layout.LogicalMax = slotMax;
    layout.UnknownFirst = unknownFirst;
    layout.UnknownCount = Global.UnknownCount;
    layout.IsArray = isArray;

    auto fillHead = [&](auto& caps) {
      caps.UsagePage = draft.Usage.Page;
      caps.ReportID = Global.ReportId;
      caps.IsAlias = draft.IsAlias;
      caps.BitField = static_cast<uint16_t>(flags & kMax16);
      caps.LinkCollection = OpenCollections.back();
      caps.LinkUsage = link.LinkUsage;
      caps.LinkUsagePage = link.LinkUsagePage;
      caps.IsRange = draft.Usage.IsRange;
      caps.IsStringRange = strings.IsRange;
      caps.IsDesignatorRange = designators.IsRange;
      caps.IsAbsolute = (flags & kFlagRelative) == 0;
      caps.ReportCount = draft.ReportCount;
      caps.Range = range;
    };
    if (isButton) {
      HIDP_BUTTON_CAPS caps{};
      fillHead(caps);
      model.ButtonCaps.push_back(caps);
      model.ButtonLayout.push_back(layout);
    } else {
      HIDP_VALUE_CAPS caps{};
      fillHead(caps);
      caps.HasNull = (flags & kFlagNullState) != 0;
      caps.BitSize = static_cast<uint16_t>(Global.ReportSize);
      caps.UnitsExp = Global.UnitExponent;
      caps.Units = Global.Unit;
      caps.LogicalMin = logicalMin;
      caps.LogicalMax = logicalMax;
      caps.PhysicalMin = physicalMin;
      caps.PhysicalMax = physicalMax;
      model.ValueCaps.push_back(caps);
      model.ValueLayout.push_back(layout);
    }
    if (model.ButtonCaps.size() > kMax16 || model.ValueCaps.size() > kMax16)
      Refuse(ParseStatus::TooManyItems);
  }
}

void Parser::FinishCollection() {
  HIDP_CAPS& caps = Model.Caps;
  caps.UsagePage = Model.Nodes.front().LinkUsagePage;
  caps.Usage = Model.Nodes.front().LinkUsage;
  caps.NumberLinkCollectionNodes = static_cast<uint16_t>(Model.Nodes.size());

  uint16_t* byteLengths[] = {&caps.InputReportByteLength, &caps.OutputReportByteLength,
                             &caps.FeatureReportByteLength};
  uint16_t* buttonCounts[] = {&caps.NumberInputButtonCaps, &caps.NumberOutputButtonCaps,
                              &caps.NumberFeatureButtonCaps};
  uint16_t* valueCounts[] = {&caps.NumberInputValueCaps, &caps.NumberOutputValueCaps,
                             &caps.NumberFeatureValueCaps};
  uint16_t* indexCounts[] = {&caps.NumberInputDataIndices, &caps.NumberOutputDataIndices,
                             &caps.NumberFeatureDataIndices};
  for (int t = 0; t < detail::kReportTypeCount; ++t) {
    const TypeBuilder& builder = Types[t];
    detail::TypeModel& model = Model.Types[t];
    // Each report's length counts its ID byte (0 where no report IDs are used); the type's length is
    // that of its longest report.
    for (int id = 0; id < 256; ++id) {
      if (!builder.ReportSeen[id])
        continue;
      const auto length = static_cast<uint16_t>((builder.ReportBits[id] + 7) / 8 + 1);
      model.Reports.push_back(ReportInfo{static_cast<uint8_t>(id), 0, length});
      *byteLengths[t] = std::max(*byteLengths[t], length);
    }
    *buttonCounts[t] = static_cast<uint16_t>(model.ButtonCaps.size());
    *valueCounts[t] = static_cast<uint16_t>(model.ValueCaps.size());
    *indexCounts[t] = static_cast<uint16_t>(builder.NextDataIndex);
  }

  Finished.push_back(detail::BuildPreparsedData(Model));
  Model = CollectionModel{};
  Types = {};
}

}  // namespace

ParseResult ParseReportDescriptor(std::span<const uint8_t> descriptor) {
  return Parser(descriptor).Run();
}

const char* DescribeParseStatus(ParseStatus status) {
  switch (status) {
  case ParseStatus::Ok: return "the report descriptor is valid";
  case ParseStatus::NoCollection: return "the report descriptor has no top-level collection";
  case ParseStatus::TruncatedItem: return "an item runs past the end of the report descriptor";
  case ParseStatus::MainItemOutsideCollection:
    return "an Input, Output or Feature item stands outside every collection";
  case ParseStatus::UnbalancedCollection: return "Collection and End Collection items do not pair";
  case ParseStatus::CollectionTooDeep: return "collections nest too deeply";
  case ParseStatus::PopWithoutPush: return "a Pop item has no Push before it";
  case ParseStatus::PushTooDeep: return "Push items nest too deeply";
  case ParseStatus::InvalidReportId: return "a Report ID is 0 or above 255";
  case ParseStatus::AbsurdCount: return "a Report Size or Report Count is above 65535";
  case ParseStatus::ReportTooLong: return "a report is longer than 16384 bytes";
  case ParseStatus::TooManyItems:
    return "more caps, data indices or collections than 16-bit counts can hold";
  case ParseStatus::InvalidUsageRange: return "a Minimum is above its Maximum, or on another page";
  case ParseStatus::InvalidDelimiter: return "a Delimiter set is nested, unopened, left open or holds a range";
  }
  return "unknown parse status";
}

}  // namespace hidparse
