// hidparse/Data.cpp - whole-report services: HidP_GetData, HidP_SetData, HidP_MaxDataListLength and
// HidP_InitializeReportForID.
//
// GetData and SetData address controls by data index instead of usage: every button that is on, and
// every value, of the report named by byte 0. Usage value arrays have no place in a 32-bit RawValue:
// GetData passes them over and SetData refuses their index with IS_VALUE_ARRAY.
#include "hidparse/HidParse.h"
#include "hidparse/ReportAccess.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace hidparse {
namespace {

using detail::FieldLayout;
using detail::ReportContext;

// A range with several fields is no array, because its fields belong to different usages; only one
// usage repeated over several fields is.
bool IsValueArray(const HIDP_VALUE_CAPS& caps) { return !caps.IsRange && caps.ReportCount > 1; }

// A value cap that is no value array holds one value per usage, in its usage's first field (the one
// GetUsageValue reads); the fields past the end of a range repeat its last usage and add no value.
uint32_t ValueCount(const HIDP_VALUE_CAPS& caps) {
  // The sum is made in 32 bits, so a range of 0 to 0xFFFF gives 65536 and not 0. Usages 0x30 to
  // 0x32 over 5 fields give 3.
  return caps.IsRange ? uint32_t{caps.Range.UsageMax} - caps.Range.UsageMin + 1 : caps.ReportCount;
}

// The record is zeroed first so that the bytes beside On hold no leftovers.
HIDP_DATA ButtonData(uint16_t index) {
  HIDP_DATA data{};
  data.DataIndex = index;
  data.On = 1;
  return data;
}

// The value is the field's raw bits without sign extension: -1 in an 8-bit field arrives as 255.
HIDP_DATA ValueData(uint16_t index, uint32_t value) {
  HIDP_DATA data{};
  data.DataIndex = index;
  data.RawValue = value;
  return data;
}

// Appends an item for each pressed button of the report. A variable button has a field of its own
// that is on or off; an array slot instead holds a number that selects one of the item's controls.
// Two slots that name the same control give two items.
void CollectButtons(const ReportContext& context, std::vector<HIDP_DATA>& items) {
  const detail::TypeView& type = context.Type;
  // UINT32_MAX stands for "no array item yet". Only the last item read is remembered, so the caps
  // of one array item must stand next to each other for its slots to be read just once.
  uint32_t doneArrayItem = UINT32_MAX;
  for (size_t i = 0; i < type.ButtonCaps.size(); ++i) {
    const HIDP_BUTTON_CAPS& caps = type.ButtonCaps[i];
    const FieldLayout& layout = type.ButtonLayout[i];
    // An alias is another usage for a control that already has a cap, so counting it would report
    // that control twice.
    if (caps.IsAlias || caps.ReportID != context.ReportId())
      continue;
    if (layout.IsArray) {
      if (layout.MainItem == doneArrayItem)
        continue;  // the item's slots were read with its first cap
      doneArrayItem = layout.MainItem;
    }
    for (uint32_t field = 0; field < layout.ReportCount; ++field) {
      const uint32_t raw =
          detail::ReadBits(context.Report, detail::FieldBitOffset(layout, field), layout.BitSize);
      if (!layout.IsArray) {
        if (raw != 0)
          items.push_back(ButtonData(detail::DataIndexOfField(caps, field)));
        continue;
      }
      // The slot's number becomes a position in the item's whole usage list, and the cap covering
      // that position is looked up. It need not be cap i, as all slots are read while the item's
      // first cap is visited. A position no cap covers is skipped.
      const int64_t position = detail::ArrayPosition(layout, raw);
      const size_t index = detail::CapAtPosition(type, layout.MainItem, position);
      if (index == detail::kNoCap)
        continue;
      // Usage 0 means "no control" on every page.
      const HIDP_BUTTON_CAPS& holder = type.ButtonCaps[index];
      // ArrayBase is the position of the holder's first usage. With ArrayBase 4, UsageMin 0x10 and
      // position 6, the offset is 2 and the usage 0x12.
      const auto offset = static_cast<uint32_t>(position - type.ButtonLayout[index].ArrayBase);
      if (holder.Range.UsageMin + offset != 0)
        items.push_back(ButtonData(detail::DataIndexOfField(holder, offset)));
    }
  }
}

// Values are appended whatever they hold, zero included, whereas buttons appear only when on.
void CollectValues(const ReportContext& context, std::vector<HIDP_DATA>& items) {
  for (size_t i = 0; i < context.Type.ValueCaps.size(); ++i) {
    const HIDP_VALUE_CAPS& caps = context.Type.ValueCaps[i];
    const FieldLayout& layout = context.Type.ValueLayout[i];
    if (caps.IsAlias || caps.ReportID != context.ReportId() || IsValueArray(caps))
      continue;
    for (uint32_t field = 0; field < ValueCount(caps); ++field) {
      const uint32_t raw =
          detail::ReadBits(context.Report, detail::FieldBitOffset(layout, field), layout.BitSize);
      items.push_back(ValueData(detail::DataIndexOfField(caps, field), raw));
    }
  }
}

// Aliases are passed over so that an index leads to the same cap that GetData reports it from.
template <typename Caps>
bool HoldsIndex(const Caps& caps, uint16_t index) {
  return !caps.IsAlias && index >= caps.Range.DataIndexMin && index <= caps.Range.DataIndexMax;
}

// Writes one item into the report, looking for its index among the buttons first and then the
// values. The kind of cap found decides whether On or RawValue is read from the item.
NTSTATUS SetOne(const ReportContext& context, const HIDP_DATA& item) {
  const detail::TypeView& type = context.Type;
  if (item.DataIndex >= type.DataIndexCount)
    return HIDP_STATUS_DATA_INDEX_OUT_OF_RANGE;
  for (size_t i = 0; i < type.ButtonCaps.size(); ++i) {
    const HIDP_BUTTON_CAPS& caps = type.ButtonCaps[i];
    if (!HoldsIndex(caps, item.DataIndex))
      continue;
    // The index is valid but its control lives in another report. The search stops here, since
    // writing would alter unrelated bits of this report.
    if (caps.ReportID != context.ReportId())
      return HIDP_STATUS_DATA_INDEX_NOT_FOUND;
    // Index and usage run in step through a range: with UsageMin 1 and DataIndexMin 10, index 12
    // means usage 3.
    const auto usage = static_cast<USAGE>(caps.Range.UsageMin + (item.DataIndex - caps.Range.DataIndexMin));
    if (item.On)
      return detail::SetButton(context, i, usage);
    const NTSTATUS status = detail::UnsetButton(context, i, usage);
    // Switching off a button that is already off counts as success, so a caller can send the state
    // it wants without knowing the current one.
    return status == HIDP_STATUS_BUTTON_NOT_PRESSED ? HIDP_STATUS_SUCCESS : status;
  }
  for (size_t i = 0; i < type.ValueCaps.size(); ++i) {
    const HIDP_VALUE_CAPS& caps = type.ValueCaps[i];
    if (!HoldsIndex(caps, item.DataIndex))
      continue;
    if (caps.ReportID != context.ReportId())
      return HIDP_STATUS_DATA_INDEX_NOT_FOUND;
    if (IsValueArray(caps))
      return HIDP_STATUS_IS_VALUE_ARRAY;
    // In a range each usage has its own field, so index 22 with DataIndexMin 20 selects field 2; a
    // single value sits in field 0.
    const uint32_t field = caps.IsRange ? item.DataIndex - caps.Range.DataIndexMin : 0;
    detail::WriteBits(context.Report, detail::FieldBitOffset(type.ValueLayout[i], field),
                      caps.BitSize, item.RawValue);
    return HIDP_STATUS_SUCCESS;
  }
  return HIDP_STATUS_DATA_INDEX_NOT_FOUND;
}

// For calls that take the report ID from byte 0: the buffer is opened first, then that byte is
// checked against the report type. HidP_InitializeReportForID skips this helper because its byte 0
// is not yet written.
NTSTATUS OpenWholeReport(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data, char* report,
                         uint32_t length, ReportContext& context) {
  if (const NTSTATUS status = detail::OpenReport(type, data, report, length,
                                                 HIDP_STATUS_REPORT_DOES_NOT_EXIST, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  return detail::CheckReportId(context.Type, context.ReportId());
}

}  // namespace

NTSTATUS HidP_GetData(HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList, uint32_t* DataLength,
                      PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength) {
  ReportContext context;
  if (const NTSTATUS status = OpenWholeReport(ReportType, PreparsedData, Report, ReportLength, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (DataLength == nullptr || (DataList == nullptr && *DataLength != 0))
    return HIDP_STATUS_NULL;

  // Everything is collected before anything is copied, so the count is complete and a short buffer
  // receives the items with the lowest indexes.
  std::vector<HIDP_DATA> items;
  CollectButtons(context, items);
  CollectValues(context, items);
  // Collection yields buttons before values and array buttons in slot order; slots holding indexes
  // 5 and 3 come out as 3, 5.
  std::stable_sort(items.begin(), items.end(),
                   [](const HIDP_DATA& a, const HIDP_DATA& b) { return a.DataIndex < b.DataIndex; });

  const uint32_t room = *DataLength;
  const auto count = static_cast<uint32_t>(items.size());
  // A null list got this far only with room 0, so nothing is copied through it. A report with
  // nothing to list succeeds with a length of 0.
  std::copy_n(items.begin(), std::min(room, count), DataList);
  *DataLength = count;
  return count > room ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_SetData(HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList, uint32_t* DataLength,
                      PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength) {
  ReportContext context;
  if (const NTSTATUS status = OpenWholeReport(ReportType, PreparsedData, Report, ReportLength, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (DataLength == nullptr || (DataList == nullptr && *DataLength != 0))
    return HIDP_STATUS_NULL;
  // Items apply in order; on failure *DataLength names the failing item.
  for (uint32_t i = 0; i < *DataLength; ++i) {
    // Items already applied stay in the report. If the third item fails, *DataLength becomes 2 and
    // the first two remain written; on success the length is left alone.
    if (const NTSTATUS status = SetOne(context, DataList[i]); status != HIDP_STATUS_SUCCESS) {
      *DataLength = i;
      return status;
    }
  }
  return HIDP_STATUS_SUCCESS;
}

// Gives an upper bound for the items HidP_GetData can return. It adds up all report IDs of the
// type, so one report may need fewer. Bad data or a bad type gives 0, as there is no status to
// return.
uint32_t HidP_MaxDataListLength(HIDP_REPORT_TYPE ReportType, PHIDP_PREPARSED_DATA PreparsedData) {
  const detail::PreparsedView view = detail::PreparsedView::Open(PreparsedData);
  if (!view.Valid() || !detail::IsValidReportType(ReportType))
    return 0;
  const detail::TypeView type = view.Type(ReportType);
  std::set<uint32_t> arrayItems;
  uint32_t total = 0;
  for (size_t i = 0; i < type.ButtonCaps.size(); ++i) {
    const FieldLayout& layout = type.ButtonLayout[i];
    // An array item yields at most one button per slot however many caps describe it, so the set
    // lets only its first cap count: 6 slots shared by three caps add 6, not 18.
    if (type.ButtonCaps[i].IsAlias || (layout.IsArray && !arrayItems.insert(layout.MainItem).second))
      continue;
    total += layout.ReportCount;
  }
  for (size_t i = 0; i < type.ValueCaps.size(); ++i) {
    const HIDP_VALUE_CAPS& caps = type.ValueCaps[i];
    if (!caps.IsAlias && !IsValueArray(caps))
      total += ValueCount(caps);
  }
  return total;
}

NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE ReportType, uint8_t ReportID,
                                    PHIDP_PREPARSED_DATA PreparsedData, char* Report,
                                    uint32_t ReportLength) {
  ReportContext context;
  if (const NTSTATUS status = detail::OpenReport(ReportType, PreparsedData, Report, ReportLength,
                                                 HIDP_STATUS_REPORT_DOES_NOT_EXIST, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  // The ID is checked before the buffer is cleared, so a refused call leaves the caller's report
  // as it was.
  if (!context.Type.HasReportId(ReportID))
    return HIDP_STATUS_REPORT_DOES_NOT_EXIST;

  std::memset(context.Report, 0, ReportLength);
  context.Report[0] = ReportID;
  // Zero is every field's default, except where it would mean something: values with a null state
  // start null, array slots start empty.
  for (size_t i = 0; i < context.Type.ValueCaps.size(); ++i) {
    const HIDP_VALUE_CAPS& caps = context.Type.ValueCaps[i];
    if (caps.ReportID != ReportID || !caps.HasNull)
      continue;
    // This runs over ReportCount and not ValueCount, so value arrays and the fields past the end
    // of a range start null as well.
    for (uint32_t field = 0; field < caps.ReportCount; ++field)
      detail::WriteBits(context.Report, detail::FieldBitOffset(context.Type.ValueLayout[i], field),
                        caps.BitSize, detail::NullValue(caps));
  }
  for (size_t i = 0; i < context.Type.ButtonCaps.size(); ++i) {
    const FieldLayout& layout = context.Type.ButtonLayout[i];
    if (context.Type.ButtonCaps[i].ReportID != ReportID || !layout.IsArray)
      continue;
    // When the empty value is 0 the cleared buffer already holds it, and the loop ends without
    // writing.
    const uint32_t empty = detail::EmptyArrayValue(context.Type, layout);
    for (uint32_t slot = 0; slot < layout.ReportCount && empty != 0; ++slot)
      detail::WriteBits(context.Report, detail::FieldBitOffset(layout, slot), layout.BitSize, empty);
  }
  return HIDP_STATUS_SUCCESS;
}

}  // namespace hidparse
