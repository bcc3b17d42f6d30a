// ui/Keys.h - the virtual-key codes the framework acts on itself.
//
// Backends translate their key events to these codes (the Win32 virtual-key numbers) before a form
// sees them, so the form's keyboard handling is written once.
#pragma once

#include <cstdint>

using TKey = std::uint16_t;

inline constexpr TKey vkReturn = 0x0D;
inline constexpr TKey vkEscape = 0x1B;
