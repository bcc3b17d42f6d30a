// winapi/loader/BuiltInModules.h - the export tables of the modules built into our Win32 subset.
//
// Each module folder defines its table and declares it in its own header; the loader, above them all,
// reaches them only through these functions. kernel32.dll's table is the loader's own, as it lists the
// loader's services.
#pragma once

#include <span>

#include "winapi/hid/HidD.h"
#include "winapi/kernel32/Export.h"
#include "winapi/setupapi/SetupApi.h"

namespace winapi {

std::span<const Export> Kernel32Exports();

}  // namespace winapi
