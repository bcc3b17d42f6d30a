// tests/hidparse/ReportTest.cpp - reading and writing reports through the HidP services.
//
// Round trips check both the service's answer and the report bytes it wrote, worked out by hand from
// the field layout of each descriptor (Descriptors.h); the error rows pin each documented status.
#include "tests/hidparse/ParsedDevice.h"

#include <functional>

namespace hidparse_test {
namespace {

using Report = std::vector<char>;

// Every service takes the length as 32 bits and counts the ID byte at index 0, which is there even
// for devices without report IDs.
uint32_t Length(const Report& report) { return static_cast<uint32_t>(report.size()); }

// Offers room for 32 usages and checks the status here, so callers compare just the list. The
// check is an EXPECT, so a wrong status is recorded and the test goes on.
std::vector<USAGE> GetUsages(const ParsedDevice& device, HIDP_REPORT_TYPE type, USAGE page, Report& report,
                             NTSTATUS expected = HIDP_STATUS_SUCCESS) {
  std::vector<USAGE> usages(32);
  auto length = static_cast<uint32_t>(usages.size());
  EXPECT_EQ(HidP_GetUsages(type, page, 0, usages.data(), &length, device.Data(), report.data(), Length(report)),
            expected);
  // The service writes back how many usages it found. The error rows at the end of the file expect
  // an empty list, so a failed call must have set the length to 0.
  usages.resize(length);
  return usages;
}

// The list is taken by value because the service wants a writable pointer. After a failure, `done`
// receives the index of the usage that failed, which is also the number applied before it.
NTSTATUS SetUsages(const ParsedDevice& device, HIDP_REPORT_TYPE type, USAGE page, std::vector<USAGE> usages,
                   Report& report, uint32_t* done = nullptr) {
  auto length = static_cast<uint32_t>(usages.size());
  const NTSTATUS status =
      HidP_SetUsages(type, page, 0, usages.data(), &length, device.Data(), report.data(), Length(report));
  if (done != nullptr)
    *done = length;
  return status;
}

// Counterpart of SetUsages that returns only the status; the written-back length is dropped
// because no test looks at it.
NTSTATUS UnsetUsages(const ParsedDevice& device, HIDP_REPORT_TYPE type, USAGE page, std::vector<USAGE> usages,
                     Report& report) {
  auto length = static_cast<uint32_t>(usages.size());
  return HidP_UnsetUsages(type, page, 0, usages.data(), &length, device.Data(), report.data(), Length(report));
}

// Reduces an HIDP_DATA entry to the two numbers the tests compare. A pressed button shows up with
// Value 1.
struct Item {
  uint16_t Index;
  uint32_t Value;
  bool operator==(const Item&) const = default;
};

// Keeps the order in which the service lists the controls, so the expected lists pin the order as
// well as the content. The 64 entries are an upper limit for the reports read here; only the first
// `length` are copied.
std::vector<Item> GetData(const ParsedDevice& device, HIDP_REPORT_TYPE type, Report& report) {
  std::vector<HIDP_DATA> list(64);
  auto length = static_cast<uint32_t>(list.size());
  EXPECT_EQ(HidP_GetData(type, list.data(), &length, device.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  std::vector<Item> items;
  for (uint32_t i = 0; i < length; ++i)
    items.push_back({list[i].DataIndex, list[i].RawValue});
  return items;
}

// Builds a HidP_SetData entry that presses a button. The structure is zeroed first, so no stray
// bits sit beside On.
HIDP_DATA Button(uint16_t index) {
  HIDP_DATA data{};
  data.DataIndex = index;
  data.On = 1;
  return data;
}

// Same as Button, but for a control that carries a number. The index is a data index, not a usage.
HIDP_DATA Value(uint16_t index, uint32_t value) {
  HIDP_DATA data{};
  data.DataIndex = index;
  data.RawValue = value;
  return data;
}

// ---- Buttons ----

TEST(Buttons, KeyboardModifiersAndKeySlotsRoundTrip) {
  const ParsedDevice keyboard(kBootKeyboard);
  Report report = keyboard.Report(HidP_Input);
  // A modifier is one bit and a key fills a slot: 0xE1 is bit 1 of byte 1, giving 0x02, while 0x04
  // and 0x05 go as numbers into the first two of the six slots at bytes 3 to 8.
  ASSERT_EQ(SetUsages(keyboard, HidP_Input, 0x07, {0xE1, 0x04, 0x05}, report), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{0, 0x02, 0, 0x04, 0x05, 0, 0, 0, 0}));
  EXPECT_EQ(GetUsages(keyboard, HidP_Input, 0x07, report), (std::vector<USAGE>{0xE1, 0x04, 0x05}));
  // Left Shift is index 1, keys 4 and 5 are 8 + 4 and 8 + 5.
  EXPECT_EQ(GetData(keyboard, HidP_Input, report), (std::vector<Item>{{1, 1}, {12, 1}, {13, 1}}));

  // Setting a key that is down takes no second slot; unsetting empties its slot.
  ASSERT_EQ(SetUsages(keyboard, HidP_Input, 0x07, {0x04}, report), HIDP_STATUS_SUCCESS);
  // Slots are not closed up after a release: clearing 0x04 leaves a 0 in byte 3 and 0x05 stays in
  // byte 4.
  ASSERT_EQ(UnsetUsages(keyboard, HidP_Input, 0x07, {0x04, 0xE1}, report), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{0, 0, 0, 0, 0x05, 0, 0, 0, 0}));
  // Usage 0x06 belongs to the slot array and 0xE2 below to the modifier bits. Both exist but are
  // up, and both kinds must give the same status rather than a usage-not-found error.
  EXPECT_EQ(UnsetUsages(keyboard, HidP_Input, 0x07, {0x06}, report), HIDP_STATUS_BUTTON_NOT_PRESSED);
  EXPECT_EQ(UnsetUsages(keyboard, HidP_Input, 0x07, {0xE2}, report), HIDP_STATUS_BUTTON_NOT_PRESSED);

  // The Ex variant takes no usage page, so each entry has to carry its own. Only key 0x05 is still
  // down at this point.
  std::vector<USAGE_AND_PAGE> all(8);
  uint32_t length = 8;
  ASSERT_EQ(HidP_GetUsagesEx(HidP_Input, 0, all.data(), &length, keyboard.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  ASSERT_EQ(length, 1u);
  EXPECT_EQ(all[0].Usage, 0x05);
  EXPECT_EQ(all[0].UsagePage, 0x07);
}

// The same status covers two cases: no free slot in the report when writing, and too little room
// in the caller's list when reading. The meaning of the returned length differs between them.
TEST(Buttons, FullArrayAndShortListsGiveBufferTooSmall) {
  const ParsedDevice keyboard(kBootKeyboard);
  Report report = keyboard.Report(HidP_Input);
  uint32_t done = 0;
  // Six slots: the seventh key fails and the length names it.
  EXPECT_EQ(SetUsages(keyboard, HidP_Input, 0x07, {4, 5, 6, 7, 8, 9, 10}, report, &done),
            HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(done, 6u);
  // A failure does not roll back: the six keys placed before the seventh remain in the report, and
  // the reads below rely on them.
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{0, 0, 0, 4, 5, 6, 7, 8, 9}));

  std::vector<USAGE> usages(2);
  uint32_t length = 2;
  EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x07, 0, usages.data(), &length, keyboard.Data(), report.data(),
                           Length(report)),
            HIDP_STATUS_BUFFER_TOO_SMALL);
  // On a read the length becomes the size needed, 6, not the 2 that were delivered. A caller can
  // allocate that many and ask again.
  EXPECT_EQ(length, 6u);
  // The part that fits is still filled in, in slot order.
  EXPECT_EQ(usages, (std::vector<USAGE>{4, 5}));

