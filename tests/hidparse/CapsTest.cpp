// tests/hidparse/CapsTest.cpp - capabilities, caps arrays and link-collection nodes of real descriptors.
//
// Every expected value below was worked out by hand from the descriptor items (Descriptors.h) and the
// documented rules: byte lengths count the report-ID byte; data indices run per report type in
// descriptor order, one per usage, shared by button and value caps; the caps of one main item come in
// reverse order of its usages; padding makes no caps.
#include "tests/hidparse/ParsedDevice.h"

namespace hidparse_test {
namespace {

// One row per opened collection, not per descriptor: a descriptor with two top-level collections
// appears twice, and Collection, counted from 0, picks the one that ParsedDevice opens. Descriptor
// only points at the shared constant, so rows copy no bytes.
struct CapsRow {
  const char* Name;
  const Bytes* Descriptor;
  size_t Collection;
  HIDP_CAPS Expected;
};

// Nearly all arguments are 16-bit numbers matched by position, so two swapped ones still compile.
// After usage, page, the three byte lengths and the node count come three groups, for input,
// output and feature, each ordered button caps, value caps, data indices.
HIDP_CAPS MakeCaps(USAGE usage, USAGE page, uint16_t in, uint16_t out, uint16_t feature, uint16_t nodes,
                   uint16_t inButtons, uint16_t inValues, uint16_t inIndices, uint16_t outButtons,
                   uint16_t outValues, uint16_t outIndices, uint16_t featureButtons,
                   uint16_t featureValues, uint16_t featureIndices) {
  HIDP_CAPS caps{};
  caps.Usage = usage;
  caps.UsagePage = page;
  caps.InputReportByteLength = in;
  caps.OutputReportByteLength = out;
  caps.FeatureReportByteLength = feature;
  caps.NumberLinkCollectionNodes = nodes;
  caps.NumberInputButtonCaps = inButtons;
  caps.NumberInputValueCaps = inValues;
  caps.NumberInputDataIndices = inIndices;
  caps.NumberOutputButtonCaps = outButtons;
  caps.NumberOutputValueCaps = outValues;
  caps.NumberOutputDataIndices = outIndices;
  caps.NumberFeatureButtonCaps = featureButtons;
  caps.NumberFeatureValueCaps = featureValues;
  caps.NumberFeatureDataIndices = featureIndices;
  return caps;
}

// Caps and data indices count different things: a range is one cap but takes one index per usage.
// For WheelMouse, 3 button bits padded to a byte plus three axis bytes plus the ID byte give 5
// input bytes; one button range and three single values give caps 1 and 3, yet 3 + 3 = 6 indices.
const CapsRow kCapsRows[] = {
    // Keyboard: 8 + 1 input bytes, 1 + 1 output; modifiers 0-7 then key array 0x00-0x65 as 8-109.
    {"BootKeyboard", &kBootKeyboard, 0, MakeCaps(0x06, 0x01, 9, 2, 0, 1, 2, 0, 110, 1, 0, 5, 0, 0, 0)},
    // Mouse: buttons 0-2, then wheel, Y, X as 3, 4, 5.
    {"WheelMouse", &kWheelMouse, 0, MakeCaps(0x02, 0x01, 5, 0, 0, 2, 1, 3, 6, 0, 0, 0, 0, 0, 0)},
    // Gamepad: buttons 0-11, hat 12, then Rz, Z, Y, X as 13-16.
    {"Gamepad", &kGamepad, 0, MakeCaps(0x05, 0x01, 8, 0, 0, 1, 1, 5, 17, 0, 0, 0, 0, 0, 0)},
    // No report IDs: 64 bytes + the 0 ID byte each way; each report one value array, one index.
    {"Vendor64", &kVendor64, 0, MakeCaps(0x01, 0xFF00, 65, 65, 65, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1)},
    // Longest input is ID 2 (2 + 4 bytes); indices 0x10 -> 0, 0x20 -> 1, 0x21-0x24 -> 2-5.
    {"ReportIds", &kReportIds, 0, MakeCaps(0x01, 0xFF00, 7, 2, 2, 1, 0, 3, 6, 1, 0, 8, 0, 1, 1)},
    {"Nested", &kNested, 0, MakeCaps(0x04, 0x01, 5, 0, 0, 5, 1, 3, 7, 0, 0, 0, 0, 0, 0)},
    {"KeyboardOfTwo", &kKeyboardAndConsumer, 0, MakeCaps(0x06, 0x01, 2, 0, 0, 1, 1, 0, 8, 0, 0, 0, 0, 0, 0)},
    // Consumer array 0x000-0x23C: 573 indices, one 16-bit slot behind ID 2.
    {"ConsumerOfTwo", &kKeyboardAndConsumer, 1, MakeCaps(0x01, 0x0C, 3, 0, 0, 1, 1, 0, 573, 0, 0, 0, 0, 0, 0)},
    // Buttons 0-2; then button 10 -> 3 and the alias set 9/13 -> 4 (two caps, one index); AC Pan 5.
    {"SpecialItems", &kSpecialItems, 0, MakeCaps(0x02, 0x01, 4, 0, 0, 1, 4, 1, 6, 0, 0, 0, 0, 0, 0)},
};

class CapsTable : public ::testing::TestWithParam<CapsRow> {};

// Fields are compared one by one instead of as a memory block, so a failure names the field that
// differs. The caps arrays are then fetched separately to tie the counts to what the array
// services return.
TEST_P(CapsTable, GetCapsAnswersTheHandWorkedRecord) {
  const CapsRow& row = GetParam();
  const ParsedDevice device(*row.Descriptor, row.Collection);
  const HIDP_CAPS caps = device.Caps();
  const HIDP_CAPS& want = row.Expected;
  EXPECT_EQ(caps.Usage, want.Usage);
  EXPECT_EQ(caps.UsagePage, want.UsagePage);
  EXPECT_EQ(caps.InputReportByteLength, want.InputReportByteLength);
  EXPECT_EQ(caps.OutputReportByteLength, want.OutputReportByteLength);
  EXPECT_EQ(caps.FeatureReportByteLength, want.FeatureReportByteLength);
  EXPECT_EQ(caps.NumberLinkCollectionNodes, want.NumberLinkCollectionNodes);
  EXPECT_EQ(caps.NumberInputButtonCaps, want.NumberInputButtonCaps);
  EXPECT_EQ(caps.NumberInputValueCaps, want.NumberInputValueCaps);
  EXPECT_EQ(caps.NumberInputDataIndices, want.NumberInputDataIndices);
  EXPECT_EQ(caps.NumberOutputButtonCaps, want.NumberOutputButtonCaps);
  EXPECT_EQ(caps.NumberOutputValueCaps, want.NumberOutputValueCaps);
  EXPECT_EQ(caps.NumberOutputDataIndices, want.NumberOutputDataIndices);
  EXPECT_EQ(caps.NumberFeatureButtonCaps, want.NumberFeatureButtonCaps);
  EXPECT_EQ(caps.NumberFeatureValueCaps, want.NumberFeatureValueCaps);
  EXPECT_EQ(caps.NumberFeatureDataIndices, want.NumberFeatureDataIndices);
  for (uint16_t reserved : caps.Reserved)
    EXPECT_EQ(reserved, 0);
  // The caps arrays hold as many records as the counts say.
  EXPECT_EQ(device.ButtonCaps(HidP_Input).size(), want.NumberInputButtonCaps);
  EXPECT_EQ(device.ValueCaps(HidP_Input).size(), want.NumberInputValueCaps);
  EXPECT_EQ(device.ButtonCaps(HidP_Output).size(), want.NumberOutputButtonCaps);
  EXPECT_EQ(device.ValueCaps(HidP_Feature).size(), want.NumberFeatureValueCaps);
}

// The row's Name becomes part of the test name, so it must be unique in the table and made only of
// characters GoogleTest accepts there, which excludes spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Devices, CapsTable, ::testing::ValuesIn(kCapsRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Button caps ----

struct ButtonRow {
  USAGE Page;
  uint8_t ReportId;
  bool IsAlias;
  // The data bits of the main item as the HID standard lays them out: 0x02 is a variable item (one
  // field per usage), 0x00 an array item (each slot holds a selector), and bit 0x04 marks relative
  // data.
  uint16_t BitField;
  // Index into the link-collection nodes of the same top-level collection; LinkUsage and
  // LinkUsagePage must repeat the usage of that node.
  uint16_t Link;
  USAGE LinkUsage, LinkUsagePage;
  bool IsRange;
  bool IsAbsolute;
  // Number of fields or array slots, which need not equal the number of usages: the keyboard's key
  // array has 6 slots choosing among 102 usages, 0x00-0x65.
  uint16_t ReportCount;
  USAGE UsageMin, UsageMax;
  uint16_t IndexMin, IndexMax;
};

// Compares caps in list order, so the order itself is part of the expectation. The ASSERT on the
// size leaves only this helper, not the calling test; a caller that goes on to index the vector
// needs its own size check.
void ExpectButtons(const std::vector<HIDP_BUTTON_CAPS>& actual, const std::vector<ButtonRow>& want) {
  ASSERT_EQ(actual.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("button caps " + std::to_string(i));
    const HIDP_BUTTON_CAPS& caps = actual[i];
    const ButtonRow& row = want[i];
    EXPECT_EQ(caps.UsagePage, row.Page);
    EXPECT_EQ(caps.ReportID, row.ReportId);
    EXPECT_EQ(caps.IsAlias, row.IsAlias);
    EXPECT_EQ(caps.BitField, row.BitField);
    EXPECT_EQ(caps.LinkCollection, row.Link);
    EXPECT_EQ(caps.LinkUsage, row.LinkUsage);
    EXPECT_EQ(caps.LinkUsagePage, row.LinkUsagePage);
    EXPECT_EQ(caps.IsRange, row.IsRange);
    EXPECT_EQ(caps.IsAbsolute, row.IsAbsolute);
    EXPECT_EQ(caps.ReportCount, row.ReportCount);
    // Range and NotRange are two views of the same storage, and IsRange says which one holds.
    if (row.IsRange) {
      EXPECT_EQ(caps.Range.UsageMin, row.UsageMin);
      EXPECT_EQ(caps.Range.UsageMax, row.UsageMax);
      EXPECT_EQ(caps.Range.DataIndexMin, row.IndexMin);
      EXPECT_EQ(caps.Range.DataIndexMax, row.IndexMax);
    } else {
      EXPECT_EQ(caps.NotRange.Usage, row.UsageMin);
      // Reserved1 and Reserved4 lie where a range keeps UsageMax and DataIndexMax. A single usage
      // is expected to be repeated there, so code that reads the range view sees a range of one.
      EXPECT_EQ(caps.NotRange.Reserved1, row.UsageMin);
      EXPECT_EQ(caps.NotRange.DataIndex, row.IndexMin);
      EXPECT_EQ(caps.NotRange.Reserved4, row.IndexMin);
    }
  }
}

TEST(ButtonCaps, BootKeyboardModifiersThenKeyArrayThenLeds) {
  const ParsedDevice keyboard(kBootKeyboard);
  // Two main items, so the caps follow the descriptor; the reversal applies only to the usages
  // within one item. The key array starts at index 8 and ends at 8 + 0x65 = 109. The LEDs below
  // start again at 0 because output has its own index space.
  ExpectButtons(keyboard.ButtonCaps(HidP_Input),
                {{0x07, 0, false, 0x02, 0, 0x06, 0x01, true, true, 8, 0xE0, 0xE7, 0, 7},
                 {0x07, 0, false, 0x00, 0, 0x06, 0x01, true, true, 6, 0x00, 0x65, 8, 109}});
  ExpectButtons(keyboard.ButtonCaps(HidP_Output),
                {{0x08, 0, false, 0x02, 0, 0x06, 0x01, true, true, 5, 0x01, 0x05, 0, 4}});
}

// A cap names the collection that directly holds its item: node 1 in the mouse, node 4 in the
// nested device. For the second top-level collection, nodes and data indices both start again at
// 0, so the consumer array runs from 0 to 572 regardless of the keyboard before it.
TEST(ButtonCaps, ButtonsInsideChildCollectionsNameTheirNode) {
  ExpectButtons(ParsedDevice(kWheelMouse).ButtonCaps(HidP_Input),
                {{0x09, 0, false, 0x02, 1, 0x01, 0x01, true, true, 3, 1, 3, 0, 2}});
  ExpectButtons(ParsedDevice(kNested).ButtonCaps(HidP_Input),
                {{0x09, 0, false, 0x02, 4, 0x07, 0x01, true, true, 4, 1, 4, 3, 6}});
  ExpectButtons(ParsedDevice(kReportIds).ButtonCaps(HidP_Output),
                {{0x09, 4, false, 0x02, 0, 0x01, 0xFF00, true, true, 8, 1, 8, 0, 7}});
  ExpectButtons(ParsedDevice(kKeyboardAndConsumer, 1).ButtonCaps(HidP_Input),
                {{0x0C, 2, false, 0x00, 0, 0x01, 0x0C, true, true, 1, 0x000, 0x23C, 0, 572}});
}

TEST(ButtonCaps, ExtendedUsagesAliasesAndStrings) {
  // The vector is kept by value because the temporary ParsedDevice is gone after this statement,
  // and the string fields are still read further down.
  const std::vector<HIDP_BUTTON_CAPS> caps = ParsedDevice(kSpecialItems).ButtonCaps(HidP_Input);
  // Page 9 from the 4-byte Usage Minimum although Generic Desktop was in force. In the second item,
  // reversed: button 10, then the alias 13 and last the preferred 9, both on index 4.
  ExpectButtons(caps, {{0x09, 0, false, 0x02, 0, 0x02, 0x01, true, true, 3, 1, 3, 0, 2},
                       {0x09, 0, false, 0x02, 0, 0x02, 0x01, false, true, 1, 0x0A, 0x0A, 3, 3},
                       {0x09, 0, true, 0x02, 0, 0x02, 0x01, false, true, 1, 0x0D, 0x0D, 4, 4},
                       {0x09, 0, false, 0x02, 0, 0x02, 0x01, false, true, 1, 0x09, 0x09, 4, 4}});
  // Needed before caps[0] and caps[1] are touched, since a size mismatch inside ExpectButtons does
  // not end this test.
  ASSERT_EQ(caps.size(), 4u);
  EXPECT_TRUE(caps[0].IsStringRange);
  EXPECT_EQ(caps[0].Range.StringMin, 1);
  EXPECT_EQ(caps[0].Range.StringMax, 3);
  // String items are local items and lapse at the main item that uses them, so button 10 from the
  // second item has no string and reads index 0.
  EXPECT_FALSE(caps[1].IsStringRange);
  EXPECT_EQ(caps[1].NotRange.StringIndex, 0);
}

// ---- Value caps ----

struct ValueRow {
  USAGE Page;
  uint8_t ReportId;
  // Also the source of the expected IsAbsolute, which therefore has no column of its own. Bit 0x40
  // announces a null state, as in the gamepad hat's 0x42.
  uint16_t BitField;
  uint16_t Link;
  bool IsRange;
  bool HasNull;
  uint16_t BitSize;
  // Above 1 for a single usage, this marks a value array: the usage stands for all the fields and
  // takes one data index.
  uint16_t ReportCount;
  int32_t LogicalMin, LogicalMax, PhysicalMin, PhysicalMax;
  uint32_t Units;
  USAGE UsageMin, UsageMax;
  uint16_t IndexMin, IndexMax;
};

// Unlike ExpectButtons, this reads the range view for single usages too, relying on the repeated
// values in the overlaid fields. Rows for a single usage must therefore give it twice, and its
// index twice.
void ExpectValues(const std::vector<HIDP_VALUE_CAPS>& actual, const std::vector<ValueRow>& want) {
  ASSERT_EQ(actual.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("value caps " + std::to_string(i));
    const HIDP_VALUE_CAPS& caps = actual[i];
    const ValueRow& row = want[i];
    EXPECT_EQ(caps.UsagePage, row.Page);
    EXPECT_EQ(caps.ReportID, row.ReportId);
    // Fixed at 0, like UnitsExp below, so this helper suits only descriptors without aliased
    // values or unit exponents.
    EXPECT_EQ(caps.IsAlias, 0);
    EXPECT_EQ(caps.BitField, row.BitField);
    // A set bit 0x04 means relative: the mouse axes' 0x06 expects IsAbsolute 0, while the hat's
    // 0x42 expects 1.
    EXPECT_EQ(caps.IsAbsolute, (row.BitField & 0x04) == 0);
    EXPECT_EQ(caps.LinkCollection, row.Link);
    EXPECT_EQ(caps.IsRange, row.IsRange);
    EXPECT_EQ(caps.HasNull, row.HasNull);
    EXPECT_EQ(caps.BitSize, row.BitSize);
    EXPECT_EQ(caps.ReportCount, row.ReportCount);
    EXPECT_EQ(caps.LogicalMin, row.LogicalMin);
    EXPECT_EQ(caps.LogicalMax, row.LogicalMax);
    EXPECT_EQ(caps.PhysicalMin, row.PhysicalMin);
    EXPECT_EQ(caps.PhysicalMax, row.PhysicalMax);
    EXPECT_EQ(caps.Units, row.Units);
    EXPECT_EQ(caps.UnitsExp, 0u);
    EXPECT_EQ(caps.Range.UsageMin, row.UsageMin);
    EXPECT_EQ(caps.Range.UsageMax, row.UsageMax);
    EXPECT_EQ(caps.Range.DataIndexMin, row.IndexMin);
    EXPECT_EQ(caps.Range.DataIndexMax, row.IndexMax);
  }
}

TEST(ValueCaps, MouseAxesComeInReverseOrderWithReverseIndices) {
  // All three axes come from one item, so the last declared, the wheel (0x38), is listed first.
  // Indices are given out in that reversed order as well: the buttons hold 0-2, then wheel 3, Y 4,
  // X 5.
  ExpectValues(ParsedDevice(kWheelMouse).ValueCaps(HidP_Input),
               {{0x01, 0, 0x06, 1, false, false, 8, 1, -127, 127, 0, 0, 0, 0x38, 0x38, 3, 3},
                {0x01, 0, 0x06, 1, false, false, 8, 1, -127, 127, 0, 0, 0, 0x31, 0x31, 4, 4},
                {0x01, 0, 0x06, 1, false, false, 8, 1, -127, 127, 0, 0, 0, 0x30, 0x30, 5, 5}});
}

TEST(ValueCaps, GamepadHatHasNullStateUnitAndPhysicalRange) {
  // The hat is an item of its own and so stays ahead of the axes, whose own item is reversed. Its
  // logical 0-7 spans physical 0-315, 45 per step, so logical 3 means 135. Four bits can also hold
  // 8-15, which lie outside the logical range and serve as the null state.
  ExpectValues(ParsedDevice(kGamepad).ValueCaps(HidP_Input),
               {{0x01, 0, 0x42, 0, false, true, 4, 1, 0, 7, 0, 315, 0x14, 0x39, 0x39, 12, 12},
                {0x01, 0, 0x02, 0, false, false, 8, 1, 0, 255, 0, 255, 0, 0x35, 0x35, 13, 13},
                {0x01, 0, 0x02, 0, false, false, 8, 1, 0, 255, 0, 255, 0, 0x32, 0x32, 14, 14},
                {0x01, 0, 0x02, 0, false, false, 8, 1, 0, 255, 0, 255, 0, 0x31, 0x31, 15, 15},
                {0x01, 0, 0x02, 0, false, false, 8, 1, 0, 255, 0, 255, 0, 0x30, 0x30, 16, 16}});
}

TEST(ValueCaps, VendorReportsAreSixtyFourByteValueArrays) {
  const ParsedDevice vendor(kVendor64);
  ExpectValues(vendor.ValueCaps(HidP_Input),
               {{0xFF00, 0, 0x02, 0, false, false, 8, 64, 0, 255, 0, 0, 0, 3, 3, 0, 0}});
  ExpectValues(vendor.ValueCaps(HidP_Output),
               {{0xFF00, 0, 0x02, 0, false, false, 8, 64, 0, 255, 0, 0, 0, 4, 4, 0, 0}});
  ExpectValues(vendor.ValueCaps(HidP_Feature),
               {{0xFF00, 0, 0x02, 0, false, false, 8, 64, 0, 255, 0, 0, 0, 5, 5, 0, 0}});
}

TEST(ValueCaps, ReportIdsSignedExtentsAndUsageRanges) {
  const ParsedDevice device(kReportIds);
  // Report IDs do not split the index space: ID 1 takes index 0 and ID 2 continues with 1 and 2-5.
  // Only the change of report type, to feature, starts again at 0. Report 2 carries 16 bits + 4 x
  // 8 bits = 6 bytes, the longest input.
  ExpectValues(device.ValueCaps(HidP_Input),
               {{0xFF00, 1, 0x02, 0, false, false, 8, 2, 0, 255, 0, 0, 0, 0x10, 0x10, 0, 0},
                {0xFF00, 2, 0x02, 0, false, false, 16, 1, -32768, 32767, -1000, 1000, 0, 0x20, 0x20, 1, 1},
                {0xFF00, 2, 0x02, 0, true, false, 8, 4, 0, 255, 0, 0, 0, 0x21, 0x24, 2, 5}});
  ExpectValues(device.ValueCaps(HidP_Feature),
               {{0xFF00, 3, 0x02, 0, false, false, 8, 1, 0, 255, 0, 0, 0, 0x30, 0x30, 0, 0}});
}

TEST(ValueCaps, NestedAxesNameTheirInnermostCollection) {
  // Z names node 3, where it is declared, and not the enclosing node 2. Indices keep counting
  // across collections: Y 0, X 1, Z 2, with the buttons of node 4 following at 3.
  ExpectValues(ParsedDevice(kNested).ValueCaps(HidP_Input),
               {{0x01, 0, 0x02, 1, false, false, 8, 1, 0, 127, 0, 0, 0, 0x31, 0x31, 0, 0},
                {0x01, 0, 0x02, 1, false, false, 8, 1, 0, 127, 0, 0, 0, 0x30, 0x30, 1, 1},
                {0x01, 0, 0x02, 3, false, false, 8, 1, 0, 127, 0, 0, 0, 0x32, 0x32, 2, 2}});
}

TEST(ValueCaps, ExtendedUsageStringAndDesignatorIndices) {
  const std::vector<HIDP_VALUE_CAPS> caps = ParsedDevice(kSpecialItems).ValueCaps(HidP_Input);
  // Index 5 follows four button caps that use only indices 0-4, because the alias and its
  // preferred usage share 4.
  ExpectValues(caps, {{0x0C, 0, 0x06, 0, false, false, 8, 1, -127, 127, 0, 0, 0, 0x238, 0x238, 5, 5}});
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].NotRange.StringIndex, 4);
  // Reserved2 and Reserved3 overlay StringMax and DesignatorMax, so they repeat the single index
  // in the same way as Reserved1 does the usage.
  EXPECT_EQ(caps[0].NotRange.Reserved2, 4);
  EXPECT_EQ(caps[0].NotRange.DesignatorIndex, 2);
  EXPECT_EQ(caps[0].NotRange.Reserved3, 2);
}

