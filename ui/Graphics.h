// ui/Graphics.h - colours and fonts of controls.
//
// A colour is either an RGB value (0x00BBGGRR) or one of the system's colours, which each backend
// resolves to the look of its platform: clBtnFace is the colour of a dialog's background whether the
// window is drawn by Win32 or by Qt. A font is described, not created: its peer makes the platform
// font from the name and the height.
#pragma once

#include <cstdint>
#include <string>

// 0x00BBGGRR for an RGB colour; 0xFF0000nn for system colour number nn (the Win32 COLOR_ index).
using TColor = std::int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindow = clSystemColor | 5;       // background of edit fields
inline constexpr TColor clWindowText = clSystemColor | 8;   // text in windows and controls
inline constexpr TColor clBtnFace = clSystemColor | 15;     // face of buttons and dialogs
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

[[nodiscard]] constexpr bool IsSystemColor(TColor Color) noexcept {
  return (static_cast<std::uint32_t>(Color) & 0xFF000000u) == 0xFF000000u;
}
// The Win32 COLOR_ index of a system colour.
[[nodiscard]] constexpr int SystemColorIndex(TColor Color) noexcept {
  return static_cast<int>(static_cast<std::uint32_t>(Color) & 0xFFu);
}

// Character sets: DefaultCharset (1, as on Win32) lets the platform choose by the font and the text.
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset DefaultCharset = 1;

struct TFont {
  std::u16string Name = u"Tahoma";
  // Negative: the character height in pixels (without internal leading). Positive: the cell height.
  int Height = -11;
  TFontCharset Charset = DefaultCharset;
  TColor Color = clWindowText;

  friend bool operator==(const TFont&, const TFont&) = default;
};
