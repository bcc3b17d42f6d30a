// hidparse/fuzz/FuzzHidParse.cpp - libFuzzer target: parse arbitrary bytes, then use what was parsed.
//
// The input is split: a 16-bit little-endian length, that many bytes of report descriptor, and the
// rest as report contents. Every top-level collection parsed gets every caps service, and every report
// type gets the report-access services on a report made from the remaining bytes, including writes
// back into it and a wrong length. The sanitizers judge: any out-of-bounds access, leak or undefined
// behaviour is a finding.
#include "hidparse/HidParse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace hidparse;

constexpr HIDP_REPORT_TYPE kTypes[] = {HidP_Input, HidP_Output, HidP_Feature};

// Gives 0 for a type outside the three cases, which makes an empty report.
uint16_t ByteLength(const HIDP_CAPS& caps, HIDP_REPORT_TYPE type) {
  switch (type) {
  case HidP_Input: return caps.InputReportByteLength;
  case HidP_Output: return caps.OutputReportByteLength;
  case HidP_Feature: return caps.FeatureReportByteLength;
  }
  return 0;
}

// Fills the report by repeating the input: length 5 over two bytes a, b gives a b a b a. With no
// bytes left it fills with zeros, and the size test also keeps the modulo from dividing by zero.
// An id of 0xFF means "leave the first byte as the input has it".
std::vector<char> MakeReport(size_t length, const uint8_t* bytes, size_t size, uint8_t id) {
  std::vector<char> report(length);
  for (size_t i = 0; i < length; ++i)
    report[i] = static_cast<char>(size == 0 ? 0 : bytes[i % size]);
  if (length > 0 && id != 0xFF)
    report[0] = static_cast<char>(id);
  return report;
}

// Reads and writes share one report, so each cap works on what the earlier ones left there.
// Statuses are ignored, since a refusal is as valid an outcome as a success.
void ExerciseValues(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type, std::vector<char>& report,
                    const std::vector<HIDP_VALUE_CAPS>& caps) {
  const auto length = static_cast<uint32_t>(report.size());
  for (size_t i = 0; i < caps.size() && i < 32; ++i) {
    const HIDP_VALUE_CAPS& cap = caps[i];
    // For a range the last usage is taken, which reaches the field farthest from the start of the
    // range.
    const USAGE usage = cap.IsRange ? cap.Range.UsageMax : cap.NotRange.Usage;
    uint32_t raw = 0;
    int32_t scaled = 0;
    HidP_GetUsageValue(type, cap.UsagePage, cap.LinkCollection, usage, &raw, data, report.data(), length);
    HidP_GetScaledUsageValue(type, cap.UsagePage, 0, usage, &scaled, data, report.data(), length);
    HidP_SetUsageValue(type, cap.UsagePage, 0, usage, raw ^ 0x5A5A5A5Au, data, report.data(), length);
    HidP_SetScaledUsageValue(type, cap.UsagePage, 0, usage, scaled + 1, data, report.data(), length);
    // INT32_MIN lies below any other physical minimum, say -127, so it takes the path that writes
    // the null value or refuses.
    HidP_SetScaledUsageValue(type, cap.UsagePage, 0, usage, INT32_MIN, data, report.data(), length);
    // Eight bytes more than the report leave ample room for the packed fields; the cap at 0xFFFF
    // keeps the size within the 16-bit length parameter.
    std::vector<char> array(std::min<size_t>(report.size() + 8, 0xFFFF));
    const auto arrayLength = static_cast<uint16_t>(array.size());
    HidP_GetUsageValueArray(type, cap.UsagePage, 0, usage, array.data(), arrayLength, data,
                            report.data(), length);
    HidP_SetUsageValueArray(type, cap.UsagePage, 0, usage, array.data(), arrayLength, data,
                            report.data(), length);
    // A one-byte buffer is too small for three 8-bit fields, which need 3 bytes, yet enough for
    // two 4-bit ones.
    HidP_GetUsageValueArray(type, cap.UsagePage, 0, usage, array.data(), 1, data, report.data(), length);
  }
}

void ExerciseButtons(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type, std::vector<char>& report,
                     const std::vector<HIDP_BUTTON_CAPS>& caps) {
  const auto length = static_cast<uint32_t>(report.size());
  for (size_t i = 0; i < caps.size() && i < 16; ++i) {
    const HIDP_BUTTON_CAPS& cap = caps[i];
    std::vector<USAGE> usages;
    // The counter is wider than USAGE so that a range ending at 0xFFFF stops: 0xFFFE to 0xFFFF
    // gives two usages, where a 16-bit counter would wrap to 0 and go on.
    for (uint32_t u = cap.Range.UsageMin; u <= cap.Range.UsageMax && usages.size() < 8; ++u)
      usages.push_back(static_cast<USAGE>(u));
    auto count = static_cast<uint32_t>(usages.size());
    HidP_SetUsages(type, cap.UsagePage, cap.LinkCollection, usages.data(), &count, data,
                   report.data(), length);
    // The extra element keeps the list from being empty when the maximum is 0.
    std::vector<USAGE> got(HidP_MaxUsageListLength(type, cap.UsagePage, data) + 1);
    auto gotLength = static_cast<uint32_t>(got.size());
    HidP_GetUsages(type, cap.UsagePage, 0, got.data(), &gotLength, data, report.data(), length);
    // The count is passed by pointer and the set call may have changed it, so it is restored
    // before the same list is unset.
    count = static_cast<uint32_t>(usages.size());
    HidP_UnsetUsages(type, cap.UsagePage, 0, usages.data(), &count, data, report.data(), length);
  }
}