// ---- Link collections ----

struct NodeRow {
  USAGE Usage, Page;
  // All but Children are node indices, with 0 meaning none for NextSibling and FirstChild. That is
  // unambiguous because node 0 is the top-level collection, which is nobody's child or sibling;
  // its own Parent is 0 too.
  uint16_t Parent, Children, NextSibling, FirstChild;
  // Collection type from the HID standard: 0 physical, 1 application, 2 logical.
  uint8_t Type;
};

void ExpectNodes(const std::vector<HIDP_LINK_COLLECTION_NODE>& actual, const std::vector<NodeRow>& want) {
  ASSERT_EQ(actual.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_EQ(actual[i].LinkUsage, want[i].Usage);
    EXPECT_EQ(actual[i].LinkUsagePage, want[i].Page);
    EXPECT_EQ(actual[i].Parent, want[i].Parent);
    EXPECT_EQ(actual[i].NumberOfChildren, want[i].Children);
    EXPECT_EQ(actual[i].NextSibling, want[i].NextSibling);
    EXPECT_EQ(actual[i].FirstChild, want[i].FirstChild);
    EXPECT_EQ(actual[i].CollectionType, want[i].Type);
    EXPECT_EQ(actual[i].IsAlias, 0u);
    EXPECT_EQ(actual[i].UserContext, nullptr);
  }
}

