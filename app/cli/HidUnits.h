// app/cli/HidUnits.h - the Unit and Unit Exponent items of a report descriptor as text.
//
// A unit is a 32-bit value of nibbles (the HID class definition, section 6.2.2.7): the system in the
// lowest (1 SI linear, 2 SI rotation, 3 English linear, 4 English rotation), then the signed exponents
// of length, mass, time, temperature, current and luminous intensity. 0x00F0D121, SI linear
// cm^2*g*s^-3*A^-1, is the volt.
#pragma once

#include <cstdint>
#include <string>

// "SI Linear: cm*s^-1"; "None" for 0; a system the definition does not know gives its number.
std::string UnitText(uint32_t Unit);

// The unit exponent item's 4-bit two's-complement value (0x0E is -2); values that do not fit in a
// nibble, as some descriptors give, are taken as they are.
int32_t UnitExponent(int32_t Value);
