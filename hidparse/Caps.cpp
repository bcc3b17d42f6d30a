// hidparse/Caps.cpp - HidP_GetCaps, the link-collection nodes, the button and value caps and the
// extended attributes of a data index.
//
// These hand out the records the parser stored, filtered as the HidP documentation describes: usage
// page, link collection and usage 0 match anything, HIDP_LINK_COLLECTION_ROOT names the top-level
// collection's node.
#include "hidparse/HidParse.h"
#include "hidparse/PreparsedData.h"
#include "hidparse/ReportAccess.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace hidparse {
namespace {

using detail::PreparsedView;

// A cap must pass all three filters, and a filter of 0 passes by itself. Page 0 with usage 0x30
// therefore finds that usage on whatever page a cap has.
template <typename Caps>
bool CapsMatch(const Caps& caps, USAGE page, uint16_t linkCollection, USAGE usage) {
  return (page == 0 || caps.UsagePage == page) &&
         detail::LinkMatches(linkCollection, caps.LinkCollection) &&
         (usage == 0 || detail::CapsHoldUsage(caps, usage));
}

// Copies the matching caps that fit; *length becomes the number of matches.
template <typename Caps>
NTSTATUS CopyMatchingCaps(std::span<const Caps> all, USAGE page, uint16_t linkCollection,
                          USAGE usage, Caps* out, uint16_t* length) {
  // A null output is accepted only with a length of 0, which makes the call a size query: with
  // three matches nothing is copied, *length becomes 3 and the status is BUFFER_TOO_SMALL.
  if (length == nullptr || (out == nullptr && *length != 0))
    return HIDP_STATUS_NULL;
  if (all.empty()) {
    *length = 0;
    return HIDP_STATUS_USAGE_NOT_FOUND;
  }
  // The caller's capacity has to be saved here, because *length is overwritten with the match
  // count before the final comparison.
  const uint16_t room = *length;
  uint16_t matches = 0;
  for (const Caps& caps : all) {
    if (!CapsMatch(caps, page, linkCollection, usage))
      continue;
    // Counting goes on after the buffer is full, so the caller learns the size it needs. With room
    // for 2 and 5 matches, the first two are copied, in table order, and *length becomes 5.
    if (matches < room)
      out[matches] = caps;
    ++matches;
  }
  *length = matches;
  // No match is reported as USAGE_NOT_FOUND rather than as an empty success, in a size query as
  // well.
  if (matches == 0)
    return HIDP_STATUS_USAGE_NOT_FOUND;
  return matches > room ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

// Shared entry check of the caps queries. The data is tested before the report type, so when both
// are bad the caller sees INVALID_PREPARSED_DATA. Callers index view.Type only after success, as
// the type is known to be valid only then.
NTSTATUS OpenForCaps(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data, PreparsedView& view) {
  view = PreparsedView::Open(data);
  if (!view.Valid())
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!detail::IsValidReportType(type))
    return HIDP_STATUS_INVALID_REPORT_TYPE;
  return HIDP_STATUS_SUCCESS;
}

}  // namespace

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities) {
  const PreparsedView view = PreparsedView::Open(PreparsedData);
  if (!view.Valid())
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (Capabilities == nullptr)
    return HIDP_STATUS_NULL;
  *Capabilities = view.Caps();
  return HIDP_STATUS_SUCCESS;
}

// Unlike the caps queries, this one copies all nodes or none. With 4 nodes and room for 3, the
// array stays untouched, the length becomes 4 and the status is BUFFER_TOO_SMALL.
NTSTATUS HidP_GetLinkCollectionNodes(PHIDP_LINK_COLLECTION_NODE LinkCollectionNodes,
                                     uint32_t* LinkCollectionNodesLength,
                                     PHIDP_PREPARSED_DATA PreparsedData) {
  const PreparsedView view = PreparsedView::Open(PreparsedData);
  if (!view.Valid())
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (LinkCollectionNodesLength == nullptr)
    return HIDP_STATUS_NULL;
  const std::span<const HIDP_LINK_COLLECTION_NODE> nodes = view.Nodes();
  // The size is compared before the array pointer is tested, so a caller can pass a null array
  // with length 0 to learn how many nodes there are.
  if (*LinkCollectionNodesLength < nodes.size()) {
    *LinkCollectionNodesLength = static_cast<uint32_t>(nodes.size());
    return HIDP_STATUS_BUFFER_TOO_SMALL;
  }
  if (LinkCollectionNodes == nullptr)
    return HIDP_STATUS_NULL;
  for (size_t i = 0; i < nodes.size(); ++i)
    LinkCollectionNodes[i] = nodes[i];
  *LinkCollectionNodesLength = static_cast<uint32_t>(nodes.size());
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                    uint16_t LinkCollection, USAGE Usage,
                                    PHIDP_BUTTON_CAPS ButtonCaps, uint16_t* ButtonCapsLength,
                                    PHIDP_PREPARSED_DATA PreparsedData) {
  PreparsedView view;
  if (const NTSTATUS status = OpenForCaps(ReportType, PreparsedData, view);
      status != HIDP_STATUS_SUCCESS)
    return status;
  return CopyMatchingCaps(view.Type(ReportType).ButtonCaps, UsagePage, LinkCollection, Usage,
                          ButtonCaps, ButtonCapsLength);
}

