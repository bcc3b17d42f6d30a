// hidparse/ReportAccess.cpp - argument checks, cap lookup and bit fields for the report services.
//
// Every field the preparsed data describes lies inside a report of its type's byte length (the parser
// makes it so), and OpenReport insists on exactly that length, so the bit helpers never leave the
// caller's buffer.
#include "hidparse/ReportAccess.h"

#include <algorithm>
#include <optional>

namespace hidparse::detail {
namespace {

// The raw values a field of `bits` bits can hold: signed when the logical minimum is negative.
std::pair<int64_t, int64_t> Representable(int32_t logicalMin, uint32_t bits) {
  // ReadBits returns at most 32 bits, so a wider field is judged by its low 32. For 8 bits, a
  // minimum of -127 gives -128 to 127 and a minimum of 0 gives 0 to 255.
  const uint32_t width = std::min<uint32_t>(bits, 32);
  if (width == 0)
    return {0, 0};
  if (logicalMin < 0)
    return {-(int64_t{1} << (width - 1)), (int64_t{1} << (width - 1)) - 1};
  return {0, (int64_t{1} << width) - 1};
}

// A raw value of the field that lies outside [logicalMin, logicalMax]: just above or just below.
std::optional<int64_t> ValueOutside(int32_t logicalMin, int32_t logicalMax, uint32_t bits) {
  const auto [low, high] = Representable(logicalMin, bits);
  // The sums are 64-bit so that a maximum of INT32_MAX cannot overflow. In 8 bits, 0 to 100 gives
  // 101; -127 to 127 has no room above and falls through to -128; 0 to 255 gives nothing.
  if (int64_t{logicalMax} + 1 <= high && int64_t{logicalMax} + 1 >= low)
    return int64_t{logicalMax} + 1;
  if (int64_t{logicalMin} - 1 >= low && int64_t{logicalMin} - 1 <= high)
    return int64_t{logicalMin} - 1;
  return std::nullopt;
}

}  // namespace

// The context's Report and Length are set only on success; after a failure View and Type may
// already be filled in.
NTSTATUS OpenReport(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data, char* report, uint32_t length,
                    NTSTATUS noReport, ReportContext& context) {
  context.View = PreparsedView::Open(data);
  if (!context.View.Valid())
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!IsValidReportType(type))
    return HIDP_STATUS_INVALID_REPORT_TYPE;
  context.Type = context.View.Type(type);
  // Even a report without field bits is one byte long for its ID, so length 0 means the collection
  // declares no report of this type.
  if (context.Type.ByteLength == 0)
    return noReport;
  if (report == nullptr)
    return HIDP_STATUS_NULL;
  // The type's length is that of its longest report, so a shorter report ID still needs a buffer
  // of the full length.
  if (length != context.Type.ByteLength)
    return HIDP_STATUS_INVALID_REPORT_LENGTH;
  context.Report = reinterpret_cast<unsigned char*>(report);
  context.Length = length;
  return HIDP_STATUS_SUCCESS;
}

bool LinkMatches(uint16_t filter, uint16_t linkCollection) {
  if (filter == HIDP_LINK_COLLECTION_UNSPECIFIED)
    return true;
  if (filter == HIDP_LINK_COLLECTION_ROOT)
    return linkCollection == 0;
  return filter == linkCollection;
}

uint32_t FieldBitOffset(const FieldLayout& layout, uint32_t field) {
  return layout.BitOffset + field * uint32_t{layout.BitSize};
}

uint32_t ReadBits(const unsigned char* report, uint32_t bitOffset, uint32_t bits) {
  uint32_t value = 0;
  const uint32_t width = std::min<uint32_t>(bits, 32);
  // Each pass takes what is left of one byte. A 10-bit field at bit 12 takes 4 bits from the top
  // of byte 1, then 6 from the bottom of byte 2, placed above the first 4.
  for (uint32_t i = 0; i < width;) {
    const uint32_t bit = bitOffset + i;
    const uint32_t shift = bit % 8;
    const uint32_t take = std::min(8 - shift, width - i);
    const uint32_t chunk = (report[bit / 8] >> shift) & ((1u << take) - 1);
    value |= chunk << i;
    i += take;
  }
  return value;
}

void WriteBits(unsigned char* report, uint32_t bitOffset, uint32_t bits, uint32_t value) {
  // Unlike ReadBits this runs over the whole width, so a field wider than 32 bits keeps no stale
  // upper bits. The mask preserves neighbouring fields that share a byte.
  for (uint32_t i = 0; i < bits;) {
    const uint32_t bit = bitOffset + i;
    const uint32_t shift = bit % 8;
    const uint32_t take = std::min(8 - shift, bits - i);
    const uint32_t mask = ((1u << take) - 1) << shift;
    const uint32_t chunk = i < 32 ? (value >> i) << shift : 0;  // bits above 32 are written 0
    report[bit / 8] = static_cast<unsigned char>((report[bit / 8] & ~mask) | (chunk & mask));
    i += take;
  }
}

int64_t SignExtend(uint32_t value, uint32_t bits) {
  // Width 0 must leave here, since the shift by bits - 1 below would be undefined.
  if (bits == 0)
    return 0;
  if (bits >= 32)
    return static_cast<int32_t>(value);
  const uint32_t sign = 1u << (bits - 1);
  const uint32_t low = value & ((sign << 1) - 1);
  // With 8 bits, 0xFF has the sign bit 0x80 set and becomes 255 - 256 = -1.
  return (low & sign) ? int64_t{low} - (int64_t{sign} << 1) : int64_t{low};
}

