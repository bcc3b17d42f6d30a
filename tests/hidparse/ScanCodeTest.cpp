// tests/hidparse/ScanCodeTest.cpp - usage-list differences and keyboard usages to i8042 scan codes.
#include "hidparse/HidParse.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace hidparse;

// Collects all codes of one call into a vector. The modifier state belongs to the caller and
// carries over from call to call.
std::vector<uint8_t> Translate(std::vector<USAGE> usages, HIDP_KEYBOARD_DIRECTION action,
                               HIDP_KEYBOARD_MODIFIER_STATE& state, NTSTATUS expected = HIDP_STATUS_SUCCESS) {
  std::vector<uint8_t> codes;
  // The lambda captures nothing so that it can convert to a plain function pointer; the vector
  // reaches it through the context argument. It appends, because codes may arrive in several
  // pieces.
  auto insert = [](void* context, char* newCodes, uint32_t length) -> uint8_t {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), newCodes, newCodes + length);
    return 1;
  };
  EXPECT_EQ(HidP_TranslateUsagesToI8042ScanCodes(usages.data(), static_cast<uint32_t>(usages.size()), action,
                                                 &state, insert, &codes),
            expected);
  return codes;
}

TEST(ScanCodes, MakeAndBreakOfCommonKeys) {
  struct Row {
    std::vector<USAGE> Usages;
    std::vector<uint8_t> Make, Break;
  };
  // A break code is the make code with 0x80 added, 0x1E to 0x9E, and an 0xE0 prefix stays as it
  // is. Print Screen releases its two codes in reverse order.
  const Row rows[] = {
      {{0x04}, {0x1E}, {0x9E}},                          // a
      {{0x27, 0x28, 0x2C}, {0x0B, 0x1C, 0x39}, {0x8B, 0x9C, 0xB9}},  // 0, Enter, Space
      {{0x3A, 0x45}, {0x3B, 0x58}, {0xBB, 0xD8}},        // F1, F12
      {{0x4F}, {0xE0, 0x4D}, {0xE0, 0xCD}},              // Right arrow: extended
      {{0x58, 0x54}, {0xE0, 0x1C, 0xE0, 0x35}, {0xE0, 0x9C, 0xE0, 0xB5}},  // keypad Enter and /
      {{0xE4, 0xE6}, {0xE0, 0x1D, 0xE0, 0x38}, {0xE0, 0x9D, 0xE0, 0xB8}},  // Right Control, Right Alt
      {{0x46}, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},        // Print Screen
      {{0x48}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},                  // Pause: make only
      {{0x04, 0, 0x05}, {0x1E}, {0x9E}},                                   // 0 ends the list
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.Usages));
    // Each row starts with no modifiers. A held Alt left over from another row would change the
    // Print Screen codes.
    HIDP_KEYBOARD_MODIFIER_STATE state{};
    EXPECT_EQ(Translate(row.Usages, HidP_Keyboard_Make, state), row.Make);
    EXPECT_EQ(Translate(row.Usages, HidP_Keyboard_Break, state), row.Break);
  }
}

TEST(ScanCodes, ModifierStateFollowsTheKeys) {
  // One state runs through the whole test, so the order of the calls matters.
  HIDP_KEYBOARD_MODIFIER_STATE state{};
  EXPECT_EQ(Translate({0xE1, 0x04}, HidP_Keyboard_Make, state), (std::vector<uint8_t>{0x2A, 0x1E}));
  EXPECT_EQ(state.ul, 0x02u);  // Left Shift
  EXPECT_EQ(Translate({0xE2}, HidP_Keyboard_Make, state), (std::vector<uint8_t>{0x38}));
  // With Alt held, Print Screen is SysRq.
  EXPECT_EQ(Translate({0x46}, HidP_Keyboard_Make, state), (std::vector<uint8_t>{0x54}));
  EXPECT_EQ(Translate({0xE1, 0xE2}, HidP_Keyboard_Break, state), (std::vector<uint8_t>{0xAA, 0xB8}));
  EXPECT_EQ(state.ul, 0u);
  // Lock keys toggle on make only.
  Translate({0x39}, HidP_Keyboard_Make, state);
  Translate({0x39}, HidP_Keyboard_Break, state);
  // The make set 0x100 and the break left it alone, unlike Left Shift, whose bit went away on
  // release.
  EXPECT_EQ(state.ul, 0x100u);
  Translate({0x39, 0x53}, HidP_Keyboard_Make, state);
  // The second make of 0x39 clears 0x100 again, while 0x53 sets 0x400.
  EXPECT_EQ(state.ul, 0x400u);
}

TEST(ScanCodes, UnknownUsagesAreReportedAfterTheOthers) {
  HIDP_KEYBOARD_MODIFIER_STATE state{};
  // Usage 0x01 has no scan code, yet 0x05 after it is still translated to 0x30.
  EXPECT_EQ(Translate({0x01, 0x05}, HidP_Keyboard_Make, state, HIDP_STATUS_I8042_TRANS_UNKNOWN),
            (std::vector<uint8_t>{0x30}));
}

TEST(UsageListDifference, BreakAndMakeListsAreZeroFilled) {
  std::vector<USAGE> previous = {4, 5, 6, 0}, current = {5, 7, 0, 9};
  // Prefilled with 0xFFFF, so the trailing zeros must come from the service.
  std::vector<USAGE> breaks(4, 0xFFFF), makes(4, 0xFFFF);
  ASSERT_EQ(HidP_UsageListDifference(previous.data(), current.data(), breaks.data(), makes.data(), 4),
            HIDP_STATUS_SUCCESS);
  // 4 and 6 are gone from the current list; 5 is in both and appears in neither result.
  EXPECT_EQ(breaks, (std::vector<USAGE>{4, 6, 0, 0}));
  EXPECT_EQ(makes, (std::vector<USAGE>{7, 0, 0, 0}));  // 9 follows the terminating 0
}

}  // namespace
