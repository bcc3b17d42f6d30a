// winapi/kernel32/SystemMessages.h - the system message table: the English text of each error code.
//
// Internal to winapi/. Holds a text for every code in winapi/base/WinError.h, as the system words it.
#pragma once

#include <optional>
#include <string>

#include "winapi/base/WinTypes.h"

namespace winapi {

// The text of a system error code, ending with CR LF; nothing for a code without a text.
std::optional<std::u16string> SystemMessageText(DWORD code);

}  // namespace winapi