  std::vector<HIDP_DATA> data(3);
  length = 3;
  EXPECT_EQ(HidP_GetData(HidP_Input, data.data(), &length, keyboard.Data(), report.data(), Length(report)),
            HIDP_STATUS_BUFFER_TOO_SMALL);
  // HidP_GetData follows the same rule. Six keys are down and the released modifiers are not
  // listed, so 6 entries are needed against the 3 offered.
  EXPECT_EQ(length, 6u);
}

TEST(Buttons, LedsConsumerArrayAndAliases) {
  const ParsedDevice keyboard(kBootKeyboard);
  Report leds = keyboard.Report(HidP_Output);
  // Usages 1 and 3 are bits 0 and 2 of the single data byte, 0x01 + 0x04 = 0x05.
  ASSERT_EQ(SetUsages(keyboard, HidP_Output, 0x08, {0x01, 0x03}, leds), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(leds), (std::vector<uint8_t>{0, 0x05}));

  // One 16-bit slot of consumer usages behind report ID 2.
  const ParsedDevice consumer(kKeyboardAndConsumer, 1);
  Report report = consumer.Report(HidP_Input, {2});
  ASSERT_EQ(SetUsages(consumer, HidP_Input, 0x0C, {0x23C}, report), HIDP_STATUS_SUCCESS);
  // The slot is stored low byte first, so 0x23C becomes 0x3C, 0x02.
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{2, 0x3C, 0x02}));
  // The only slot is taken, so a second usage is refused instead of replacing the first. The read
  // below still finds 0x23C.
  EXPECT_EQ(SetUsages(consumer, HidP_Input, 0x0C, {0xE9}, report), HIDP_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(GetUsages(consumer, HidP_Input, 0x0C, report), (std::vector<USAGE>{0x23C}));
  EXPECT_EQ(GetData(consumer, HidP_Input, report), (std::vector<Item>{{0x23C, 1}}));

  // An alias sets the control's bit; reading names the preferred usage.
  const ParsedDevice special(kSpecialItems);
  Report aliased = special.Report(HidP_Input);
  // Usage 0x0D is written but 0x09 is read back: both names share one bit, and a report cannot
  // record which of them was used to set it.
  ASSERT_EQ(SetUsages(special, HidP_Input, 0x09, {0x0D}, aliased), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(aliased), (std::vector<uint8_t>{0, 0, 0x01, 0}));
  EXPECT_EQ(GetUsages(special, HidP_Input, 0x09, aliased), (std::vector<USAGE>{0x09}));
  EXPECT_EQ(GetData(special, HidP_Input, aliased), (std::vector<Item>{{4, 1}, {5, 0}}));  // and AC Pan
}

