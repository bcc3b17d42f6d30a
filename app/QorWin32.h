// app/QorWin32.h - the operating system's text for an error code.
#pragma once

#include <string>

#include "winapi/Windows.h"

// The system's text for ErrorCode (a GetLastError value), whole: with its final line break and any
// insert sequences ("%1") unexpanded. "Error Code: " and the code in signed decimal when the system
// has no text for it, or its text does not fit 250 characters with the terminating zero; a code above
// 2147483647 is printed negative.
[[nodiscard]] std::u16string GetHelpMsg(int ErrorCode);

// The same with the FormatMessageW to call, so the buffer handling can be checked with any text.
using TFormatMessageFunc = decltype(&FormatMessageW);
[[nodiscard]] std::u16string GetHelpMsg(int ErrorCode, TFormatMessageFunc Format);
