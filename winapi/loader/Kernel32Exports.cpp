// winapi/loader/Kernel32Exports.cpp - the export table of kernel32.dll: the names code finds at run
// time with GetProcAddress, and the loader's own services.
#include "winapi/kernel32/FileApi.h"
#include "winapi/loader/BuiltInModules.h"
#include "winapi/loader/Loader.h"
#include "winapi/loader/OsVersion.h"

namespace {

using winapi::Export;
using winapi::Implemented;

using TCancelIo = decltype(&CancelIo);
using TFreeLibrary = decltype(&FreeLibrary);
using TGetErrorMode = decltype(&GetErrorMode);
using TGetModuleHandleW = decltype(&GetModuleHandleW);
using TGetProcAddress = decltype(&GetProcAddress);
using TGetVersionExW = decltype(&GetVersionExW);
using TLoadLibraryExW = decltype(&LoadLibraryExW);
using TLoadLibraryW = decltype(&LoadLibraryW);
using TSetErrorMode = decltype(&SetErrorMode);

constexpr Export kKernel32[] = {
    Implemented<TCancelIo, &CancelIo>("CancelIo"),
    Implemented<TFreeLibrary, &FreeLibrary>("FreeLibrary"),
    Implemented<TGetErrorMode, &GetErrorMode>("GetErrorMode"),
    Implemented<TGetModuleHandleW, &GetModuleHandleW>("GetModuleHandleW"),
    Implemented<TGetProcAddress, &GetProcAddress>("GetProcAddress"),
    Implemented<TGetVersionExW, &GetVersionExW>("GetVersionExW"),
    Implemented<TLoadLibraryExW, &LoadLibraryExW>("LoadLibraryExW"),
    Implemented<TLoadLibraryW, &LoadLibraryW>("LoadLibraryW"),
    Implemented<TSetErrorMode, &SetErrorMode>("SetErrorMode"),
};
static_assert(winapi::IsSortedAndUnique(kKernel32));

}  // namespace

namespace winapi {

std::span<const Export> Kernel32Exports() { return kKernel32; }

}  // namespace winapi
