// app/cli/DescriptorCaps.cpp - parsing descriptor bytes and reading their capabilities.
#include "app/cli/DescriptorCaps.h"

#include <cstdio>

#include "hidparse/HidParse.h"

namespace {

// The order is shared with the count arrays below and with the first index of Buttons and Values:
// 0 input, 1 output, 2 feature.
constexpr HIDP_REPORT_TYPE ReportTypes[] = {HidP_Input, HidP_Output, HidP_Feature};

TDeviceCaps CollectionCaps(PHIDP_PREPARSED_DATA Data) {
  TDeviceCaps Result;
  hidparse::HidP_GetCaps(Data, &Result.Caps);
  const HIDP_CAPS& Caps = Result.Caps;
  const uint16_t ButtonCounts[] = {Caps.NumberInputButtonCaps, Caps.NumberOutputButtonCaps, Caps.NumberFeatureButtonCaps};
  const uint16_t ValueCounts[] = {Caps.NumberInputValueCaps, Caps.NumberOutputValueCaps, Caps.NumberFeatureValueCaps};
  for (std::size_t Type = 0; Type < 3; ++Type) {
    // Count goes in as the room in the vector and comes back as the number filled in, so the
    // vector is sized before the call and cut afterwards: room for 3 with 2 returned leaves 2. A
    // failed call sets Count to 0 and leaves an empty list, and a count of zero skips the call.
    uint16_t Count = ButtonCounts[Type];
    Result.Buttons[Type].resize(Count);
    if (Count && hidparse::HidP_GetButtonCaps(ReportTypes[Type], Result.Buttons[Type].data(), &Count, Data) !=
                     HIDP_STATUS_SUCCESS)
      Count = 0;
    Result.Buttons[Type].resize(Count);
    Count = ValueCounts[Type];
    Result.Values[Type].resize(Count);
    if (Count && hidparse::HidP_GetValueCaps(ReportTypes[Type], Result.Values[Type].data(), &Count, Data) !=
                     HIDP_STATUS_SUCCESS)
      Count = 0;
    Result.Values[Type].resize(Count);
  }
  uint32_t Nodes = Caps.NumberLinkCollectionNodes;
  Result.Links.resize(Nodes);
  if (Nodes && hidparse::HidP_GetLinkCollectionNodes(Result.Links.data(), &Nodes, Data) != HIDP_STATUS_SUCCESS)
    Nodes = 0;
  Result.Links.resize(Nodes);
  return Result;
}

}  // namespace

TDescriptorCaps DescriptorCaps(std::span<const uint8_t> Descriptor) {
  TDescriptorCaps Result;
  const hidparse::ParseResult Parsed = hidparse::ParseReportDescriptor(Descriptor);
  if (!Parsed.Ok()) {
    char Offset[24];
    // An offset of 18 prints as "0x0012"; larger ones widen as needed, and even 16 digits fit the
    // buffer.
    std::snprintf(Offset, sizeof Offset, "0x%04zx", Parsed.ErrorOffset);
    Result.Error = std::string(hidparse::DescribeParseStatus(Parsed.Status)) + " (at offset " + Offset + ")";
    return Result;
  }
  // Parsed owns the preparsed data, so the capabilities are copied out before it goes.
  for (const hidparse::PreparsedDataPtr& Collection : Parsed.Collections)
    Result.Collections.push_back(CollectionCaps(Collection.get()));
  return Result;
}
