// winapi/hid/HidD.h - the HidD services of our built-in HID.dll (reached through its export table).
//
// The declarations come from the list of HID.dll's exports (HidExports.h): every line implemented by
// HidD is declared here, with the signature of its entry-point type (HidSdi.h). Each service sends one
// HID class control code to the open file (winapi/devices/HidFile.h answers them for every provider).
#pragma once

#include <span>

#include "winapi/devices/HidNames.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/kernel32/Export.h"

namespace winapi::hid {

// The HID device interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}.
inline constexpr const GUID& HidInterfaceClassGuid = devices::kHidInterfaceGuid;

#define HID_DECLARE_HidD(Result, Name, Parameters) Result WINAPI Name Parameters;
#define HID_DECLARE_HidP(Result, Name, Parameters)
#define HID_DECLARE_Stub(Result, Name, Parameters)
#define HID_EXPORT(Result, Name, Parameters, Binding, Implementation, ...) \
  HID_DECLARE_##Implementation(Result, Name, Parameters)
#include "winapi/hid/HidExports.h"
#undef HID_DECLARE_HidD
#undef HID_DECLARE_HidP
#undef HID_DECLARE_Stub

}  // namespace winapi::hid

namespace winapi {

// The module's export table, which the loader consults (winapi/loader/BuiltInModules.h).
std::span<const Export> HidExports();

}  // namespace winapi
