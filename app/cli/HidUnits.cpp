// app/cli/HidUnits.cpp - units of HID values as text.
#include "app/cli/HidUnits.h"

#include <array>

namespace {

// The base units of each system, in nibble order: length, mass, time, temperature, current, light.
constexpr std::array<std::array<const char*, 6>, 4> BaseUnits{{
    {"cm", "g", "s", "K", "A", "cd"},
    {"rad", "g", "s", "K", "A", "cd"},
    {"in", "slug", "s", "degF", "A", "cd"},
    {"deg", "slug", "s", "degF", "A", "cd"},
}};
// Same order as the rows of BaseUnits, since one index, the system nibble less one, serves both.
constexpr std::array<const char*, 4> SystemNames{"SI Linear", "SI Rotation", "English Linear", "English Rotation"};

// Two's complement in four bits: 0 to 7 stay, 8 to 15 become -8 to -1, so 0xD is 13 - 16 = -3.
int32_t SignedNibble(uint32_t Nibble) { return Nibble >= 8 ? static_cast<int32_t>(Nibble) - 16 : static_cast<int32_t>(Nibble); }

}  // namespace

std::string UnitText(uint32_t Unit) {
  if (Unit == 0) return "None";
  const uint32_t System = Unit & 0x0F;
  // Also keeps System - 1 within both arrays below.
  if (System == 0 || System > SystemNames.size()) return "system " + std::to_string(System);
  std::string Text = std::string(SystemNames[System - 1]) + ":";
  bool First = true;
  for (std::size_t I = 0; I < 6; ++I) {
    // The system nibble is skipped, hence I + 1: 0x00F0D121 gives 2, 1, -3, 0, -1, 0.
    const int32_t Exponent = SignedNibble((Unit >> (4 * (I + 1))) & 0x0F);
    if (Exponent == 0) continue;
    Text += First ? " " : "*";
    First = false;
    Text += BaseUnits[System - 1][I];
    if (Exponent != 1) Text += "^" + std::to_string(Exponent);
  }
  // First is still set when all six exponents were zero: 0x01 gives "SI Linear: none".
  return First ? Text + " none" : Text;
}

// A value already negative passes through unchanged.
int32_t UnitExponent(int32_t Value) { return Value >= 0 && Value <= 0x0F ? SignedNibble(static_cast<uint32_t>(Value)) : Value; }
