// app/cli/ReportLengths.cpp - per-report lengths from the report parser.
#include "app/cli/ReportLengths.h"

#include <algorithm>

#include "hid/HidControllerClass.h"
#include "hidparse/HidParse.h"

namespace {

// An ID met in several collections keeps its longest length: operator[] starts a new ID at 0, so
// 11 and 64 for the same ID leave 64 in whichever order they come.
void Add(std::map<uint8_t, std::size_t>& Lengths, HIDP_REPORT_TYPE Type, PHIDP_PREPARSED_DATA Data) {
  for (const hidparse::ReportByteLength& Report : hidparse::ReportByteLengths(Type, Data))
    Lengths[Report.ReportID] = std::max<std::size_t>(Lengths[Report.ReportID], Report.ByteLength);
}

}  // namespace

TReportLengths TReportLengths::FromDescriptor(std::span<const uint8_t> Descriptor, HIDP_REPORT_TYPE Type) {
  TReportLengths Result;
  const hidparse::ParseResult Parsed = hidparse::ParseReportDescriptor(Descriptor);
  // The map is keyed by report ID alone, so the collections' reports end up side by side in it.
  for (const hidparse::PreparsedDataPtr& Collection : Parsed.Collections)
    Add(Result.FLengths, Type, Collection.get());
  return Result;
}

TReportLengths TReportLengths::FromParser(THidDevice& Device, HIDP_REPORT_TYPE Type) {
  TReportLengths Result;
  // The parser checks the block's magic: the system's own preparsed data answers nothing.
  Add(Result.FLengths, Type, Device.PreparsedData());
  return Result;
}

std::size_t TReportLengths::Length(uint8_t ReportID) const {
  const auto Found = FLengths.find(ReportID);
  return Found == FLengths.end() ? 0 : Found->second;
}

std::span<const uint8_t> TReportLengths::Declared(std::span<const uint8_t> Report) const {
  // An empty report has no ID byte to look up.
  if (Report.empty()) return Report;
  const std::size_t Declared = Length(Report[0]);
  // With 11 declared, a 64-byte buffer yields its first 11 bytes and a 9-byte one stays whole, as
  // first() must not be asked for more than there is. The result is a view into the caller's
  // buffer and lasts no longer than that.
  return Declared == 0 || Declared >= Report.size() ? Report : Report.first(Declared);
}