// ---- Values ----

TEST(Values, RawValuesAreNotSignExtended) {
  const ParsedDevice mouse(kWheelMouse);
  // Bytes after the ID are buttons, X, Y and wheel. 0x80 and 0xFF have their top bit set, so a
  // sign-extending read would return 0xFFFFFF80 and 0xFFFFFFFF and fail the rows below.
  Report report = mouse.Report(HidP_Input, {0, 0x05, 0x80, 0x10, 0xFF});
  const std::pair<USAGE, uint32_t> rows[] = {{0x30, 0x80}, {0x31, 0x10}, {0x38, 0xFF}};
  for (const auto& [usage, raw] : rows) {
    uint32_t value = 0;
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, usage, &value, mouse.Data(), report.data(), Length(report)),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(value, raw) << "usage " << usage;
  }
  // 0x05 has bits 0 and 2 set, which are buttons 1 and 3.
  EXPECT_EQ(GetUsages(mouse, HidP_Input, 0x09, report), (std::vector<USAGE>{1, 3}));
  // Buttons 0 and 2, then wheel, Y, X by index.
  EXPECT_EQ(GetData(mouse, HidP_Input, report),
            (std::vector<Item>{{0, 1}, {2, 1}, {3, 0xFF}, {4, 0x10}, {5, 0x80}}));

  // Writing keeps only the field's bits.
  ASSERT_EQ(HidP_SetUsageValue(HidP_Input, 0x01, 0, 0x31, 0xFFFFFF81u, mouse.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  // 0xFFFFFF81 is -127 in 32 bits and its low eight bits are 0x81. The neighbouring X and wheel
  // bytes must come through untouched.
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{0, 0x05, 0x80, 0x81, 0xFF}));
  // Without a physical range there is nothing to scale to.
  int32_t scaled = 7;
  EXPECT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x30, &scaled, mouse.Data(), report.data(),
                                     Length(report)),
            HIDP_STATUS_BAD_LOG_PHY_VALUES);
  // The variable started at 7, so a 0 here shows that the service clears the output even when it
  // fails.
  EXPECT_EQ(scaled, 0);
}

