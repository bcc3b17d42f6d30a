// tests/hidparse/ParserTest.cpp - what the parser refuses, how it reads item data, and who owns what.
//
// Malformed descriptors must give a status and no preparsed data, never a crash (the fuzz target
// covers arbitrary bytes; these rows pin the status of each kind of fault).
#include "tests/hidparse/ParsedDevice.h"

#include <climits>
#include <cstring>

namespace hidparse_test {
namespace {

// The items inside an application collection of Generic Desktop page.
Bytes InCollection(const Bytes& items) {
  // Usage Page (Generic Desktop), Usage (0), Collection (Application). These six bytes shift the
  // items, so an item at offset n lies at n + 6 in the descriptor; the error offset test counts on
  // this.
  Bytes bytes = {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01};
  bytes.insert(bytes.end(), items.begin(), items.end());
  bytes.push_back(0xC0);
  return bytes;
}

Bytes Repeat(const Bytes& items, int times) {
  Bytes bytes;
  for (int i = 0; i < times; ++i)
    bytes.insert(bytes.end(), items.begin(), items.end());
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts)
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

struct RefusalRow {
  // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  Bytes Descriptor;
  ParseStatus Status;
};

// Each row is built to hold one fault. CollectionsTooDeep closes all 65 of its collections, so
// that depth and not balance is at fault. ItemsAddUpTooLong has two items of 0x2000 = 8192 bytes:
// either would fit alone, but their sum of 16384 is one above the 16383 data bytes a report may
// hold. In the rows above 65535, the four data bytes 00 00 01 00 are little-endian for 65536.
const RefusalRow kRefusals[] = {
    {"Empty", {}, ParseStatus::NoCollection},
    {"OnlyGlobalItems", {0x05, 0x01, 0x75, 0x08}, ParseStatus::NoCollection},
    {"TruncatedShortItem", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}, ParseStatus::TruncatedItem},
    {"TruncatedLongItemData", {0xFE, 0x05, 0x00, 0x01}, ParseStatus::TruncatedItem},
    {"TruncatedLongItemHead", {0xFE, 0x01}, ParseStatus::TruncatedItem},
    {"CollectionLeftOpen", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}, ParseStatus::UnbalancedCollection},
    {"EndWithoutCollection", {0xC0}, ParseStatus::UnbalancedCollection},
    {"CollectionsTooDeep", Concat({Repeat({0xA1, 0x00}, 65), Repeat({0xC0}, 65)}), ParseStatus::CollectionTooDeep},
    {"PopWithoutPush", InCollection({0xB4}), ParseStatus::PopWithoutPush},
    {"PushTooDeep", InCollection(Repeat({0xA4}, 33)), ParseStatus::PushTooDeep},
    {"ReportIdZero", InCollection({0x85, 0x00}), ParseStatus::InvalidReportId},
    {"ReportIdAbove255", InCollection({0x86, 0x00, 0x01}), ParseStatus::InvalidReportId},
    {"ReportSizeAbove65535", InCollection({0x77, 0x00, 0x00, 0x01, 0x00, 0x95, 0x01, 0x81, 0x02}),
     ParseStatus::AbsurdCount},
    {"ReportCountAbove65535", InCollection({0x75, 0x01, 0x97, 0x00, 0x00, 0x01, 0x00, 0x81, 0x02}),
     ParseStatus::AbsurdCount},
    {"SizeTimesCountTooLong", InCollection({0x76, 0xFF, 0xFF, 0x96, 0xFF, 0xFF, 0x09, 0x01, 0x81, 0x02}),
     ParseStatus::ReportTooLong},
    {"ItemsAddUpTooLong", InCollection(Repeat({0x75, 0x08, 0x96, 0x00, 0x20, 0x81, 0x02}, 2)),
     ParseStatus::ReportTooLong},
    {"MainItemOutsideCollection", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, ParseStatus::MainItemOutsideCollection},
    {"MainItemAfterTopLevelEnded", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
     ParseStatus::MainItemOutsideCollection},
    {"UsageMinimumAboveMaximum", InCollection({0x19, 0x05, 0x29, 0x01, 0x75, 0x01, 0x95, 0x05, 0x81, 0x02}),
     ParseStatus::InvalidUsageRange},
    {"UsageRangeAcrossPages",
     InCollection({0x1B, 0x01, 0x00, 0x09, 0x00, 0x2B, 0x03, 0x00, 0x01, 0x00, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02}),
     ParseStatus::InvalidUsageRange},
    {"StringMinimumAboveMaximum", InCollection({0x89, 0x05, 0x99, 0x01}), ParseStatus::InvalidUsageRange},
    {"NestedDelimiter", InCollection({0xA9, 0x01, 0xA9, 0x01}), ParseStatus::InvalidDelimiter},
    {"DelimiterClosedUnopened", InCollection({0xA9, 0x00}), ParseStatus::InvalidDelimiter},
    {"DelimiterOpenAtMainItem", InCollection({0xA9, 0x01, 0x09, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02}),
     ParseStatus::InvalidDelimiter},
    {"RangeInsideDelimiter", InCollection({0xA9, 0x01, 0x19, 0x01}), ParseStatus::InvalidDelimiter},
    // An array of usages 0-0xFFFF would need 65536 data indices.
    {"TooManyDataIndices",
     InCollection({0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x75, 0x10, 0x95,
                   0x01, 0x81, 0x00}),
     ParseStatus::TooManyItems},
};

class Refusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refusals, GiveTheirStatusAndNoPreparsedData) {
  const ParseResult result = ParseReportDescriptor(GetParam().Descriptor);
  EXPECT_EQ(result.Status, GetParam().Status) << DescribeParseStatus(result.Status);
  // Holds even if a collection was complete before the fault, as in MainItemAfterTopLevelEnded:
  // there is no partial result.
  EXPECT_TRUE(result.Collections.empty());
  // The offset may equal the size, since a fault can show only at the end of the input; for the
  // empty descriptor it can only be 0.
  EXPECT_LE(result.ErrorOffset, GetParam().Descriptor.size());
}

// The lambda names each case after its row, so a failure shows the kind of fault and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Malformed, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Parser, ErrorOffsetNamesTheRefusedItem) {
  const ParseResult result = ParseReportDescriptor(InCollection({0x75, 0x08, 0xB4}));
  EXPECT_EQ(result.Status, ParseStatus::PopWithoutPush);
  // Six bytes of collection opening plus the two-byte Report Size put the Pop item at offset 8.
  EXPECT_EQ(result.ErrorOffset, 8u);
}

TEST(Parser, LongestAllowedReportIsAccepted) {
  // 16383 data bytes and the ID byte: exactly the limit.
  const ParsedDevice device(InCollection({0x75, 0x08, 0x96, 0xFF, 0x3F, 0x09, 0x01, 0x81, 0x02}));
  EXPECT_EQ(device.Caps().InputReportByteLength, kMaxReportByteLength);
}

// Logical and physical extents: a minimum and a maximum are each signed in their own item size, as the
// Windows parser reads them, so one-byte 0xFF is -1 whatever the minimum and 255 takes two bytes.
struct ExtentRow {
  // Only short items with tag 1 or 2 (logical minimum and maximum) belong here, because the test
  // turns them into physical ones by adding to the prefix byte.
  Bytes Items;
  int32_t Min, Max;
};

// A maximum below the minimum is kept as read and not refused: 0x15 0x00 0x25 0xFF gives 0 and -1.
TEST(Parser, ExtentsAreSignedInTheirOwnItemSize) {
  const ExtentRow rows[] = {
      {{0x15, 0x00, 0x25, 0xFF}, 0, -1},
      {{0x15, 0x00, 0x26, 0xFF, 0x00}, 0, 255},
      {{0x15, 0x81, 0x25, 0x7F}, -127, 127},
      {{0x15, 0x80, 0x25, 0xFF}, -128, -1},
      {{0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, -32768, 32767},
      {{0x15, 0x00, 0x26, 0xFF, 0xFF}, 0, -1},
      {{0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF}, 0, -1},
      {{0x15, 0x00, 0x27, 0xFF, 0x00, 0x00, 0x00}, 0, 255},
      {{0x25, 0x64, 0x15, 0x9C}, -100, 100},  // maximum declared first
      {{0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F}, INT32_MIN, INT32_MAX},
      {{}, 0, 0},
  };
  for (const ExtentRow& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.Items));
    // The same items once as the logical extent, once (tags 0x3/0x4) as the physical one.
    Bytes physical = row.Items;
    // Steps from prefix to prefix so that data bytes stay unchanged. The low two bits of a prefix
    // give the data size, where 3 means four bytes. Adding 0x20 raises the tag by two: 0x15
    // becomes 0x35, and 0x27 becomes 0x47 with a step of 5.
    for (size_t i = 0; i < physical.size();) {
      const uint8_t size = physical[i] & 0x03;
      physical[i] = static_cast<uint8_t>(physical[i] + 0x20);
      i += 1 + (size == 3 ? 4 : size);
    }
    // Usage X as one 32-bit variable input. The main item comes last because it takes the extents
    // in force when it is read.
    const Bytes tail = {0x09, 0x30, 0x75, 0x20, 0x95, 0x01, 0x81, 0x02};
    // The temporary device dies at the end of this statement, which is fine because ValueCaps
    // returns its own vector.
    const std::vector<HIDP_VALUE_CAPS> logical =
        ParsedDevice(InCollection(Concat({row.Items, tail}))).ValueCaps(HidP_Input);
    const std::vector<HIDP_VALUE_CAPS> phys =
        ParsedDevice(InCollection(Concat({physical, tail}))).ValueCaps(HidP_Input);
    // ASSERT rather than EXPECT, since the checks below index element 0.
    ASSERT_EQ(logical.size(), 1u);
    ASSERT_EQ(phys.size(), 1u);
    EXPECT_EQ(logical[0].LogicalMin, row.Min);
    EXPECT_EQ(logical[0].LogicalMax, row.Max);
    EXPECT_EQ(phys[0].PhysicalMin, row.Min);
    EXPECT_EQ(phys[0].PhysicalMax, row.Max);
  }
}

