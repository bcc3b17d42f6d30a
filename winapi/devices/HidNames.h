// winapi/devices/HidNames.h - the names the system gives HID device nodes and interfaces.
//
// Internal to winapi/. The GUIDs and text forms the device names are made of; the names themselves
// are formed in DeviceIdentity.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

// The setup class of HID collections, "HIDClass": {745a17a0-74d3-11d0-b6fe-00a0c90f57da}.
inline constexpr GUID kHidClassGuid = {
    0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
// The bus type of HID collections (SPDRP_BUSTYPEGUID): {eeaf37d0-1963-47c4-aa48-72476db7cf49}.
inline constexpr GUID kHidBusTypeGuid = {
    0xEEAF37D0, 0x1963, 0x47C4, {0xAA, 0x48, 0x72, 0x47, 0x6D, 0xB7, 0xCF, 0x49}};
// The HID device interface class, {4D1E55B2-F16F-11CF-88CB-001111000030} (HidD_GetHidGuid's).
inline constexpr GUID kHidInterfaceGuid = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}": braces, lower-case hexadecimal, as the registry holds it.
std::u16string GuidText(const GUID& guid);
// The 16 bytes of a GUID as it lies in memory (SPDRP_BUSTYPEGUID's binary form).
std::vector<uint8_t> GuidBytes(const GUID& guid);

// Upper-case hexadecimal with at least `digits` digits.
std::u16string HexText(uint32_t value, int digits);
// ASCII text as UTF-16.
std::u16string Utf16FromAscii(std::string_view text);

// Compares without regard to case, as the system compares device paths and instance IDs (ASCII letters
// fold; these names hold no others).
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);
std::u16string ToLowerAscii(std::u16string_view text);

// The interface path of a node: "\\?\" + the instance ID in lower case with '\' turned into '#',
// "#" and the HID interface class GUID. A non-empty `collectionSuffix` ("&col02") goes after the
// second part, as the system marks the collections of one device.
std::u16string HidInterfacePath(std::u16string_view instanceId, std::u16string_view collectionSuffix);

}  // namespace winapi::devices
