// winapi/hid/HidExports.cpp - the export table of our built-in HID.dll.
//
// One entry per line of the list of HID.dll's exports (HidExports.h), in its order, which is sorted as
// the module's export directory is. The HidD services are ours (HidD.h); the HidP report parser
// services are the parser's (hidparse/HidParse.h), whose signatures match the entry-point types exactly
// on this platform; a stub fails as not implemented.
#include "hidparse/HidParse.h"
#include "winapi/hid/HidD.h"

namespace {

#define HID_ENTRY_HidD(Name, ...) winapi::Implemented<T##Name, &winapi::hid::Name>(#Name)
#define HID_ENTRY_HidP(Name, ...) winapi::Implemented<T##Name, &hidparse::Name>(#Name)
#define HID_ENTRY_Stub(Name, Result) winapi::Stub<T##Name, Result>(#Name)
#define HID_EXPORT(Result, Name, Parameters, Binding, Implementation, ...) \
  HID_ENTRY_##Implementation(Name, __VA_ARGS__),

constexpr winapi::Export kHid[] = {
#include "winapi/hid/HidExports.h"
};
static_assert(winapi::IsSortedAndUnique(kHid));

#undef HID_ENTRY_HidD
#undef HID_ENTRY_HidP
#undef HID_ENTRY_Stub

}  // namespace

namespace winapi {

std::span<const Export> HidExports() { return kHid; }

}  // namespace winapi