int64_t ArrayPosition(const FieldLayout& layout, uint32_t raw) {
  // With a logical range of 1 to 101, raw 5 selects position 4 and raw 0 selects nothing.
  const int64_t value = layout.LogicalMin < 0 ? SignExtend(raw, layout.BitSize) : int64_t{raw};
  if (value < layout.LogicalMin || value > layout.LogicalMax)
    return -1;
  return value - layout.LogicalMin;
}

size_t CapAtPosition(const TypeView& type, uint32_t mainItem, int64_t position) {
  if (position < 0)
    return kNoCap;
  const auto layouts = type.ButtonLayout;
  const auto byItem = [](const FieldLayout& layout, uint32_t item) { return layout.MainItem < item; };
  const size_t first =
      std::lower_bound(layouts.begin(), layouts.end(), mainItem, byItem) - layouts.begin();
  size_t end = first;
  while (end < layouts.size() && layouts[end].MainItem == mainItem)
    ++end;
  // Within the item the caps come in reverse declaration order: ArrayBase descends, and the aliases
  // of a control precede its preferred usage.
  const auto above = std::partition_point(
      layouts.begin() + first, layouts.begin() + end,
      [position](const FieldLayout& layout) { return layout.ArrayBase > position; });
  // With bases 10 and 0 stored in that order, position 3 skips the first cap and starts at base 0.
  for (size_t i = above - layouts.begin(); i < end && layouts[i].ArrayBase <= position; ++i) {
    const HIDP_BUTTON_CAPS& caps = type.ButtonCaps[i];
    if (caps.IsAlias || !layouts[i].IsArray)
      continue;
    // The parser fills UsageMin and UsageMax alike for a single usage, so the count is 1 there
    // without testing IsRange.
    const int64_t count = int64_t{caps.Range.UsageMax} - caps.Range.UsageMin + 1;
    return position < layouts[i].ArrayBase + count ? i : kNoCap;
  }
  return kNoCap;
}

bool UsageAtPosition(const TypeView& type, uint32_t mainItem, int64_t position,
                     USAGE_AND_PAGE& usage) {
  const size_t index = CapAtPosition(type, mainItem, position);
  if (index == kNoCap)
    return false;
  const HIDP_BUTTON_CAPS& caps = type.ButtonCaps[index];
  usage.UsagePage = caps.UsagePage;
  usage.Usage = static_cast<USAGE>(caps.Range.UsageMin + (position - type.ButtonLayout[index].ArrayBase));
  return true;
}

uint32_t EmptyArrayValue(const TypeView& type, const FieldLayout& layout) {
  USAGE_AND_PAGE atZero{};
  // Zero already means empty if it selects no usage or usage 0. If usages 1 to 8 sit on logical 0
  // to 7 in a 4-bit slot, zero would press usage 1, so 8 is used instead.
  if (!UsageAtPosition(type, layout.MainItem, ArrayPosition(layout, 0), atZero) ||
      atZero.Usage == 0)
    return 0;
  const std::optional<int64_t> outside =
      ValueOutside(layout.LogicalMin, layout.LogicalMax, layout.BitSize);
  return outside ? static_cast<uint32_t>(*outside) : 0;
}

uint32_t NullValue(const HIDP_VALUE_CAPS& caps) {
  // A range that excludes 0 already makes 0 read as null.
  if (caps.LogicalMin > 0 || caps.LogicalMax < 0)
    return 0;
  const std::optional<int64_t> outside = ValueOutside(caps.LogicalMin, caps.LogicalMax, caps.BitSize);
  // A negative result keeps its two's complement bits: -128 becomes 0xFFFFFF80, and WriteBits
  // stores 0x80 in an 8-bit field.
  return outside ? static_cast<uint32_t>(*outside) : 0;
}

NTSTATUS CheckReportId(const TypeView& type, uint8_t id) {
  if (type.HasReportId(id))
    return HIDP_STATUS_SUCCESS;
  // The parser refuses a declared Report ID of 0, so an entry for 0 comes only from main items
  // with no Report ID in force.
  const bool usesIds = !type.HasReportId(0);
  return usesIds ? HIDP_STATUS_REPORT_DOES_NOT_EXIST : HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
}

NTSTATUS FindValueCap(const ReportContext& context, USAGE page, uint16_t linkCollection,
                      USAGE usage, ValueCapRef& found) {
  bool elsewhere = false;
  for (size_t i = 0; i < context.Type.ValueCaps.size(); ++i) {
    const HIDP_VALUE_CAPS& caps = context.Type.ValueCaps[i];
    if (caps.UsagePage != page || !LinkMatches(linkCollection, caps.LinkCollection) ||
        !CapsHoldUsage(caps, usage))
      continue;
    if (caps.ReportID != context.ReportId()) {
      // Keep searching, because a later cap may hold the same usage under this report's ID.
      elsewhere = true;
      continue;
    }
    // Both pointers lead into the preparsed block, so they last only as long as it does. Within a
    // main item the last-declared match is found first, as its caps are stored in reverse.
    found = {&caps, &context.Type.ValueLayout[i]};
    return HIDP_STATUS_SUCCESS;
  }
  return elsewhere ? HIDP_STATUS_INCOMPATIBLE_REPORT_ID : HIDP_STATUS_USAGE_NOT_FOUND;
}

}  // namespace hidparse::detail
