// tests/hidparse/ParsedDevice.h - a parsed descriptor and short ways to ask the HidP services about it.
//
// Keeps the tests to their tables: parse once, then fetch caps, nodes and correctly sized reports.
#pragma once

#include "hidparse/HidParse.h"
#include "tests/hidparse/Descriptors.h"

#include <gtest/gtest.h>

#include <vector>

namespace hidparse_test {

using namespace hidparse;

// Parses a descriptor once in the constructor and holds the result, because the pointer passed to
// the HidP functions is borrowed from it. Caps() supplies the node count and report lengths that
// size the buffers of Nodes() and Report(). Failures are recorded with EXPECT, so a bad descriptor
// or collection index leaves a null pointer and the test runs on.
class ParsedDevice {
public:
  explicit ParsedDevice(const Bytes& descriptor, size_t collection = 0)
      : Result(ParseReportDescriptor(descriptor)) {
    EXPECT_TRUE(Result.Ok()) << DescribeParseStatus(Result.Status) << " at " << Result.ErrorOffset;
    if (collection < Result.Collections.size())
      Preparsed = Result.Collections[collection].get();
  }

  PHIDP_PREPARSED_DATA Data() const { return Preparsed; }

  HIDP_CAPS Caps() const {
    HIDP_CAPS caps{};
    EXPECT_EQ(HidP_GetCaps(Preparsed, &caps), HIDP_STATUS_SUCCESS);
    return caps;
  }

  // The first call passes no buffer and a length of 0, only to learn the count, so its status is
  // not checked. With no caps the second call is skipped and the vector is empty.
  std::vector<HIDP_BUTTON_CAPS> ButtonCaps(HIDP_REPORT_TYPE type) const {
    uint16_t length = 0;
    HidP_GetButtonCaps(type, nullptr, &length, Preparsed);
    std::vector<HIDP_BUTTON_CAPS> caps(length);
    if (length != 0) {
      EXPECT_EQ(HidP_GetButtonCaps(type, caps.data(), &length, Preparsed), HIDP_STATUS_SUCCESS);
    }
    return caps;
  }

  std::vector<HIDP_VALUE_CAPS> ValueCaps(HIDP_REPORT_TYPE type) const {
    uint16_t length = 0;
    HidP_GetValueCaps(type, nullptr, &length, Preparsed);
    std::vector<HIDP_VALUE_CAPS> caps(length);
    if (length != 0) {
      EXPECT_EQ(HidP_GetValueCaps(type, caps.data(), &length, Preparsed), HIDP_STATUS_SUCCESS);
    }
    return caps;
  }

  std::vector<HIDP_LINK_COLLECTION_NODE> Nodes() const {
    std::vector<HIDP_LINK_COLLECTION_NODE> nodes(Caps().NumberLinkCollectionNodes);
    auto length = static_cast<uint32_t>(nodes.size());
    EXPECT_EQ(HidP_GetLinkCollectionNodes(nodes.data(), &length, Preparsed), HIDP_STATUS_SUCCESS);
    return nodes;
  }

  // A report of the type's full byte length: the given leading bytes (ID byte first), zeros after.
  std::vector<char> Report(HIDP_REPORT_TYPE type, std::vector<uint8_t> leading = {}) const {
    const HIDP_CAPS caps = Caps();
    const uint16_t length = type == HidP_Input    ? caps.InputReportByteLength
                            : type == HidP_Output ? caps.OutputReportByteLength
                                                  : caps.FeatureReportByteLength;
    std::vector<char> report(length);
    // Leading bytes beyond the report's length are dropped.
    for (size_t i = 0; i < leading.size() && i < report.size(); ++i)
      report[i] = static_cast<char>(leading[i]);
    return report;
  }

  ParseResult Result;

private:
  // Borrowed from Result.Collections, which frees it; null if the index was out of range.
  PHIDP_PREPARSED_DATA Preparsed = nullptr;
};

// Converts modulo 256, so a negative char such as -1 becomes 0xFF and compares equal to uint8_t
// literals.
inline std::vector<uint8_t> AsBytes(const std::vector<char>& report) {
  return {report.begin(), report.end()};
}

}  // namespace hidparse_test