TEST(LinkCollections, FirstChildIsTheLastDeclaredAndSiblingsRunBackwards) {
  // Walking the root's three children: FirstChild gives 4, its NextSibling 2, then 1, then 0, the
  // end. Node 3 is missing from that chain because it is the only child of node 2.
  ExpectNodes(ParsedDevice(kNested).Nodes(), {{0x04, 0x01, 0, 3, 0, 4, 1},
                                              {0x01, 0x01, 0, 0, 0, 0, 0},
                                              {0x3A, 0x01, 0, 1, 1, 3, 2},
                                              {0x01, 0x01, 2, 0, 0, 0, 0},
                                              {0x07, 0x01, 0, 0, 2, 0, 2}});
  ExpectNodes(ParsedDevice(kWheelMouse).Nodes(), {{0x02, 0x01, 0, 1, 0, 1, 1}, {0x01, 0x01, 0, 0, 0, 0, 0}});
}

TEST(LinkCollections, TooSmallBufferGivesTheCount) {
  const ParsedDevice nested(kNested);
  HIDP_LINK_COLLECTION_NODE nodes[5]{};
  uint32_t length = 4;
  // The length goes in as capacity and comes back as the number needed. This service fills nothing
  // when the buffer is short, whereas HidP_GetValueCaps fills the records that fit.
  EXPECT_EQ(HidP_GetLinkCollectionNodes(nodes, &length, nested.Data()), HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(nodes[0].LinkUsage, 0);  // nothing filled
}

// ---- Filters and errors of the caps services ----

TEST(CapsFilters, PageLinkCollectionAndUsageSelect) {
  const ParsedDevice nested(kNested);
  struct Row {
    // Zero in Page, Link or Usage leaves that filter open, and the filters that are set must all
    // match. Link 0 therefore means any collection, and node 0 itself can be named only by
    // HIDP_LINK_COLLECTION_ROOT.
    USAGE Page;
    uint16_t Link;
    USAGE Usage;
    NTSTATUS Status;
    std::vector<USAGE> Usages;  // of the value caps returned, in order
  };
  // Usage 0x30 exists but sits in node 1, so asking for it in node 3 finds nothing. Page 0x09 does
  // occur in this descriptor, but only as button caps, which the value service does not report.
  const Row rows[] = {
      {0, 0, 0, HIDP_STATUS_SUCCESS, {0x31, 0x30, 0x32}},
      {0x01, 0, 0x30, HIDP_STATUS_SUCCESS, {0x30}},
      {0x01, 1, 0, HIDP_STATUS_SUCCESS, {0x31, 0x30}},
      {0, 3, 0, HIDP_STATUS_SUCCESS, {0x32}},
      {0x01, 3, 0x30, HIDP_STATUS_USAGE_NOT_FOUND, {}},
      {0, HIDP_LINK_COLLECTION_ROOT, 0, HIDP_STATUS_USAGE_NOT_FOUND, {}},  // no value sits in node 0
      {0x09, 0, 0, HIDP_STATUS_USAGE_NOT_FOUND, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "page " << row.Page << " link " << row.Link << " usage " << row.Usage);
    HIDP_VALUE_CAPS caps[8]{};
    uint16_t length = 8;
    EXPECT_EQ(HidP_GetSpecificValueCaps(HidP_Input, row.Page, row.Link, row.Usage, caps, &length,
                                        nested.Data()),
              row.Status);
    // Also checks the failing rows: their empty Usages demand that the length comes back as 0.
    ASSERT_EQ(length, row.Usages.size());
    for (size_t i = 0; i < row.Usages.size(); ++i)
      EXPECT_EQ(caps[i].NotRange.Usage, row.Usages[i]);
  }
  // Root names node 0: the keyboard's caps live there.
  HIDP_BUTTON_CAPS button{};
  uint16_t one = 1;
  // A usage filter matches a range that contains it: 0x04 lies in the key array's 0x00-0x65. The
  // answer is the whole range cap, so DataIndexMin is the range's first index, 8, not the index 12
  // of usage 0x04 itself. The modifiers, 0xE0-0xE7, do not match, so one record is enough.
  EXPECT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0x07, HIDP_LINK_COLLECTION_ROOT, 0x04, &button, &one,
                                       ParsedDevice(kBootKeyboard).Data()),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(button.Range.DataIndexMin, 8);
}

