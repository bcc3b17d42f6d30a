// winapi/devices/HidNames.h - the names the system gives HID device nodes and interfaces.
//
// Internal to winapi/. Applications match devices by these strings (hardware IDs, setup class, device
// paths), so every provider forms them as the system does: hardware IDs "HID\VID_04D8&PID_FE12&REV_0100"
// and "HID\VID_04D8&PID_FE12", compatible IDs "HID_DEVICE_UP:FF00_U:0001" and "HID_DEVICE", device
// paths "\\?\hid#vid_04d8&pid_fe12#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/base/WinTypes.h"
#include "winapi/hid/HidD.h"

namespace winapi::devices {

// The setup class of HID collections, "HIDClass": {745a17a0-74d3-11d0-b6fe-00a0c90f57da}.
inline constexpr GUID kHidClassGuid = {
    0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
// The bus type of HID collections (SPDRP_BUSTYPEGUID): {eeaf37d0-1963-47c4-aa48-72476db7cf49}.
inline constexpr GUID kHidBusTypeGuid = {
    0xEEAF37D0, 0x1963, 0x47C4, {0xAA, 0x48, 0x72, 0x47, 0x6D, 0xB7, 0xCF, 0x49}};
// The HID device interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}.
inline constexpr const GUID& kHidInterfaceGuid = hid::HidInterfaceClassGuid;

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

// {"HID\VID_04D8&PID_FE12&REV_0100", "HID\VID_04D8&PID_FE12"}
std::vector<std::u16string> HidHardwareIds(uint16_t vendorId, uint16_t productId, uint16_t version);
// {"HID_DEVICE_UP:FF00_U:0001", "HID_DEVICE"}
std::vector<std::u16string> HidCompatibleIds(uint16_t usagePage, uint16_t usage);
// "HID\VID_04D8&PID_FE12\<instance>"
std::u16string HidInstanceId(uint16_t vendorId, uint16_t productId, std::u16string_view instance);

// The interface path of a node: "\\?\" + the instance ID in lower case with '\' turned into '#',
// "#" and the HID interface class GUID. A non-empty `collectionSuffix` ("&col02") goes after the
// second part, as the system marks the collections of one device.
std::u16string HidInterfacePath(std::u16string_view instanceId, std::u16string_view collectionSuffix);

}  // namespace winapi::devices
