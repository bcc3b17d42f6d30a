// hidparse/Usages.cpp - the button services: HidP_GetUsages, HidP_GetUsagesEx, HidP_SetUsages,
// HidP_UnsetUsages and HidP_MaxUsageListLength.
//
// A button is a one-bit field of a variable main item or a slot of an array main item (HID 1.11,
// 6.2.2.5). A variable button is on when its bit is 1; an array slot holds the position of a usage in
// the item's usage list, offset by the logical minimum, and a value outside the logical range (or one
// naming usage 0) means no usage. Aliases of a control are reported by their preferred usage only.
#include "hidparse/HidParse.h"
#include "hidparse/ReportAccess.h"

#include <set>

namespace hidparse {
namespace {

using detail::FieldLayout;
using detail::ReportContext;

// Calls emit(usageAndPage) for every button that is on in the report, among the non-alias caps that
// pass `filter`. USAGE_NOT_FOUND when no cap passes, INCOMPATIBLE_REPORT_ID when none passes in the
// report's report ID.
template <typename Filter, typename Emit>
NTSTATUS ForEachPressed(const ReportContext& context, Filter filter, Emit emit) {
  bool found = false, foundHere = false;
  uint32_t doneArrayItem = UINT32_MAX;
  const detail::TypeView& type = context.Type;
  for (size_t i = 0; i < type.ButtonCaps.size(); ++i) {
    const HIDP_BUTTON_CAPS& caps = type.ButtonCaps[i];
    const FieldLayout& layout = type.ButtonLayout[i];
    if (caps.IsAlias || !filter(caps))
      continue;
    found = true;
    if (caps.ReportID != context.ReportId())
      continue;
    foundHere = true;
    if (layout.IsArray) {
      // The slots of an array item are read once, whichever of its caps comes first.
      if (layout.MainItem == doneArrayItem)
        continue;
      doneArrayItem = layout.MainItem;
    }
    for (uint32_t field = 0; field < layout.ReportCount; ++field) {
      const uint32_t raw =
          detail::ReadBits(context.Report, detail::FieldBitOffset(layout, field), layout.BitSize);
      if (!layout.IsArray) {
        const USAGE usage = detail::UsageOfField(caps, field);
        if (raw != 0 && usage != 0)
          emit(USAGE_AND_PAGE{usage, caps.UsagePage});
        continue;
      }
      USAGE_AND_PAGE usage{};
      const int64_t position = detail::ArrayPosition(layout, raw);
      const size_t index = detail::CapAtPosition(type, layout.MainItem, position);
      if (index != detail::kNoCap && filter(type.ButtonCaps[index]) &&
          detail::UsageAtPosition(type, layout.MainItem, position, usage) && usage.Usage != 0)
        emit(usage);
    }
  }
  if (!found)
    return HIDP_STATUS_USAGE_NOT_FOUND;
  return foundHere ? HIDP_STATUS_SUCCESS : HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
}

// Fills a caller's list from ForEachPressed; too small a list is filled and *length set to the count.
template <typename Item, typename Convert, typename Filter>
NTSTATUS CollectPressed(const ReportContext& context, Filter filter, Item* list, uint32_t* length,
                        Convert convert) {
  const uint32_t room = *length;
  uint32_t count = 0;
  const NTSTATUS status = ForEachPressed(context, filter, [&](USAGE_AND_PAGE usage) {
    if (count < room)
      list[count] = convert(usage);
    ++count;
  });
  if (status != HIDP_STATUS_SUCCESS) {
    *length = 0;
    return status;
  }
  *length = count;
  return count > room ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

// The button cap that holds a usage, preferring the report's report ID.
NTSTATUS FindButtonCap(const ReportContext& context, USAGE page, uint16_t linkCollection,
                       USAGE usage, size_t& index) {
  bool elsewhere = false;
  for (size_t i = 0; i < context.Type.ButtonCaps.size(); ++i) {
    const HIDP_BUTTON_CAPS& caps = context.Type.ButtonCaps[i];
    if (caps.UsagePage != page || !detail::LinkMatches(linkCollection, caps.LinkCollection) ||
        !detail::CapsHoldUsage(caps, usage))
      continue;
    if (caps.ReportID != context.ReportId()) {
      elsewhere = true;
      continue;
    }
    index = i;
    return HIDP_STATUS_SUCCESS;
  }
  return elsewhere ? HIDP_STATUS_INCOMPATIBLE_REPORT_ID : HIDP_STATUS_USAGE_NOT_FOUND;
}

// The slot of an array item that holds a usage-list position, or -1.
int64_t SlotHolding(const ReportContext& context, const FieldLayout& layout, int64_t position) {
  for (uint32_t slot = 0; slot < layout.ReportCount; ++slot) {
    const uint32_t raw =
        detail::ReadBits(context.Report, detail::FieldBitOffset(layout, slot), layout.BitSize);
    if (detail::ArrayPosition(layout, raw) == position)
      return slot;
  }
  return -1;
}

// The first slot that names no usage. Slots mostly repeat one value (all empty, or all keys held), so
// the usage lookup of the last position is kept.
int64_t EmptySlot(const ReportContext& context, const FieldLayout& layout) {
  int64_t lastPosition = -1;
  bool lastEmpty = true;
  for (uint32_t slot = 0; slot < layout.ReportCount; ++slot) {
    const uint32_t raw =
        detail::ReadBits(context.Report, detail::FieldBitOffset(layout, slot), layout.BitSize);
    const int64_t position = detail::ArrayPosition(layout, raw);
    if (position < 0)
      return slot;
    if (position != lastPosition) {
      USAGE_AND_PAGE usage{};
      lastEmpty = !detail::UsageAtPosition(context.Type, layout.MainItem, position, usage) ||
                  usage.Usage == 0;
      lastPosition = position;
    }
    if (lastEmpty)
      return slot;
  }
  return -1;
}

}  // namespace
}  // namespace hidparse

namespace hidparse::detail {

NTSTATUS SetButton(const ReportContext& context, size_t index, USAGE usage) {
  const HIDP_BUTTON_CAPS& caps = context.Type.ButtonCaps[index];
  const FieldLayout& layout = context.Type.ButtonLayout[index];
  if (!layout.IsArray) {
    const uint32_t field = detail::FieldOfUsage(caps, usage);
    detail::WriteBits(context.Report, detail::FieldBitOffset(layout, field), layout.BitSize, 1);
    return HIDP_STATUS_SUCCESS;
  }
  const int64_t position = layout.ArrayBase + detail::FieldOfUsage(caps, usage);
  const int64_t value = layout.LogicalMin + position;
  if (value > layout.LogicalMax)
    return HIDP_STATUS_VALUE_OUT_OF_RANGE;
  if (SlotHolding(context, layout, position) >= 0)
    return HIDP_STATUS_SUCCESS;
  const int64_t slot = EmptySlot(context, layout);
  if (slot < 0)
    return HIDP_STATUS_BUFFER_TOO_SMALL;  // every slot of the array is in use
  detail::WriteBits(context.Report, detail::FieldBitOffset(layout, static_cast<uint32_t>(slot)),
                    layout.BitSize, static_cast<uint32_t>(value));
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS UnsetButton(const ReportContext& context, size_t index, USAGE usage) {
  const HIDP_BUTTON_CAPS& caps = context.Type.ButtonCaps[index];
  const FieldLayout& layout = context.Type.ButtonLayout[index];
  if (!layout.IsArray) {
    const uint32_t bit = detail::FieldBitOffset(layout, detail::FieldOfUsage(caps, usage));
    if (detail::ReadBits(context.Report, bit, layout.BitSize) == 0)
      return HIDP_STATUS_BUTTON_NOT_PRESSED;
    detail::WriteBits(context.Report, bit, layout.BitSize, 0);
    return HIDP_STATUS_SUCCESS;
  }
  const int64_t slot =
      SlotHolding(context, layout, layout.ArrayBase + detail::FieldOfUsage(caps, usage));
  if (slot < 0)
    return HIDP_STATUS_BUTTON_NOT_PRESSED;
  detail::WriteBits(context.Report, detail::FieldBitOffset(layout, static_cast<uint32_t>(slot)),
                    layout.BitSize, detail::EmptyArrayValue(context.Type, layout));
  return HIDP_STATUS_SUCCESS;
}

}  // namespace hidparse::detail

namespace hidparse {
namespace {

// SetUsages and UnsetUsages: each usage in turn; on failure *UsageLength names the failing entry.
// Usage 0 names no button and is passed over.
template <typename Change>
NTSTATUS ChangeUsages(HIDP_REPORT_TYPE type, USAGE page, uint16_t linkCollection, PUSAGE list,
                      uint32_t* length, PHIDP_PREPARSED_DATA data, char* report,
                      uint32_t reportLength, Change change) {
  ReportContext context;
  if (const NTSTATUS status = detail::OpenReport(type, data, report, reportLength,
                                                 HIDP_STATUS_USAGE_NOT_FOUND, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (length == nullptr || (list == nullptr && *length != 0))
    return HIDP_STATUS_NULL;
  for (uint32_t i = 0; i < *length; ++i) {
    if (list[i] == 0)
      continue;
    size_t index = 0;
    NTSTATUS status = FindButtonCap(context, page, linkCollection, list[i], index);
    if (status == HIDP_STATUS_SUCCESS)
      status = change(context, index, list[i]);
    if (status != HIDP_STATUS_SUCCESS) {
      *length = i;
      return status;
    }
  }
  return HIDP_STATUS_SUCCESS;
}

}  // namespace

NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                        PUSAGE UsageList, uint32_t* UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                        char* Report, uint32_t ReportLength) {
  ReportContext context;
  if (const NTSTATUS status = detail::OpenReport(ReportType, PreparsedData, Report, ReportLength,
                                                 HIDP_STATUS_USAGE_NOT_FOUND, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (UsageLength == nullptr || (UsageList == nullptr && *UsageLength != 0))
    return HIDP_STATUS_NULL;
  auto filter = [&](const HIDP_BUTTON_CAPS& caps) {
    return caps.UsagePage == UsagePage && detail::LinkMatches(LinkCollection, caps.LinkCollection);
  };
  return CollectPressed(context, filter, UsageList, UsageLength,
                        [](USAGE_AND_PAGE usage) { return usage.Usage; });
}

NTSTATUS HidP_GetUsagesEx(HIDP_REPORT_TYPE ReportType, uint16_t LinkCollection,
                          PUSAGE_AND_PAGE ButtonList, uint32_t* UsageLength,
                          PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength) {
  ReportContext context;
  if (const NTSTATUS status = detail::OpenReport(ReportType, PreparsedData, Report, ReportLength,
                                                 HIDP_STATUS_USAGE_NOT_FOUND, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (UsageLength == nullptr || (ButtonList == nullptr && *UsageLength != 0))
    return HIDP_STATUS_NULL;
  auto filter = [&](const HIDP_BUTTON_CAPS& caps) {
    return detail::LinkMatches(LinkCollection, caps.LinkCollection);
  };
  return CollectPressed(context, filter, ButtonList, UsageLength,
                        [](USAGE_AND_PAGE usage) { return usage; });
}

NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                        PUSAGE UsageList, uint32_t* UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                        char* Report, uint32_t ReportLength) {
  return ChangeUsages(ReportType, UsagePage, LinkCollection, UsageList, UsageLength, PreparsedData,
                      Report, ReportLength, detail::SetButton);
}

NTSTATUS HidP_UnsetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                          PUSAGE UsageList, uint32_t* UsageLength,
                          PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength) {
  return ChangeUsages(ReportType, UsagePage, LinkCollection, UsageList, UsageLength, PreparsedData,
                      Report, ReportLength, detail::UnsetButton);
}

uint32_t HidP_MaxUsageListLength(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                 PHIDP_PREPARSED_DATA PreparsedData) {
  const detail::PreparsedView view = detail::PreparsedView::Open(PreparsedData);
  if (!view.Valid() || !detail::IsValidReportType(ReportType))
    return 0;
  // A variable cap can report each of its fields; an array item at most one usage per slot.
  const detail::TypeView type = view.Type(ReportType);
  std::set<uint32_t> arrayItems;
  uint32_t total = 0;
  for (size_t i = 0; i < type.ButtonCaps.size(); ++i) {
    const HIDP_BUTTON_CAPS& caps = type.ButtonCaps[i];
    const FieldLayout& layout = type.ButtonLayout[i];
    if (caps.IsAlias || (UsagePage != 0 && caps.UsagePage != UsagePage))
      continue;
    if (layout.IsArray && !arrayItems.insert(layout.MainItem).second)
      continue;
    total += layout.ReportCount;
  }
  return total;
}

}  // namespace hidparse
