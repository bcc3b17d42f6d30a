// tests/hidparse/CapsRulesTest.cpp - minimal descriptors, each pinning one rule of how the Windows
// parser turns main items into caps and data indices.
//
// Each row is the smallest descriptor that shows its rule, with the caps of one report type as the
// Windows parser lists them, and a report read back through HidP_GetData and written again through
// HidP_SetData, so that the data indices the caps name are also the ones the report services use.
#include "tests/hidparse/ParsedDevice.h"

#include <sstream>
#include <string>

namespace hidparse_test {
namespace {

// "05 01 09 02" -> {0x05, 0x01, 0x09, 0x02}: the descriptors as a dump shows them.
Bytes Hex(const char* text) {
  std::istringstream in(text);
  Bytes bytes;
  std::string byte;
  while (in >> byte)
    bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

// One button or value cap; the extents are checked on value caps only.
struct CapRow {
  USAGE UsageMin, UsageMax;
  bool IsRange;
  uint16_t ReportCount;
  uint16_t IndexMin, IndexMax;
  int32_t LogicalMin = 0, LogicalMax = 0, PhysicalMin = 0, PhysicalMax = 0;
};

struct DataItem {
  uint16_t Index;
  uint32_t Value;
  bool operator==(const DataItem&) const = default;
};

struct RuleRow {
  const char* Name;
  Bytes Descriptor;
  HIDP_REPORT_TYPE Type;
  std::vector<CapRow> Buttons, Values;  // in the order the caps services list them
  uint16_t DataIndices;
  std::vector<uint8_t> Report;  // a whole report of the type, ID byte first
  std::vector<DataItem> Data;   // what HidP_GetData finds in it
};

void PrintTo(const RuleRow& row, std::ostream* out) { *out << row.Name; }

template <typename Caps>
void ExpectCap(const Caps& caps, const CapRow& want) {
  EXPECT_EQ(caps.IsRange, want.IsRange);
  EXPECT_EQ(caps.ReportCount, want.ReportCount);
  if (want.IsRange) {
    EXPECT_EQ(caps.Range.UsageMin, want.UsageMin);
    EXPECT_EQ(caps.Range.UsageMax, want.UsageMax);
    EXPECT_EQ(caps.Range.DataIndexMin, want.IndexMin);
    EXPECT_EQ(caps.Range.DataIndexMax, want.IndexMax);
  } else {
    EXPECT_EQ(caps.NotRange.Usage, want.UsageMin);
    EXPECT_EQ(caps.NotRange.DataIndex, want.IndexMin);
    EXPECT_EQ(caps.NotRange.Reserved4, want.IndexMin);
  }
}

uint16_t DataIndexCount(const HIDP_CAPS& caps, HIDP_REPORT_TYPE type) {
  return type == HidP_Input    ? caps.NumberInputDataIndices
         : type == HidP_Output ? caps.NumberOutputDataIndices
                               : caps.NumberFeatureDataIndices;
}

const RuleRow kRules[] = {
    // A maximum is sign-extended by its own size, whatever the minimum: 0..0xFFFF in two bytes is 0..-1.
    {"MaximumIsSignExtendedByItsOwnSize",
     Hex("05 01 09 05 A1 01 09 30 15 00 26 FF FF 35 00 46 FF FF 75 10 95 01 81 02 C0"),
     HidP_Input, {}, {{0x30, 0x30, false, 1, 0, 0, 0, -1, 0, -1}}, 1,
     {0, 0xFF, 0xFF}, {{0, 0xFFFF}}},
    // Eight fields, three usages: fields 4-8 take button 3 inside the one range cap, which keeps one
    // data index per usage.
    {"FieldsPastAUsageRangeTakeItsLastUsage",
     Hex("05 01 09 02 A1 01 05 09 19 01 29 03 15 00 25 01 75 01 95 08 81 02 C0"),
     HidP_Input, {{1, 3, true, 8, 0, 2}}, {}, 3,
     {0, 0x01}, {{0, 1}}},
    // A constant variable item whose only usage is 0 is padding.
    {"ConstantItemWithUsageZeroIsPadding",
     Hex("05 0C 09 01 A1 01 15 00 25 01 75 01 95 01 09 E9 81 02 09 00 95 07 81 03 C0"),
     HidP_Input, {{0xE9, 0xE9, false, 1, 0, 0}}, {}, 1,
     {0, 0x01}, {{0, 1}}},
    // A constant array item makes no cap, usage or not; its bytes still count in the report.
    {"ConstantArrayItemMakesNoCap",
     Hex("06 00 FF 09 01 A1 01 09 02 15 00 25 01 75 08 95 02 B1 01 C0"),
     HidP_Feature, {}, {}, 0,
     {0, 0, 0}, {}},
    // An array of single usages 0x82, 0x81, 0x83: indices in declaration order, caps in reverse. The
    // slot value 1 selects the first declared usage, 0x82, index 0.
    {"ArrayIndicesFollowDeclarationCapsComeReversed",
     Hex("05 01 09 80 A1 01 75 02 95 01 15 01 25 03 09 82 09 81 09 83 81 60 75 06 81 03 C0"),
     HidP_Input, {{0x83, 0x83, false, 1, 2, 2}, {0x81, 0x81, false, 1, 1, 1}, {0x82, 0x82, false, 1, 0, 0}}, {}, 3,
     {0, 0x01}, {{0, 1}}},
    // The limit of the padding rules: a constant variable item with a usage does get its cap.
    {"ConstantVariableItemWithUsageKeepsItsCap",
     Hex("06 00 FF 09 01 A1 01 09 DE 15 00 25 01 75 01 95 01 B1 23 75 07 B1 03 C0"),
     HidP_Feature, {{0xDE, 0xDE, false, 1, 0, 0}}, {}, 1,
     {0, 0x01}, {{0, 1}}},
};

class CapsRules : public ::testing::TestWithParam<RuleRow> {};

TEST_P(CapsRules, CapsAndDataIndicesAreTheWindowsParsers) {
  const RuleRow& row = GetParam();
  const ParsedDevice device(row.Descriptor);
  EXPECT_EQ(DataIndexCount(device.Caps(), row.Type), row.DataIndices);

  const std::vector<HIDP_BUTTON_CAPS> buttons = device.ButtonCaps(row.Type);
  ASSERT_EQ(buttons.size(), row.Buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE("button caps " + std::to_string(i));
    ExpectCap(buttons[i], row.Buttons[i]);
  }
  const std::vector<HIDP_VALUE_CAPS> values = device.ValueCaps(row.Type);
  ASSERT_EQ(values.size(), row.Values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE("value caps " + std::to_string(i));
    ExpectCap(values[i], row.Values[i]);
    EXPECT_EQ(values[i].LogicalMin, row.Values[i].LogicalMin);
    EXPECT_EQ(values[i].LogicalMax, row.Values[i].LogicalMax);
    EXPECT_EQ(values[i].PhysicalMin, row.Values[i].PhysicalMin);
    EXPECT_EQ(values[i].PhysicalMax, row.Values[i].PhysicalMax);
  }

  std::vector<char> report = device.Report(row.Type, row.Report);
  ASSERT_EQ(report.size(), row.Report.size());
  std::vector<HIDP_DATA> list(16);
  auto length = static_cast<uint32_t>(list.size());
  ASSERT_EQ(HidP_GetData(row.Type, list.data(), &length, device.Data(), report.data(),
                         static_cast<uint32_t>(report.size())),
            HIDP_STATUS_SUCCESS);
  std::vector<DataItem> data;
  for (uint32_t i = 0; i < length; ++i)
    data.push_back({list[i].DataIndex, list[i].RawValue});
  EXPECT_EQ(data, row.Data);

  // The same indices written into a fresh report give the report back.
  std::vector<char> written(report.size());
  ASSERT_EQ(HidP_InitializeReportForID(row.Type, row.Report[0], device.Data(), written.data(),
                                       static_cast<uint32_t>(written.size())),
            HIDP_STATUS_SUCCESS);
  ASSERT_EQ(HidP_SetData(row.Type, list.data(), &length, device.Data(), written.data(),
                         static_cast<uint32_t>(written.size())),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(written), row.Report);
}

INSTANTIATE_TEST_SUITE_P(MinimalDescriptors, CapsRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- What the rules change for the items after them and for the report services ----

std::vector<USAGE> PressedUsages(const ParsedDevice& device, USAGE page, std::vector<char>& report) {
  std::vector<USAGE> usages(8);
  auto length = static_cast<uint32_t>(usages.size());
  EXPECT_EQ(HidP_GetUsages(HidP_Input, page, 0, usages.data(), &length, device.Data(), report.data(),
                           static_cast<uint32_t>(report.size())),
            HIDP_STATUS_SUCCESS);
  usages.resize(length);
  return usages;
}

std::vector<DataItem> InputData(const ParsedDevice& device, std::vector<char>& report) {
  std::vector<HIDP_DATA> list(HidP_MaxDataListLength(HidP_Input, device.Data()));
  auto length = static_cast<uint32_t>(list.size());
  EXPECT_EQ(HidP_GetData(HidP_Input, list.data(), &length, device.Data(), report.data(),
                         static_cast<uint32_t>(report.size())),
            HIDP_STATUS_SUCCESS);
  std::vector<DataItem> data;
  for (uint32_t i = 0; i < length; ++i)
    data.push_back({list[i].DataIndex, list[i].RawValue});
  return data;
}

TEST(CapsRuleEffects, FieldsPastAButtonRangeReadAsItsLastButton) {
  // Buttons 1-3 over eight bits, then a relative X byte: X takes index 3, after the range's three.
  const ParsedDevice device(Hex("05 01 09 02 A1 01 05 09 19 01 29 03 15 00 25 01 75 01 95 08 81 02"
                                " 05 01 09 30 15 81 25 7F 75 08 95 01 81 06 C0"));
  EXPECT_EQ(device.Caps().NumberInputDataIndices, 4);
  const std::vector<HIDP_VALUE_CAPS> values = device.ValueCaps(HidP_Input);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].NotRange.DataIndex, 3);

  // The eighth bit is button 3 again; X reads 5.
  std::vector<char> report = device.Report(HidP_Input, {0, 0x80, 0x05});
  EXPECT_EQ(PressedUsages(device, 0x09, report), std::vector<USAGE>{3});
  EXPECT_EQ(InputData(device, report), (std::vector<DataItem>{{2, 1}, {3, 5}}));

  // Setting button 3 sets its first field.
  std::vector<char> written = device.Report(HidP_Input);
  USAGE button = 3;
  uint32_t one = 1;
  ASSERT_EQ(HidP_SetUsages(HidP_Input, 0x09, 0, &button, &one, device.Data(), written.data(),
                           static_cast<uint32_t>(written.size())),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(written), (std::vector<uint8_t>{0, 0x04, 0}));
}

TEST(CapsRuleEffects, FieldsPastAValueRangeAddNoValue) {
  // X and Y over three bytes: the third byte repeats Y, which keeps its first byte as its value.
  const ParsedDevice device(
      Hex("05 01 09 05 A1 01 19 30 29 31 15 00 26 FF 00 75 08 95 03 81 02 C0"));
  const std::vector<HIDP_VALUE_CAPS> values = device.ValueCaps(HidP_Input);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_TRUE(values[0].IsRange);
  EXPECT_EQ(values[0].ReportCount, 3);
  EXPECT_EQ(values[0].Range.UsageMax, 0x31);
  EXPECT_EQ(values[0].Range.DataIndexMax, 1);
  EXPECT_EQ(HidP_MaxDataListLength(HidP_Input, device.Data()), 2u);

  std::vector<char> report = device.Report(HidP_Input, {0, 10, 20, 30});
  uint32_t y = 0;
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x31, &y, device.Data(), report.data(),
                               static_cast<uint32_t>(report.size())),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(y, 20u);
  EXPECT_EQ(InputData(device, report), (std::vector<DataItem>{{0, 10}, {1, 20}}));
}

TEST(CapsRuleEffects, ArraySlotsSelectTheIndexOfTheirUsage) {
  // The array of 0x82, 0x81, 0x83, its padding, then a value: the value takes index 3.
  const ParsedDevice device(Hex("05 01 09 80 A1 01 75 02 95 01 15 01 25 03 09 82 09 81 09 83 81 60"
                                " 75 06 81 03 09 30 15 00 25 7F 75 08 81 02 C0"));
  EXPECT_EQ(device.Caps().NumberInputDataIndices, 4);
  const std::vector<HIDP_VALUE_CAPS> values = device.ValueCaps(HidP_Input);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].NotRange.DataIndex, 3);

  // Index 2 is 0x83, the third declared: slot value 3.
  std::vector<char> report = device.Report(HidP_Input);
  HIDP_DATA items[2]{};
  items[0].DataIndex = 2;
  items[0].On = 1;
  items[1].DataIndex = 3;
  items[1].RawValue = 7;
  uint32_t length = 2;
  ASSERT_EQ(HidP_SetData(HidP_Input, items, &length, device.Data(), report.data(),
                         static_cast<uint32_t>(report.size())),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{0, 0x03, 7}));
  EXPECT_EQ(PressedUsages(device, 0x01, report), std::vector<USAGE>{0x83});
  EXPECT_EQ(InputData(device, report), (std::vector<DataItem>{{2, 1}, {3, 7}}));
}

}  // namespace
}  // namespace hidparse_test