TEST(CapsErrors, StatusesAndNeededLengths) {
  const ParsedDevice mouse(kWheelMouse);
  HIDP_VALUE_CAPS values[3]{};
  uint16_t length = 0;
  // A zero-length buffer tells how many are needed.
  EXPECT_EQ(HidP_GetValueCaps(HidP_Input, values, &length, mouse.Data()), HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 3);
  // Every call overwrites the length, so it has to be set again before the next one.
  length = 2;
  EXPECT_EQ(HidP_GetValueCaps(HidP_Input, values, &length, mouse.Data()), HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(values[1].NotRange.Usage, 0x31);  // what fits is filled
  // A report type without caps, and a report type that does not exist.
  length = 3;
  EXPECT_EQ(HidP_GetValueCaps(HidP_Feature, values, &length, mouse.Data()), HIDP_STATUS_USAGE_NOT_FOUND);
  EXPECT_EQ(length, 0);
  length = 3;
  // The report types are 0, 1 and 2, so 3 is the first value outside the enumeration.
  EXPECT_EQ(HidP_GetValueCaps(static_cast<HIDP_REPORT_TYPE>(3), values, &length, mouse.Data()),
            HIDP_STATUS_INVALID_REPORT_TYPE);
  HIDP_BUTTON_CAPS buttons[1]{};
  uint16_t buttonLength = 1;
  // The mouse has buttons 1-3 only; usage 4 lies just past the range.
  EXPECT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0x09, 0, 0x04, buttons, &buttonLength, mouse.Data()),
            HIDP_STATUS_USAGE_NOT_FOUND);
  EXPECT_EQ(buttonLength, 0);
  // These two services return a bare count without a status, so an invalid report type shows up as
  // 0, the same answer as a report with nothing to list.
  EXPECT_EQ(HidP_MaxDataListLength(static_cast<HIDP_REPORT_TYPE>(7), mouse.Data()), 0u);
  EXPECT_EQ(HidP_MaxUsageListLength(static_cast<HIDP_REPORT_TYPE>(7), 0, mouse.Data()), 0u);
}