void ExerciseReport(PHIDP_PREPARSED_DATA data, const HIDP_CAPS& caps, HIDP_REPORT_TYPE type,
                    const uint8_t* bytes, size_t size) {
  const uint16_t length = ByteLength(caps, type);
  uint16_t buttonCount = 0, valueCount = 0;
  // A null buffer asks only for the count; the second pair of calls fills vectors of that size.
  HidP_GetButtonCaps(type, nullptr, &buttonCount, data);
  HidP_GetValueCaps(type, nullptr, &valueCount, data);
  std::vector<HIDP_BUTTON_CAPS> buttons(buttonCount);
  std::vector<HIDP_VALUE_CAPS> values(valueCount);
  HidP_GetButtonCaps(type, buttons.data(), &buttonCount, data);
  HidP_GetValueCaps(type, values.data(), &valueCount, data);
  if (!buttons.empty()) {
    uint16_t one = 1;
    HIDP_BUTTON_CAPS first{};
    HidP_GetSpecificButtonCaps(type, buttons[0].UsagePage, buttons[0].LinkCollection,
                               buttons[0].Range.UsageMin, &first, &one, data);
  }

  // A report with the ID byte from the input, and one with the first report ID of a cap.
  const uint8_t idFromCaps = !buttons.empty() ? buttons[0].ReportID
                             : !values.empty() ? values[0].ReportID
                                               : 0;
  // Each pass builds a fresh report, so writes of the first do not reach the second.
  for (uint8_t id : {uint8_t{0xFF}, idFromCaps}) {
    std::vector<char> report = MakeReport(length, bytes, size, id);
    const auto reportLength = static_cast<uint32_t>(report.size());
    std::vector<HIDP_DATA> items(HidP_MaxDataListLength(type, data));
    auto itemCount = static_cast<uint32_t>(items.size());
    if (HidP_GetData(type, items.data(), &itemCount, data, report.data(), reportLength) ==
        HIDP_STATUS_SUCCESS) {
      // Write back a bounded number of items: SetData costs items x slots on array items.
      itemCount = std::min<uint32_t>(itemCount, 256);
      // Flips the low bit of each item, so the write-back changes the report. In HIDP_DATA a
      // button's On shares storage with RawValue, so its state flips too.
      for (HIDP_DATA& item : items)
        item.RawValue ^= 1;
      HidP_SetData(type, items.data(), &itemCount, data, report.data(), reportLength);
    }
    std::vector<USAGE_AND_PAGE> all(HidP_MaxUsageListLength(type, 0, data));
    auto allCount = static_cast<uint32_t>(all.size());
    HidP_GetUsagesEx(type, 0, all.data(), &allCount, data, report.data(), reportLength);
    ExerciseButtons(data, type, report, buttons);
    ExerciseValues(data, type, report, values);
    // Comes after the exercises because it resets the report they work on.
    HidP_InitializeReportForID(type, idFromCaps, data, report.data(), reportLength);
    uint32_t raw = 0;
    // Claims one byte more than the vector holds, so a service that read up to this length would
    // leave the buffer and be reported by the address sanitizer.
    HidP_GetUsageValue(type, 1, 0, 0x30, &raw, data, report.data(), reportLength + 1);
  }

  alignas(8) unsigned char attributes[64];
  for (uint16_t index = 0; index < 8; ++index) {
    // Set anew for each index, because the call may overwrite it.
    auto attributesLength = static_cast<uint32_t>(sizeof attributes);
    HidP_GetExtendedAttributes(type, index, data,
                               reinterpret_cast<PHIDP_EXTENDED_ATTRIBUTES>(attributes),
                               &attributesLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2)
    return 0;
  // The length is cut to what is there: a prefix of 16 in a 10-byte input gives 8 descriptor bytes
  // and no report bytes. The size check above keeps the subtraction from wrapping.
  const size_t descriptorLength = std::min<size_t>(bytes[0] | (bytes[1] << 8), size - 2);
  const uint8_t* descriptor = bytes + 2;
  const uint8_t* rest = descriptor + descriptorLength;
  const size_t restSize = size - 2 - descriptorLength;

  ParseResult result = ParseReportDescriptor({descriptor, descriptorLength});
  for (const PreparsedDataPtr& collection : result.Collections) {
    PHIDP_PREPARSED_DATA data = collection.get();
    HIDP_CAPS caps{};
    // Caps and nodes of a collection the parser has just returned must be readable, so a failure
    // traps and counts as a finding.
    if (HidP_GetCaps(data, &caps) != HIDP_STATUS_SUCCESS)
      __builtin_trap();
    std::vector<HIDP_LINK_COLLECTION_NODE> nodes(caps.NumberLinkCollectionNodes);
    auto nodeCount = static_cast<uint32_t>(nodes.size());
    if (HidP_GetLinkCollectionNodes(nodes.data(), &nodeCount, data) != HIDP_STATUS_SUCCESS)
      __builtin_trap();
    for (HIDP_REPORT_TYPE type : kTypes)
      ExerciseReport(data, caps, type, rest, restSize);

    // The clone is owned here, unlike data, which the collection's smart pointer keeps; without
    // the free below the leak check would report it.
    PHIDP_PREPARSED_DATA copy = ClonePreparsedData(data);
    if (copy == nullptr || PreparsedDataSize(copy) != PreparsedDataSize(data))
      __builtin_trap();
    FreePreparsedData(copy);
  }
  return 0;
}