// The three zeros are the filters for page, link collection and usage; all of them match anything,
// so every button cap of the report type is returned.
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                            uint16_t* ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
  return HidP_GetSpecificButtonCaps(ReportType, 0, 0, 0, ButtonCaps, ButtonCapsLength,
                                    PreparsedData);
}

NTSTATUS HidP_GetSpecificValueCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                   uint16_t LinkCollection, USAGE Usage,
                                   PHIDP_VALUE_CAPS ValueCaps, uint16_t* ValueCapsLength,
                                   PHIDP_PREPARSED_DATA PreparsedData) {
  PreparsedView view;
  if (const NTSTATUS status = OpenForCaps(ReportType, PreparsedData, view);
      status != HIDP_STATUS_SUCCESS)
    return status;
  return CopyMatchingCaps(view.Type(ReportType).ValueCaps, UsagePage, LinkCollection, Usage,
                          ValueCaps, ValueCapsLength);
}

NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                           uint16_t* ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
  return HidP_GetSpecificValueCaps(ReportType, 0, 0, 0, ValueCaps, ValueCapsLength, PreparsedData);
}

NTSTATUS HidP_GetExtendedAttributes(HIDP_REPORT_TYPE ReportType, uint16_t DataIndex,
                                    PHIDP_PREPARSED_DATA PreparsedData,
                                    PHIDP_EXTENDED_ATTRIBUTES Attributes,
                                    uint32_t* LengthAttributes) {
  PreparsedView view;
  if (const NTSTATUS status = OpenForCaps(ReportType, PreparsedData, view);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (LengthAttributes == nullptr)
    return HIDP_STATUS_NULL;

  // The layout of the cap that holds the data index, button or value.
  const detail::TypeView type = view.Type(ReportType);
  // Null means "not found yet": it ends both loops at the first hit, and if it survives them no
  // cap holds the index.
  const detail::FieldLayout* layout = nullptr;
  // Range is read without looking at IsRange, so the test relies on both ends of the index range
  // being filled in for single-usage caps too.
  auto holds = [DataIndex](const auto& caps) {
    return DataIndex >= caps.Range.DataIndexMin && DataIndex <= caps.Range.DataIndexMax;
  };
  // Caps and layouts are parallel arrays: entry i of one describes entry i of the other, so they
  // must keep the same order and length.
  for (size_t i = 0; i < type.ButtonCaps.size() && layout == nullptr; ++i)
    if (holds(type.ButtonCaps[i]))
      layout = &type.ButtonLayout[i];
  for (size_t i = 0; i < type.ValueCaps.size() && layout == nullptr; ++i)
    if (holds(type.ValueCaps[i]))
      layout = &type.ValueLayout[i];
  if (layout == nullptr)
    return HIDP_STATUS_DATA_INDEX_NOT_FOUND;

  // The tokens follow the fixed head, starting at Data.
  constexpr size_t head = offsetof(HIDP_EXTENDED_ATTRIBUTES, Data);
  const size_t needed = head + layout->UnknownCount * sizeof(HIDP_UNKNOWN_TOKEN);
  // The capacity is read before the length is replaced. From here on the caller gets the full size
  // needed, whatever status follows.
  const size_t room = *LengthAttributes;
  *LengthAttributes = static_cast<uint32_t>(needed);
  // Without room for the fixed head nothing is written. The test also comes before the pointer
  // check, so null attributes with length 0 serve as a size query, and it keeps room - head below
  // from wrapping around.
  if (room < head)
    return HIDP_STATUS_BUFFER_TOO_SMALL;
  if (Attributes == nullptr)
    return HIDP_STATUS_NULL;

  // Only whole tokens are copied: if the cap has 3 and the space after the head would hold two and
  // a half, fit is 2 and the status is BUFFER_TOO_SMALL.
  const size_t fit = std::min<size_t>(layout->UnknownCount, (room - head) / sizeof(HIDP_UNKNOWN_TOKEN));
  auto* bytes = reinterpret_cast<unsigned char*>(Attributes);
  // Only the head is cleared, not sizeof the record, since the caller's buffer may end right after
  // the head.
  std::memset(bytes, 0, head);
  // This counts the tokens copied, not those the cap has; a caller with a short buffer learns the
  // full need from the length.
  Attributes->NumGlobalUnknowns = static_cast<uint8_t>(fit);
  // The pointer leads into the caller's own buffer, so a copy of that buffer made elsewhere would
  // still point at the original.
  Attributes->GlobalUnknowns = reinterpret_cast<PHIDP_UNKNOWN_TOKEN>(bytes + head);
  const std::span<const HIDP_UNKNOWN_TOKEN> tokens = view.Unknowns();
  // All caps share one token table; UnknownFirst is where this cap's run of UnknownCount tokens
  // begins.
  for (size_t i = 0; i < fit; ++i)
    std::memcpy(bytes + head + i * sizeof(HIDP_UNKNOWN_TOKEN), &tokens[layout->UnknownFirst + i],
                sizeof(HIDP_UNKNOWN_TOKEN));
  return fit < layout->UnknownCount ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

}  // namespace hidparse