TEST(Values, ScaledValuesMapLogicalOntoPhysical) {
  // X: logical 0..100, physical 0..10, 8 bits, no null state.
  const ParsedDevice device(Bytes{0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x15, 0x00, 0x25, 0x64, 0x35, 0x00, 0x45,
                                  0x0A, 0x75, 0x08, 0x95, 0x01, 0x09, 0x30, 0x81, 0x02, 0xC0});
  const ParsedDevice gamepad(kGamepad);
  const ParsedDevice ids(kReportIds);
  // Report holds just the leading bytes; ParsedDevice::Report fills up the rest with zeros to the
  // full report length.
  struct Row {
    const ParsedDevice* Device;
    USAGE Usage;
    std::vector<uint8_t> Report;
    NTSTATUS Status;
    int32_t Scaled;
  };
  // Scaling is linear between the two ranges: 50 of 0..100 gives 50 * 10 / 100 = 5, and hat 2
  // gives 2 * 315 / 7 = 90. A raw value outside the logical range gives HIDP_STATUS_NULL if the
  // field has a null state, otherwise HIDP_STATUS_VALUE_OUT_OF_RANGE.
  const Row rows[] = {
      {&device, 0x30, {0, 50}, HIDP_STATUS_SUCCESS, 5},
      {&device, 0x30, {0, 100}, HIDP_STATUS_SUCCESS, 10},
      {&device, 0x30, {0, 101}, HIDP_STATUS_VALUE_OUT_OF_RANGE, 0},
      {&gamepad, 0x39, {0, 0, 0, 0x02}, HIDP_STATUS_SUCCESS, 90},     // hat 2 of 0..7 -> 90 of 0..315
      {&gamepad, 0x39, {0, 0, 0, 0xF7}, HIDP_STATUS_SUCCESS, 315},    // the padding nibble is not read
      {&gamepad, 0x39, {0, 0, 0, 0x08}, HIDP_STATUS_NULL, 0},         // outside 0..7 with a null state
      {&gamepad, 0x30, {0, 0, 0, 0, 200}, HIDP_STATUS_SUCCESS, 200},
      {&ids, 0x20, {2, 0x00, 0x80}, HIDP_STATUS_SUCCESS, -1000},      // signed: -32768
      {&ids, 0x20, {2, 0xFF, 0x7F}, HIDP_STATUS_SUCCESS, 1000},
      {&ids, 0x20, {2, 0x00, 0x00}, HIDP_STATUS_SUCCESS, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.Report));
    Report report = row.Device->Report(HidP_Input, row.Report);
    // No row expects -5, so an output the service left alone would be noticed, including in the
    // failing rows that expect 0.
    int32_t scaled = -5;
    // Rows carry no usage page. It follows from the device's top-level page: 0xFF00 for the
    // report-ID device, 0x01 for the other two.
    EXPECT_EQ(HidP_GetScaledUsageValue(HidP_Input, row.Device->Caps().UsagePage == 0xFF00 ? 0xFF00 : 0x01, 0,
                                       row.Usage, &scaled, row.Device->Data(), report.data(), Length(report)),
              row.Status);
    EXPECT_EQ(scaled, row.Scaled);
  }
  // Raw reads of the signed field stay unsigned.
  Report report = ids.Report(HidP_Input, {2, 0x00, 0x80});
  uint32_t raw = 0;
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF00, 0, 0x20, &raw, ids.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  // The scaled read above turned the same two bytes into -1000; the raw read must give 0x8000, not
  // 0xFFFF8000.
  EXPECT_EQ(raw, 0x8000u);
}