TEST(CapsErrors, ListMaximaCountSlotsAndFields) {
  const ParsedDevice keyboard(kBootKeyboard);
  // An array counts by its slots, since no more usages than that can be reported at once, however
  // many it can choose from.
  EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x07, keyboard.Data()), 14u);  // 8 modifiers + 6 slots
  EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0, keyboard.Data()), 14u);
  // Page 0x08 holds the LEDs, which exist only in the output report.
  EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x08, keyboard.Data()), 0u);
  EXPECT_EQ(HidP_MaxUsageListLength(HidP_Output, 0x08, keyboard.Data()), 5u);
  EXPECT_EQ(HidP_MaxDataListLength(HidP_Input, keyboard.Data()), 14u);
  // Every usage here has its own field: 12 buttons, the hat and 4 axes.
  EXPECT_EQ(HidP_MaxDataListLength(HidP_Input, ParsedDevice(kGamepad).Data()), 17u);
  // Value arrays have no place in HIDP_DATA.
  EXPECT_EQ(HidP_MaxDataListLength(HidP_Input, ParsedDevice(kVendor64).Data()), 0u);
}

TEST(ExtendedAttributes, GlobalItemsOfReservedTagFollowTheirMainItems) {
  const ParsedDevice device(kSpecialItems);
  // The structure ends in a variable-length data area, so it is laid over a larger byte buffer,
  // aligned for the structure. Lengths are counted as the head up to Data plus one
  // HIDP_UNKNOWN_TOKEN per unknown item.
  alignas(HIDP_EXTENDED_ATTRIBUTES) unsigned char buffer[64]{};
  auto* attributes = reinterpret_cast<PHIDP_EXTENDED_ATTRIBUTES>(buffer);
  const uint32_t head = offsetof(HIDP_EXTENDED_ATTRIBUTES, Data);

  uint32_t length = sizeof buffer;
  // Data index 5 is the AC Pan value, declared after the reserved global item and so subject to
  // it.
  ASSERT_EQ(HidP_GetExtendedAttributes(HidP_Input, 5, device.Data(), attributes, &length),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(length, head + sizeof(HIDP_UNKNOWN_TOKEN));
  ASSERT_EQ(attributes->NumGlobalUnknowns, 1);
  // Token is the item's prefix byte and BitField the data it carried. In 0xC5 the low two bits
  // give one data byte, the next two the global type, and the high four the reserved tag.
  EXPECT_EQ(attributes->GlobalUnknowns->Token, 0xC5);
  EXPECT_EQ(attributes->GlobalUnknowns->BitField, 0x2Au);

  length = sizeof buffer;
  // Index 1 is button 2 of the first main item. A global item affects only main items after it, so
  // none is reported here.
  ASSERT_EQ(HidP_GetExtendedAttributes(HidP_Input, 1, device.Data(), attributes, &length),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(attributes->NumGlobalUnknowns, 0);

  length = head;  // room for the head only
  EXPECT_EQ(HidP_GetExtendedAttributes(HidP_Input, 5, device.Data(), attributes, &length),
            HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, head + sizeof(HIDP_UNKNOWN_TOKEN));
  length = sizeof buffer;
  // The input indices run 0-5, so 6 is the first that does not exist; the full buffer length is
  // restored first so that size cannot be the cause of the failure.
  EXPECT_EQ(HidP_GetExtendedAttributes(HidP_Input, 6, device.Data(), attributes, &length),
            HIDP_STATUS_DATA_INDEX_NOT_FOUND);
}

}  // namespace
}  // namespace hidparse_test
