// winapi/kernel32/SystemDirectory.h - where the built-in modules live, as far as paths are concerned.
//
// GetSystemDirectoryW reports this directory; a path into it names a built-in module, and a path into
// any other directory names nothing, since our subset has no module files.
#pragma once

#include <string_view>

namespace winapi {

inline constexpr std::u16string_view SystemDirectory = u"C:\\windows\\system32";

}  // namespace winapi