TEST(Values, SetScaledWritesTheLogicalValueOrNull) {
  const ParsedDevice gamepad(kGamepad);
  Report report = gamepad.Report(HidP_Input);
  // Each call writes to the same report, so a later call replaces the hat value of the earlier
  // one.
  auto setHat = [&](int32_t degrees) {
    return HidP_SetScaledUsageValue(HidP_Input, 0x01, 0, 0x39, degrees, gamepad.Data(), report.data(),
                                    Length(report));
  };
  ASSERT_EQ(setHat(180), HIDP_STATUS_SUCCESS);
  // 180 of 0..315 is 180 * 7 / 315 = 4 of 0..7.
  EXPECT_EQ(report[3], 0x04);
  int32_t back = 0;
  ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x39, &back, gamepad.Data(), report.data(),
                                     Length(report)),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(back, 180);
  EXPECT_EQ(setHat(400), HIDP_STATUS_NULL);  // out of range: the null value, 8
  // HIDP_STATUS_NULL is not a plain refusal here: the field was changed from 4 to 8, a value
  // outside 0..7 that still fits its four bits.
  EXPECT_EQ(report[3], 0x08);

  const ParsedDevice ids(kReportIds);
  Report signedReport = ids.Report(HidP_Input, {2});
  ASSERT_EQ(HidP_SetScaledUsageValue(HidP_Input, 0xFF00, 0, 0x20, -1000, ids.Data(), signedReport.data(),
                                     Length(signedReport)),
            HIDP_STATUS_SUCCESS);
  // -1000 is the low end of the physical range and maps to -32768, which is 0x8000 in 16 bits, low
  // byte first.
  EXPECT_EQ(AsBytes(signedReport), (std::vector<uint8_t>{2, 0x00, 0x80, 0, 0, 0, 0}));
  // This field has no null state to fall back on, so 1001, one above the physical maximum, is an
  // error where the hat got a null value.
  EXPECT_EQ(HidP_SetScaledUsageValue(HidP_Input, 0xFF00, 0, 0x20, 1001, ids.Data(), signedReport.data(),
                                     Length(signedReport)),
            HIDP_STATUS_VALUE_OUT_OF_RANGE);
}

TEST(Values, ValueArraysMoveAsPackedBytes) {
  const ParsedDevice vendor(kVendor64);
  for (const auto& [type, usage] : {std::pair{HidP_Output, USAGE{4}}, std::pair{HidP_Feature, USAGE{5}}}) {
    Report report = vendor.Report(type);
    // One ID byte plus 64 data bytes. It is an ASSERT because the comparison below reads 64 bytes
    // starting at index 1.
    ASSERT_EQ(report.size(), 65u);
    std::vector<char> data(64);
    // The pattern runs from 1 to 190 in steps of 3 without repeating, so a shifted or swapped byte
    // cannot go unnoticed.
    for (size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<char>(i * 3 + 1);
    ASSERT_EQ(HidP_SetUsageValueArray(type, 0xFF00, 0, usage, data.data(), 64, vendor.Data(), report.data(),
                                      Length(report)),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(report[0], 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), report.begin() + 1));
    std::vector<char> back(64);
    ASSERT_EQ(HidP_GetUsageValueArray(type, 0xFF00, 0, usage, back.data(), 64, vendor.Data(), report.data(),
                                      Length(report)),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(back, data);
    // The array needs 64 bytes, so a buffer one byte short is refused.
    EXPECT_EQ(HidP_GetUsageValueArray(type, 0xFF00, 0, usage, back.data(), 63, vendor.Data(), report.data(),
                                      Length(report)),
              HIDP_STATUS_BUFFER_TOO_SMALL);
    uint32_t single = 0;
    // A field with more than one element cannot be read as a single value, and the status tells
    // the caller to use the array call.
    EXPECT_EQ(HidP_GetUsageValue(type, 0xFF00, 0, usage, &single, vendor.Data(), report.data(), Length(report)),
              HIDP_STATUS_IS_VALUE_ARRAY);
  }
  // A two-byte array behind report ID 1, and a single value that is no array.
  const ParsedDevice ids(kReportIds);
  Report report = ids.Report(HidP_Input, {1});
  char pair[2] = {'\xAB', '\xCD'};
  ASSERT_EQ(HidP_SetUsageValueArray(HidP_Input, 0xFF00, 0, 0x10, pair, 2, ids.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  // The two bytes keep their order and start right after the ID. The buffer has seven bytes
  // because it is sized for the longer report 2.
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{1, 0xAB, 0xCD, 0, 0, 0, 0}));
  // Usage 0x20 belongs to report 2. With the ID left at 1 the call would stop at
  // HIDP_STATUS_INCOMPATIBLE_REPORT_ID and never get to the array check.
  report[0] = 2;
  EXPECT_EQ(HidP_GetUsageValueArray(HidP_Input, 0xFF00, 0, 0x20, pair, 2, ids.Data(), report.data(), Length(report)),
            HIDP_STATUS_NOT_VALUE_ARRAY);
}

TEST(Values, UsageRangesGiveEachUsageItsField) {
  const ParsedDevice ids(kReportIds);
  Report report = ids.Report(HidP_Input, {2});
  // Four one-byte fields follow the 16-bit value in bytes 1 and 2. Usage 0x23 belongs to the third
  // of them, which is byte 5.
  ASSERT_EQ(HidP_SetUsageValue(HidP_Input, 0xFF00, 0, 0x23, 0x77, ids.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0x77, 0}));
  Report full = ids.Report(HidP_Input, {2, 0x34, 0x12, 1, 2, 3, 4});
  // Index 0 is missing because it belongs to report 1; the ID byte decides which controls are
  // listed. Bytes 0x34, 0x12 read as 0x1234.
  EXPECT_EQ(GetData(ids, HidP_Input, full), (std::vector<Item>{{1, 0x1234}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}));
}