TEST(Parser, PushAndPopRestoreTheGlobalState) {
  const Bytes items = {0x75, 0x08, 0x95, 0x01, 0x15, 0x00, 0x25, 0x10,  // size 8, count 1, 0..16
                       0xA4, 0x75, 0x10, 0x25, 0x20, 0x09, 0x30, 0x81, 0x02,  // push; 16 bits, 0..32: X
                       0xB4, 0x09, 0x31, 0x81, 0x02};                          // pop: Y as before
  // Report Count 1 and Logical Minimum 0 are not repeated after the push: a push saves the state
  // but leaves the current values in force. The pop must then bring back both the size and the
  // maximum changed in between.
  const std::vector<HIDP_VALUE_CAPS> caps = ParsedDevice(InCollection(items)).ValueCaps(HidP_Input);
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0].BitSize, 16);
  EXPECT_EQ(caps[0].LogicalMax, 32);
  EXPECT_EQ(caps[1].BitSize, 8);
  EXPECT_EQ(caps[1].LogicalMax, 16);
}

TEST(Parser, FieldsBeyondTheUsagesTakeTheLastUsage) {
  // Usages X, Y for four 8-bit fields: X one field, Y the other three (a value array).
  const ParsedDevice device(InCollection({0x09, 0x30, 0x09, 0x31, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02}));
  const std::vector<HIDP_VALUE_CAPS> caps = device.ValueCaps(HidP_Input);
  ASSERT_EQ(caps.size(), 2u);
  // Within one main item the caps come in reverse order of the usages: Y, declared last, is first
  // and takes data index 0. Its three fields share that one index, so X gets 1 and not 3.
  EXPECT_EQ(caps[0].NotRange.Usage, 0x31);
  EXPECT_EQ(caps[0].ReportCount, 3);
  EXPECT_EQ(caps[0].NotRange.DataIndex, 0);
  EXPECT_EQ(caps[1].NotRange.Usage, 0x30);
  EXPECT_EQ(caps[1].ReportCount, 1);
  EXPECT_EQ(caps[1].NotRange.DataIndex, 1);
  // Four data bytes and the ID byte, which counts although no Report ID is declared.
  EXPECT_EQ(device.Caps().InputReportByteLength, 5);
}

// Both main items use the same size and count, as globals outlast a main item. They differ in the
// Constant bit, set in 0x03 and clear in 0x02, and that alone makes the second one padding.
TEST(Parser, DataFieldWithoutUsageIsUsageZeroAndPaddingIsNothing) {
  const ParsedDevice device(InCollection({0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x81, 0x03}));
  const std::vector<HIDP_VALUE_CAPS> caps = device.ValueCaps(HidP_Input);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].NotRange.Usage, 0);
  EXPECT_EQ(device.Caps().InputReportByteLength, 3);  // the padding byte still counts
  EXPECT_EQ(device.Caps().NumberInputDataIndices, 1);
}

// The page is Button when usage 1 is read, but Consumer by the time of the Input item. A two-byte
// usage item carries no page of its own, so the later page wins.
TEST(Parser, ShortUsagesTakeThePageInForceAtTheMainItem) {
  const ParsedDevice device(InCollection({0x05, 0x09, 0x09, 0x01, 0x05, 0x0C, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02}));
  const std::vector<HIDP_BUTTON_CAPS> caps = device.ButtonCaps(HidP_Input);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].UsagePage, 0x0C);
}

