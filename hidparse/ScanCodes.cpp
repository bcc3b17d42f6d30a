// hidparse/ScanCodes.cpp - HidP_UsageListDifference and HidP_TranslateUsagesToI8042ScanCodes.
//
// The translation turns keyboard page (0x07) usages into the scan code set 1 that the i8042 keyboard
// controller delivers: a make code, and for break the make code with bit 7 set, extended keys behind
// an E0 prefix. Print Screen and Pause have the multi-byte sequences of the PC keyboard, chosen by the
// modifiers held. The modifier state word keeps the eight modifier keys and the three lock keys between
// calls, in the bit order of HIDP_KEYBOARD_MODIFIER_STATE.
#include "hidparse/HidParse.h"

#include <array>
#include <vector>

namespace hidparse {
namespace {

constexpr USAGE kFirstTableUsage = 0x04;
constexpr uint16_t kExtended = 0xE000;  // the code comes after an E0 prefix

// Scan code set 1 for keyboard usages 0x04 (a) to 0xA4, 0 where the usage has none.
constexpr std::array<uint16_t, 0xA5 - kFirstTableUsage> kScanCodes = {
    // 0x04 a-z
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,
    0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    // 0x1E 1-9, 0
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // 0x28 Enter, Escape, Backspace, Tab, Space, - = [ ] \ Non-US# ; ' ` , . /
    0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34,
    0x35,
    // 0x39 Caps Lock, F1-F12
    0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
    // 0x46 Print Screen (sequence), Scroll Lock, Pause (sequence)
    0, 0x46, 0,
    // 0x49 Insert, Home, Page Up, Delete, End, Page Down, Right, Left, Down, Up
    kExtended | 0x52, kExtended | 0x47, kExtended | 0x49, kExtended | 0x53, kExtended | 0x4F,
    kExtended | 0x51, kExtended | 0x4D, kExtended | 0x4B, kExtended | 0x50, kExtended | 0x48,
    // 0x53 Num Lock, keypad / * - + Enter 1-9 0 .
    0x45, kExtended | 0x35, 0x37, 0x4A, 0x4E, kExtended | 0x1C, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
    0x47, 0x48, 0x49, 0x52, 0x53,
    // 0x64 Non-US \, Application, Power, keypad =
    0x56, kExtended | 0x5D, kExtended | 0x5E, 0x59,
    // 0x68 F13-F24
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76,
    // 0x74 Execute .. 0x86: no set-1 codes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x87 International1-6
    0x73, 0x70, 0x7D, 0x79, 0x7B, 0x5C,
    // 0x8D .. 0xA4: none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// 0xE0-0xE7: Left Control, Left Shift, Left Alt, Left GUI, Right Control, Right Shift, Right Alt,
// Right GUI; bit n of the modifier state is usage 0xE0 + n.
constexpr std::array<uint16_t, 8> kModifierCodes = {
    0x1D, 0x2A, 0x38, kExtended | 0x5B, kExtended | 0x1D, 0x36, kExtended | 0x38, kExtended | 0x5C};

constexpr USAGE kCapsLock = 0x39, kScrollLock = 0x47, kNumLock = 0x53;
constexpr USAGE kPrintScreen = 0x46, kPause = 0x48;
constexpr uint32_t kCapsLockBit = 1u << 8, kScrollLockBit = 1u << 9, kNumLockBit = 1u << 10;
constexpr uint32_t kControlBits = 0x11, kShiftBits = 0x22, kAltBits = 0x44;

void AppendCode(std::vector<char>& out, uint16_t code, bool isBreak) {
  if (code & kExtended)
    out.push_back(static_cast<char>(0xE0));
  out.push_back(static_cast<char>((code & 0x7F) | (isBreak ? 0x80 : 0)));
}

// The scan codes for one key, or false when the usage has none.
bool Translate(USAGE usage, bool isBreak, uint32_t modifiers, std::vector<char>& out) {
  if (usage == kPrintScreen) {
    if (modifiers & kAltBits)
      AppendCode(out, 0x54, isBreak);  // Alt+Print Screen is SysRq
    else if (modifiers & (kControlBits | kShiftBits))
      AppendCode(out, kExtended | 0x37, isBreak);
    else if (!isBreak)
      out.insert(out.end(), {'\xE0', '\x2A', '\xE0', '\x37'});
    else
      out.insert(out.end(), {'\xE0', '\xB7', '\xE0', '\xAA'});
    return true;
  }
  if (usage == kPause) {
    // Pause sends its whole sequence on make and nothing on break; Control+Pause is Break.
    if (modifiers & kControlBits) {
      if (!isBreak)
        out.insert(out.end(), {'\xE0', '\x46', '\xE0', '\xC6'});
    } else if (!isBreak) {
      out.insert(out.end(), {'\xE1', '\x1D', '\x45', '\xE1', '\x9D', '\xC5'});
    }
    return true;
  }
  if (usage >= 0xE0 && usage <= 0xE7) {
    AppendCode(out, kModifierCodes[usage - 0xE0], isBreak);
    return true;
  }
  if (usage < kFirstTableUsage || usage - kFirstTableUsage >= static_cast<int>(kScanCodes.size()))
    return false;
  const uint16_t code = kScanCodes[usage - kFirstTableUsage];
  if (code == 0)
    return false;
  AppendCode(out, code, isBreak);
  return true;
}

// Modifier keys set or clear their bit; lock keys toggle theirs on make.
void UpdateModifiers(USAGE usage, bool isBreak, uint32_t& state) {
  if (usage >= 0xE0 && usage <= 0xE7) {
    const uint32_t bit = 1u << (usage - 0xE0);
    state = isBreak ? state & ~bit : state | bit;
    return;
  }
  if (isBreak)
    return;
  if (usage == kCapsLock)
    state ^= kCapsLockBit;
  else if (usage == kScrollLock)
    state ^= kScrollLockBit;
  else if (usage == kNumLock)
    state ^= kNumLockBit;
}

bool Contains(const USAGE* list, uint32_t length, USAGE usage) {
  for (uint32_t i = 0; i < length && list[i] != 0; ++i)
    if (list[i] == usage)
      return true;
  return false;
}

// Writes the usages of `from` missing from `other` into `out`, then zeros up to `length`.
void Difference(const USAGE* from, const USAGE* other, USAGE* out, uint32_t length) {
  uint32_t written = 0;
  for (uint32_t i = 0; i < length && from[i] != 0; ++i)
    if (!Contains(other, length, from[i]))
      out[written++] = from[i];
  while (written < length)
    out[written++] = 0;
}

}  // namespace

NTSTATUS HidP_UsageListDifference(PUSAGE PreviousUsageList, PUSAGE CurrentUsageList,
                                  PUSAGE BreakUsageList, PUSAGE MakeUsageList,
                                  uint32_t UsageListLength) {
  if (UsageListLength != 0 && (PreviousUsageList == nullptr || CurrentUsageList == nullptr ||
                               BreakUsageList == nullptr || MakeUsageList == nullptr))
    return HIDP_STATUS_NULL;
  // Work on copies so that an output list may be one of the inputs.
  const std::vector<USAGE> previous(PreviousUsageList, PreviousUsageList + UsageListLength);
  const std::vector<USAGE> current(CurrentUsageList, CurrentUsageList + UsageListLength);
  Difference(previous.data(), current.data(), BreakUsageList, UsageListLength);
  Difference(current.data(), previous.data(), MakeUsageList, UsageListLength);
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_TranslateUsagesToI8042ScanCodes(PUSAGE ChangedUsageList, uint32_t UsageListLength,
                                              HIDP_KEYBOARD_DIRECTION KeyAction,
                                              PHIDP_KEYBOARD_MODIFIER_STATE ModifierState,
                                              PHIDP_INSERT_SCANCODES InsertCodesProcedure,
                                              void* InsertCodesContext) {
  if (ModifierState == nullptr || InsertCodesProcedure == nullptr ||
      (ChangedUsageList == nullptr && UsageListLength != 0))
    return HIDP_STATUS_NULL;
  if (KeyAction != HidP_Keyboard_Make && KeyAction != HidP_Keyboard_Break)
    return HIDP_STATUS_I8042_TRANS_UNKNOWN;
  const bool isBreak = KeyAction == HidP_Keyboard_Break;
  // Each key is translated with the modifiers held before it; a usage without a scan code is passed
  // over and reported once the list is done.
  NTSTATUS result = HIDP_STATUS_SUCCESS;
  for (uint32_t i = 0; i < UsageListLength && ChangedUsageList[i] != 0; ++i) {
    const USAGE usage = ChangedUsageList[i];
    std::vector<char> codes;
    if (!Translate(usage, isBreak, ModifierState->ul, codes)) {
      result = HIDP_STATUS_I8042_TRANS_UNKNOWN;
      continue;
    }
    UpdateModifiers(usage, isBreak, ModifierState->ul);
    if (!codes.empty() &&
        !InsertCodesProcedure(InsertCodesContext, codes.data(), static_cast<uint32_t>(codes.size())))
      break;
  }
  return result;
}

}  // namespace hidparse