// ---- Whole reports ----

TEST(WholeReports, SetDataThenGetDataRoundTrip) {
  const ParsedDevice gamepad(kGamepad);
  Report report = gamepad.Report(HidP_Input);
  // Index 11 is bit 3 of the second button byte (11 = 8 + 3), hence the 0x08 in byte 2. Index 16
  // is X in byte 4, since the axes are numbered against their byte order.
  std::vector<HIDP_DATA> items = {Button(0), Button(11), Value(12, 3), Value(16, 200)};
  auto length = static_cast<uint32_t>(items.size());
  ASSERT_EQ(HidP_SetData(HidP_Input, items.data(), &length, gamepad.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  // Buttons 1 and 12 (bits 0 and 11), hat 3, X (the first axis byte) 200.
  EXPECT_EQ(AsBytes(report), (std::vector<uint8_t>{0, 0x01, 0x08, 0x03, 200, 0, 0, 0}));
  // Values are listed even when they are 0, as indices 13 to 15 show, while buttons appear only
  // when pressed.
  EXPECT_EQ(GetData(gamepad, HidP_Input, report),
            (std::vector<Item>{{0, 1}, {11, 1}, {12, 3}, {13, 0}, {14, 0}, {15, 0}, {16, 200}}));

  // Turning a button off through its index.
  HIDP_DATA off = Button(11);
  off.On = 0;
  // The length is read and written by the service, so it is set again for the one-item list.
  length = 1;
  ASSERT_EQ(HidP_SetData(HidP_Input, &off, &length, gamepad.Data(), report.data(), Length(report)),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(report[2], 0);
}

TEST(WholeReports, SetDataStopsAtTheFailingItem) {
  const ParsedDevice ids(kReportIds);
  // Both rows write to this one report, so what the first row stored can still be checked after
  // the loop.
  Report report = ids.Report(HidP_Input, {2});
  struct Row {
    std::vector<HIDP_DATA> Items;
    NTSTATUS Status;
    uint32_t Length;
  };
  const Row rows[] = {
      {{Value(2, 9), Value(0, 5)}, HIDP_STATUS_DATA_INDEX_NOT_FOUND, 1},  // index 0 lives in report 1
      {{Value(6, 1)}, HIDP_STATUS_DATA_INDEX_OUT_OF_RANGE, 0},            // input has indices 0-5
  };
  for (const Row& row : rows) {
    std::vector<HIDP_DATA> items = row.Items;
    auto length = static_cast<uint32_t>(items.size());
    EXPECT_EQ(HidP_SetData(HidP_Input, items.data(), &length, ids.Data(), report.data(), Length(report)),
              row.Status);
    // The length comes back as the index of the failing item: 1 when the second item fails, 0 when
    // the first does.
    EXPECT_EQ(length, row.Length);
  }
  // Index 2 is the first one-byte field, after the ID and the 16-bit value, so the 9 is in byte 3.
  EXPECT_EQ(report[3], 9);  // the item before the failure was applied
  Report first = ids.Report(HidP_Input, {1});
  // The ID is right this time, so the refusal is due to the control itself: index 0 is a two-byte
  // array, which one HIDP_DATA value cannot carry.
  HIDP_DATA array = Value(0, 1);
  uint32_t one = 1;
  EXPECT_EQ(HidP_SetData(HidP_Input, &array, &one, ids.Data(), first.data(), Length(first)),
            HIDP_STATUS_IS_VALUE_ARRAY);
}

TEST(WholeReports, InitializeReportForId) {
  const ParsedDevice ids(kReportIds), gamepad(kGamepad), vendor(kVendor64);
  struct Row {
    const ParsedDevice* Device;
    HIDP_REPORT_TYPE Type;
    uint8_t Id;
    NTSTATUS Status;
    std::vector<uint8_t> Expected;
  };
  const Row rows[] = {
      {&ids, HidP_Input, 2, HIDP_STATUS_SUCCESS, {2, 0, 0, 0, 0, 0, 0}},
      {&ids, HidP_Feature, 3, HIDP_STATUS_SUCCESS, {3, 0}},
      {&ids, HidP_Output, 4, HIDP_STATUS_SUCCESS, {4, 0}},
      {&ids, HidP_Input, 3, HIDP_STATUS_REPORT_DOES_NOT_EXIST, {}},  // 3 is a feature report
      {&ids, HidP_Input, 0, HIDP_STATUS_REPORT_DOES_NOT_EXIST, {}},
      {&gamepad, HidP_Input, 0, HIDP_STATUS_SUCCESS, {0, 0, 0, 0x08, 0, 0, 0, 0}},  // the hat starts null
      {&gamepad, HidP_Feature, 0, HIDP_STATUS_REPORT_DOES_NOT_EXIST, {}},
      {&vendor, HidP_Feature, 0, HIDP_STATUS_SUCCESS, std::vector<uint8_t>(65)},
      {&vendor, HidP_Input, 1, HIDP_STATUS_REPORT_DOES_NOT_EXIST, {}},
  };
  for (const Row& row : rows) {
    // The braces turn the ID into an int, because a uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << "type " << row.Type << " id " << int{row.Id});
    Report report = row.Device->Report(row.Type);
    // Fills the buffer with a nonzero pattern first, so the zeros and the ID byte expected below
    // must have been written by the call.
    std::fill(report.begin(), report.end(), '\x5A');
    EXPECT_EQ(HidP_InitializeReportForID(row.Type, row.Id, row.Device->Data(), report.data(), Length(report)),
              row.Status);
    // Failing rows have no expected bytes, so the buffer is compared only after success.
    if (row.Status == HIDP_STATUS_SUCCESS) {
      EXPECT_EQ(AsBytes(report), row.Expected);
    }
  }
  // Input reports of this device have seven bytes. The length must match exactly, so a larger
  // buffer is refused too.
  Report longer(8);
  EXPECT_EQ(HidP_InitializeReportForID(HidP_Input, 2, ids.Data(), longer.data(), 8),
            HIDP_STATUS_INVALID_REPORT_LENGTH);
}

// ---- Errors shared by the report services ----

TEST(ReportErrors, LengthTypeReportIdAndUsage) {
  const ParsedDevice mouse(kWheelMouse), ids(kReportIds), vendor(kVendor64);
  // Call is stored rather than run while the table is built, so the loop can run each case and
  // name it on failure.
  struct Row {
    const char* Name;
    std::function<NTSTATUS()> Call;
    NTSTATUS Status;
  };
  // Returns a call that builds its own report when run. The device is held by reference and must
  // outlive the table; the bytes are copied. `bytes` must not be longer than `length`, as the copy
  // does not check.
  auto getValue = [](const ParsedDevice& device, HIDP_REPORT_TYPE type, USAGE page, USAGE usage,
                     std::vector<uint8_t> bytes, size_t length) {
    return [&device, type, page, usage, bytes, length] {
      Report report(length);
      std::copy(bytes.begin(), bytes.end(), report.begin());
      uint32_t value = 0;
      return HidP_GetUsageValue(type, page, 0, usage, &value, device.Data(), report.data(), Length(report));
    };
  };
  // Same idea for HidP_GetData, always on input reports and with room for eight entries.
  auto getData = [](const ParsedDevice& device, std::vector<uint8_t> bytes, size_t length) {
    return [&device, bytes, length] {
      Report report(length);
      std::copy(bytes.begin(), bytes.end(), report.begin());
      HIDP_DATA items[8];
      uint32_t count = 8;
      return HidP_GetData(HidP_Input, items, &count, device.Data(), report.data(), Length(report));
    };
  };
  // Most rows change one thing from a call that works, such as the length 5 of the mouse report. A
  // nonzero ID byte gives HIDP_STATUS_INCOMPATIBLE_REPORT_ID on a device without IDs, but
  // HIDP_STATUS_REPORT_DOES_NOT_EXIST when HidP_GetData meets an unknown ID on a device that has
  // them.
  const Row rows[] = {
      {"Matches", getValue(mouse, HidP_Input, 0x01, 0x30, {0}, 5), HIDP_STATUS_SUCCESS},
      {"OneByteShort", getValue(mouse, HidP_Input, 0x01, 0x30, {0}, 4), HIDP_STATUS_INVALID_REPORT_LENGTH},
      {"OneByteLong", getValue(mouse, HidP_Input, 0x01, 0x30, {0}, 6), HIDP_STATUS_INVALID_REPORT_LENGTH},
      {"BadType", getValue(mouse, static_cast<HIDP_REPORT_TYPE>(3), 0x01, 0x30, {0}, 5),
       HIDP_STATUS_INVALID_REPORT_TYPE},
      {"TypeWithoutReports", getValue(mouse, HidP_Feature, 0x01, 0x30, {0}, 5), HIDP_STATUS_USAGE_NOT_FOUND},
      {"UnknownUsage", getValue(mouse, HidP_Input, 0x01, 0x32, {0}, 5), HIDP_STATUS_USAGE_NOT_FOUND},
      {"ButtonIsNoValue", getValue(mouse, HidP_Input, 0x09, 0x01, {0}, 5), HIDP_STATUS_USAGE_NOT_FOUND},
      {"IdByteWithoutIds", getValue(mouse, HidP_Input, 0x01, 0x30, {1}, 5), HIDP_STATUS_INCOMPATIBLE_REPORT_ID},
      {"UsageUnderOtherId", getValue(ids, HidP_Input, 0xFF00, 0x20, {1}, 7), HIDP_STATUS_INCOMPATIBLE_REPORT_ID},
      {"UsageUnderItsId", getValue(ids, HidP_Input, 0xFF00, 0x20, {2}, 7), HIDP_STATUS_SUCCESS},
      {"GetDataUnknownId", getData(ids, {9}, 7), HIDP_STATUS_REPORT_DOES_NOT_EXIST},
      {"GetDataIdByteWithoutIds", getData(mouse, {3}, 5), HIDP_STATUS_INCOMPATIBLE_REPORT_ID},
      {"GetDataShort", getData(mouse, {0}, 4), HIDP_STATUS_INVALID_REPORT_LENGTH},
      {"GetDataValueArraysOnly", getData(vendor, {0}, 65), HIDP_STATUS_SUCCESS},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.Call(), row.Status) << row.Name;

  Report report = mouse.Report(HidP_Input, {1});
  EXPECT_EQ(GetUsages(mouse, HidP_Input, 0x09, report, HIDP_STATUS_INCOMPATIBLE_REPORT_ID), std::vector<USAGE>{});
  // Restores the ID byte so that the unknown usage page is the only thing wrong in the next call.
  report[0] = 0;
  EXPECT_EQ(GetUsages(mouse, HidP_Input, 0x07, report, HIDP_STATUS_USAGE_NOT_FOUND), std::vector<USAGE>{});
  uint32_t failed = 9;
  EXPECT_EQ(SetUsages(mouse, HidP_Input, 0x09, {1, 4}, report, &failed), HIDP_STATUS_USAGE_NOT_FOUND);
  // Button 1 at index 0 succeeded and usage 4 at index 1 was not found; the preset 9 shows that
  // the length was really written.
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(report[1], 0x01);  // button 1 was set before the failure
}

}  // namespace
}  // namespace hidparse_test
