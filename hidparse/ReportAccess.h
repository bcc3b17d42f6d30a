// hidparse/ReportAccess.h - what every report-reading and report-writing HidP service shares.
//
// Private to hidparse. The services check their arguments in one order (preparsed data, report type,
// report length, report ID), find caps by usage page, link collection and usage, and read or write
// little-endian bit fields of a report (HID 1.11, 8.4: the first field starts at the lowest bit).
#pragma once

#include "hidparse/PreparsedData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace hidparse::detail {

// A report checked against the preparsed data: the right length for its type.
struct ReportContext {
  PreparsedView View;
  TypeView Type;
  unsigned char* Report = nullptr;
  uint32_t Length = 0;

  uint8_t ReportId() const { return Report[0]; }
};

// Checks the preparsed data, the report type and the report's length, in this order. A report type
// the collection has no report of answers `noReport`.
NTSTATUS OpenReport(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data, char* report, uint32_t length,
                    NTSTATUS noReport, ReportContext& context);

// LinkCollection argument: 0 matches any node, HIDP_LINK_COLLECTION_ROOT node 0, else that node.
bool LinkMatches(uint16_t filter, uint16_t linkCollection);

// Usage 0 in the caps services matches any usage; elsewhere usages match exactly.
template <typename Caps>
bool CapsHoldUsage(const Caps& caps, USAGE usage) {
  if (caps.IsRange)
    return usage >= caps.Range.UsageMin && usage <= caps.Range.UsageMax;
  return usage == caps.NotRange.Usage;
}

// The field that carries `usage` in a variable cap holding it: a range has one field per usage, a
// single usage names the cap's first field.
template <typename Caps>
uint32_t FieldOfUsage(const Caps& caps, USAGE usage) {
  return caps.IsRange ? uint32_t{usage} - caps.Range.UsageMin : 0;
}

// The other way, from a field of a variable cap to its usage's position in the cap: a range gives each
// field the next usage and the fields past its end its last usage; a single usage names every field.
template <typename Caps>
uint32_t UsageOffsetOfField(const Caps& caps, uint32_t field) {
  if (!caps.IsRange)
    return 0;
  return std::min<uint32_t>(field, uint32_t{caps.Range.UsageMax} - caps.Range.UsageMin);
}

template <typename Caps>
USAGE UsageOfField(const Caps& caps, uint32_t field) {
  if (!caps.IsRange)
    return caps.NotRange.Usage;
  return static_cast<USAGE>(caps.Range.UsageMin + UsageOffsetOfField(caps, field));
}

template <typename Caps>
uint16_t DataIndexOfField(const Caps& caps, uint32_t field) {
  if (!caps.IsRange)
    return caps.NotRange.DataIndex;
  return static_cast<uint16_t>(caps.Range.DataIndexMin + UsageOffsetOfField(caps, field));
}

uint32_t FieldBitOffset(const FieldLayout& layout, uint32_t field);

// Reads the low 32 bits of a field of `bits` bits at `bitOffset`; writes the low bits of a value.
uint32_t ReadBits(const unsigned char* report, uint32_t bitOffset, uint32_t bits);
void WriteBits(unsigned char* report, uint32_t bitOffset, uint32_t bits, uint32_t value);
int64_t SignExtend(uint32_t value, uint32_t bits);

// Array slots: the usage-list position a slot value selects, or -1 for none (outside the logical
// range); the usage at a position of an array item (false when no cap covers it, alias caps skipped);
// and the value that leaves a slot empty.
int64_t ArrayPosition(const FieldLayout& layout, uint32_t raw);
// The non-alias button cap of an array item that covers a usage-list position, or kNoCap. The caps of
// one main item are contiguous in the caps array and main items ascend, so this is a binary search.
constexpr size_t kNoCap = SIZE_MAX;
size_t CapAtPosition(const TypeView& type, uint32_t mainItem, int64_t position);
bool UsageAtPosition(const TypeView& type, uint32_t mainItem, int64_t position,
                     USAGE_AND_PAGE& usage);
uint32_t EmptyArrayValue(const TypeView& type, const FieldLayout& layout);

// The raw value that a value field reads as out of its logical range (its null value), for fields
// with a null state; 0 when the field has no room for one.
uint32_t NullValue(const HIDP_VALUE_CAPS& caps);

// The first value cap in the report's report ID that matches; USAGE_NOT_FOUND when none matches at
// all, INCOMPATIBLE_REPORT_ID when matches exist only under other report IDs.
NTSTATUS FindValueCap(const ReportContext& context, USAGE page, uint16_t linkCollection,
                      USAGE usage, ValueCapRef& found);

// Turns on or off the button `usage` of the button cap at `index` (which holds it) in the report.
// Setting fills a free array slot (BUFFER_TOO_SMALL when none is left); unsetting a button that is
// off gives BUTTON_NOT_PRESSED.
NTSTATUS SetButton(const ReportContext& context, size_t index, USAGE usage);
NTSTATUS UnsetButton(const ReportContext& context, size_t index, USAGE usage);

// The report ID byte against the report IDs of the report type: INCOMPATIBLE_REPORT_ID for a
// non-zero byte where the type uses no report IDs, REPORT_DOES_NOT_EXIST for an unknown ID.
NTSTATUS CheckReportId(const TypeView& type, uint8_t id);

}  // namespace hidparse::detail
