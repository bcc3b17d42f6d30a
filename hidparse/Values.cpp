// hidparse/Values.cpp - the value services: raw, scaled and array usage values, read and written.
//
// A value is a field of a variable main item wider than one bit. Raw values are returned as they stand
// (no sign extension); scaled values map the logical range onto the physical range (HID 1.11, 6.2.2.7)
// and treat the field as signed when the logical minimum is negative. A usage value array is a single
// usage with several fields; its fields are moved as one packed run of bits.
#include "hidparse/HidParse.h"
#include "hidparse/ReportAccess.h"

#include <algorithm>

namespace hidparse {
namespace {

using detail::ReportContext;
using detail::ValueCapRef;

bool IsValueArray(const HIDP_VALUE_CAPS& caps) { return !caps.IsRange && caps.ReportCount > 1; }

// Opens the report and finds the value cap; the lookup every value service starts with.
NTSTATUS FindValue(HIDP_REPORT_TYPE type, USAGE page, uint16_t linkCollection, USAGE usage,
                   PHIDP_PREPARSED_DATA data, char* report, uint32_t length, ReportContext& context,
                   ValueCapRef& found) {
  if (const NTSTATUS status = detail::OpenReport(type, data, report, length,
                                                 HIDP_STATUS_USAGE_NOT_FOUND, context);
      status != HIDP_STATUS_SUCCESS)
    return status;
  return detail::FindValueCap(context, page, linkCollection, usage, found);
}

uint32_t FieldOffset(const ValueCapRef& found, USAGE usage) {
  return detail::FieldBitOffset(*found.Layout, detail::FieldOfUsage(*found.Caps, usage));
}

bool UsableExtents(const HIDP_VALUE_CAPS& caps) {
  return caps.LogicalMin < caps.LogicalMax && caps.PhysicalMin < caps.PhysicalMax;
}

// (value - fromMin) * (toMax - toMin) / (fromMax - fromMin) + toMin for value in [fromMin, fromMax];
// every difference fits 32 unsigned bits, so the product fits 64.
int64_t Rescale(int64_t value, int64_t fromMin, int64_t fromMax, int64_t toMin, int64_t toMax) {
  const uint64_t product = static_cast<uint64_t>(value - fromMin) * static_cast<uint64_t>(toMax - toMin);
  return toMin + static_cast<int64_t>(product / static_cast<uint64_t>(fromMax - fromMin));
}

}  // namespace

NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                            USAGE Usage, uint32_t* UsageValue, PHIDP_PREPARSED_DATA PreparsedData,
                            char* Report, uint32_t ReportLength) {
  ReportContext context;
  ValueCapRef found{};
  if (const NTSTATUS status = FindValue(ReportType, UsagePage, LinkCollection, Usage, PreparsedData,
                                        Report, ReportLength, context, found);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (UsageValue == nullptr)
    return HIDP_STATUS_NULL;
  if (IsValueArray(*found.Caps))
    return HIDP_STATUS_IS_VALUE_ARRAY;
  *UsageValue = detail::ReadBits(context.Report, FieldOffset(found, Usage), found.Caps->BitSize);
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                  uint16_t LinkCollection, USAGE Usage, int32_t* UsageValue,
                                  PHIDP_PREPARSED_DATA PreparsedData, char* Report,
                                  uint32_t ReportLength) {
  ReportContext context;
  ValueCapRef found{};
  if (const NTSTATUS status = FindValue(ReportType, UsagePage, LinkCollection, Usage, PreparsedData,
                                        Report, ReportLength, context, found);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (UsageValue == nullptr)
    return HIDP_STATUS_NULL;
  const HIDP_VALUE_CAPS& caps = *found.Caps;
  if (IsValueArray(caps))
    return HIDP_STATUS_IS_VALUE_ARRAY;
  *UsageValue = 0;
  if (!UsableExtents(caps))
    return HIDP_STATUS_BAD_LOG_PHY_VALUES;

  const uint32_t raw = detail::ReadBits(context.Report, FieldOffset(found, Usage), caps.BitSize);
  const int64_t value = caps.LogicalMin < 0 ? detail::SignExtend(raw, caps.BitSize) : int64_t{raw};
  // Outside the logical range a field with a null state reads as null, any other as out of range.
  if (value < caps.LogicalMin || value > caps.LogicalMax)
    return caps.HasNull ? HIDP_STATUS_NULL : HIDP_STATUS_VALUE_OUT_OF_RANGE;
  *UsageValue = static_cast<int32_t>(
      Rescale(value, caps.LogicalMin, caps.LogicalMax, caps.PhysicalMin, caps.PhysicalMax));
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                            USAGE Usage, uint32_t UsageValue, PHIDP_PREPARSED_DATA PreparsedData,
                            char* Report, uint32_t ReportLength) {
  ReportContext context;
  ValueCapRef found{};
  if (const NTSTATUS status = FindValue(ReportType, UsagePage, LinkCollection, Usage, PreparsedData,
                                        Report, ReportLength, context, found);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (IsValueArray(*found.Caps))
    return HIDP_STATUS_IS_VALUE_ARRAY;
  detail::WriteBits(context.Report, FieldOffset(found, Usage), found.Caps->BitSize, UsageValue);
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_SetScaledUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                  uint16_t LinkCollection, USAGE Usage, int32_t UsageValue,
                                  PHIDP_PREPARSED_DATA PreparsedData, char* Report,
                                  uint32_t ReportLength) {
  ReportContext context;
  ValueCapRef found{};
  if (const NTSTATUS status = FindValue(ReportType, UsagePage, LinkCollection, Usage, PreparsedData,
                                        Report, ReportLength, context, found);
      status != HIDP_STATUS_SUCCESS)
    return status;
  const HIDP_VALUE_CAPS& caps = *found.Caps;
  if (IsValueArray(caps))
    return HIDP_STATUS_IS_VALUE_ARRAY;
  if (!UsableExtents(caps))
    return HIDP_STATUS_BAD_LOG_PHY_VALUES;

  const uint32_t offset = FieldOffset(found, Usage);
  // Outside the physical range a field with a null state is set to null, any other is refused.
  if (UsageValue < caps.PhysicalMin || UsageValue > caps.PhysicalMax) {
    if (!caps.HasNull)
      return HIDP_STATUS_VALUE_OUT_OF_RANGE;
    detail::WriteBits(context.Report, offset, caps.BitSize, detail::NullValue(caps));
    return HIDP_STATUS_NULL;
  }
  const int64_t logical =
      Rescale(UsageValue, caps.PhysicalMin, caps.PhysicalMax, caps.LogicalMin, caps.LogicalMax);
  detail::WriteBits(context.Report, offset, caps.BitSize, static_cast<uint32_t>(logical));
  return HIDP_STATUS_SUCCESS;
}

namespace {

// The array's fields as one packed run of bits, and the bytes it takes.
struct ArrayRun {
  uint32_t BitOffset;
  uint32_t Bits;
  uint32_t Bytes() const { return (Bits + 7) / 8; }
};

NTSTATUS FindValueArray(HIDP_REPORT_TYPE type, USAGE page, uint16_t linkCollection, USAGE usage,
                        PHIDP_PREPARSED_DATA data, char* report, uint32_t length, char* buffer,
                        uint16_t bufferLength, ReportContext& context, ArrayRun& run) {
  ValueCapRef found{};
  if (const NTSTATUS status =
          FindValue(type, page, linkCollection, usage, data, report, length, context, found);
      status != HIDP_STATUS_SUCCESS)
    return status;
  if (!IsValueArray(*found.Caps))
    return HIDP_STATUS_NOT_VALUE_ARRAY;
  run = {found.Layout->BitOffset, uint32_t{found.Caps->BitSize} * found.Caps->ReportCount};
  if (bufferLength < run.Bytes())
    return HIDP_STATUS_BUFFER_TOO_SMALL;
  return buffer == nullptr ? HIDP_STATUS_NULL : HIDP_STATUS_SUCCESS;
}

}  // namespace

NTSTATUS HidP_GetUsageValueArray(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                 uint16_t LinkCollection, USAGE Usage, char* UsageValue,
                                 uint16_t UsageValueByteLength, PHIDP_PREPARSED_DATA PreparsedData,
                                 char* Report, uint32_t ReportLength) {
  ReportContext context;
  ArrayRun run{};
  if (const NTSTATUS status =
          FindValueArray(ReportType, UsagePage, LinkCollection, Usage, PreparsedData, Report,
                         ReportLength, UsageValue, UsageValueByteLength, context, run);
      status != HIDP_STATUS_SUCCESS)
    return status;
  for (uint32_t byte = 0; byte < run.Bytes(); ++byte) {
    const uint32_t bits = std::min<uint32_t>(8, run.Bits - byte * 8);
    UsageValue[byte] =
        static_cast<char>(detail::ReadBits(context.Report, run.BitOffset + byte * 8, bits));
  }
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_SetUsageValueArray(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                 uint16_t LinkCollection, USAGE Usage, char* UsageValue,
                                 uint16_t UsageValueByteLength, PHIDP_PREPARSED_DATA PreparsedData,
                                 char* Report, uint32_t ReportLength) {
  ReportContext context;
  ArrayRun run{};
  if (const NTSTATUS status =
          FindValueArray(ReportType, UsagePage, LinkCollection, Usage, PreparsedData, Report,
                         ReportLength, UsageValue, UsageValueByteLength, context, run);
      status != HIDP_STATUS_SUCCESS)
    return status;
  for (uint32_t byte = 0; byte < run.Bytes(); ++byte) {
    const uint32_t bits = std::min<uint32_t>(8, run.Bits - byte * 8);
    detail::WriteBits(context.Report, run.BitOffset + byte * 8, bits,
                      static_cast<unsigned char>(UsageValue[byte]));
  }
  return HIDP_STATUS_SUCCESS;
}

}  // namespace hidparse