TEST(Parser, ReservedItemsAreSkipped) {
  // A reserved main item (tag 0xD), a short item of the reserved type 3 and a long item change nothing.
  Bytes descriptor = kWheelMouse;
  const Bytes extra = {0xD1, 0x00, 0x0D, 0x55, 0xFE, 0x01, 0x20, 0x99};
  // Offset 6 is just after Collection (Application). The insertion must fall between two items, or
  // the extra bytes would be read as data of the item they split.
  descriptor.insert(descriptor.begin() + 6, extra.begin(), extra.end());
  const ParsedDevice plain(kWheelMouse), padded(descriptor);
  const HIDP_CAPS a = plain.Caps(), b = padded.Caps();
  // Compares every byte, reserved members included. Caps() starts from a zeroed struct, so members
  // that HidP_GetCaps leaves alone match too.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(Parser, EveryTopLevelCollectionGetsItsOwnPreparsedData) {
  const ParseResult result = ParseReportDescriptor(kKeyboardAndConsumer);
  // The collections come in descriptor order: keyboard first, consumer control second.
  ASSERT_EQ(result.Collections.size(), 2u);
  HIDP_CAPS first{}, second{};
  ASSERT_EQ(HidP_GetCaps(result.Collections[0].get(), &first), HIDP_STATUS_SUCCESS);
  ASSERT_EQ(HidP_GetCaps(result.Collections[1].get(), &second), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(first.UsagePage, 0x01);
  EXPECT_EQ(second.UsagePage, 0x0C);
}

// ---- Ownership and foreign pointers ----

TEST(PreparsedData, ForeignAndNullPointersAreInvalid) {
  // Aligned so that the cast pointer is fit for a structure; only its contents mark it as foreign.
  alignas(16) unsigned char foreign[512]{};
  // A varied pattern that wraps modulo 256: 0, 7, 14 and so on, with element 37 holding 259 - 256
  // = 3.
  for (size_t i = 0; i < sizeof foreign; ++i)
    foreign[i] = static_cast<unsigned char>(i * 7);
  for (PHIDP_PREPARSED_DATA data : {PHIDP_PREPARSED_DATA{}, reinterpret_cast<PHIDP_PREPARSED_DATA>(foreign)}) {
    HIDP_CAPS caps{};
    EXPECT_EQ(HidP_GetCaps(data, &caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
    // The other arguments point to real buffers, so that the preparsed data is what gets refused.
    uint16_t length = 1;
    HIDP_BUTTON_CAPS button{};
    EXPECT_EQ(HidP_GetButtonCaps(HidP_Input, &button, &length, data), HIDP_STATUS_INVALID_PREPARSED_DATA);
    char report[8]{};
    uint32_t value = 0;
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 1, 0, 0x30, &value, data, report, sizeof report),
              HIDP_STATUS_INVALID_PREPARSED_DATA);
    // These functions return no status, so a refusal shows as 0 or null.
    EXPECT_EQ(HidP_MaxDataListLength(HidP_Input, data), 0u);
    EXPECT_EQ(PreparsedDataSize(data), 0u);
    EXPECT_EQ(ClonePreparsedData(data), nullptr);
    FreePreparsedData(data);  // ignored
  }
}

TEST(PreparsedData, ReleasedBlockLivesUntilFreedAndClonesAreIndependent) {
  ParseResult result = ParseReportDescriptor(kGamepad);
  ASSERT_EQ(result.Collections.size(), 1u);
  // After release() the test owns the block and must pass it to FreePreparsedData itself.
  PHIDP_PREPARSED_DATA data = result.Collections[0].release();
  // Destroys what is left of the parse result, to show that the released block does not depend on
  // it.
  result = ParseResult{};

  PHIDP_PREPARSED_DATA copy = ClonePreparsedData(data);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PreparsedDataSize(copy), PreparsedDataSize(data));
  // The original is freed before the copy is queried, so a clone that shared its memory would not
  // go unnoticed.
  FreePreparsedData(data);

  HIDP_CAPS caps{};
  ASSERT_EQ(HidP_GetCaps(copy, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.Usage, 0x05);
  // 12 buttons, the hat switch and four axes: 12 + 1 + 4 = 17. The padding fields get no index.
  EXPECT_EQ(caps.NumberInputDataIndices, 17);
  FreePreparsedData(copy);
}

}  // namespace
}  // namespace hidparse_test
