// winapi/loader/Kernel32Exports.cpp - the export table of kernel32.dll: the names code finds at run
// time with GetProcAddress, and the loader's own services.
//
// These services are declared once, in our Win32 subset's headers, with the system's signatures; each
// line here names one of them, and its entry-point type is the declaration's. Sorted by name, as the
// module's export directory is.
#include "winapi/kernel32/FileApi.h"
#include "winapi/loader/BuiltInModules.h"
#include "winapi/loader/Loader.h"
#include "winapi/loader/OsVersion.h"

namespace {

#define KERNEL32_EXPORT(Name) winapi::Implemented<decltype(&Name), &Name>(#Name),

constexpr winapi::Export kKernel32[] = {
    KERNEL32_EXPORT(CancelIo)
    KERNEL32_EXPORT(FreeLibrary)
    KERNEL32_EXPORT(GetErrorMode)
    KERNEL32_EXPORT(GetModuleHandleW)
    KERNEL32_EXPORT(GetProcAddress)
    KERNEL32_EXPORT(GetVersionExW)
    KERNEL32_EXPORT(LoadLibraryExW)
    KERNEL32_EXPORT(LoadLibraryW)
    KERNEL32_EXPORT(SetErrorMode)
};
static_assert(winapi::IsSortedAndUnique(kKernel32));

#undef KERNEL32_EXPORT

}  // namespace

namespace winapi {

std::span<const Export> Kernel32Exports() { return kKernel32; }

}  // namespace winapi
