// winapi/loader/BuiltInModules.h - the export tables of the modules built into our Win32 subset.
//
// Each module folder defines its table; the loader reaches them only through these functions.
#pragma once

#include <span>

#include "winapi/kernel32/Export.h"

namespace winapi {

std::span<const Export> Kernel32Exports();
std::span<const Export> HidExports();
std::span<const Export> SetupApiExports();

}  // namespace winapi
