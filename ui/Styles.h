// ui/Styles.h - the small enumerations that describe how controls and forms behave.
//
// Shared by the portable controls and the peers that carry them out on a platform.
#pragma once

#include <cstdint>

// Which scroll bars a memo shows. A listed bar is always shown, as on Win32.
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Where a form opens: where its Left and Top put it, or centred on the screen's work area.
enum TPosition : std::uint8_t { poDesigned, poScreenCenter };

// The result a button gives a modal form. A form that is not shown modally only records it.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
