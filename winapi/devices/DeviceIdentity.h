// winapi/devices/DeviceIdentity.h - the names and registry properties the system gives the device
// node of each top-level collection of a HID device.
//
// Internal to winapi/. Applications match devices by these strings, so they are formed once, here, for
// every bus. A bus reports what it knows of a device (HidDeviceFacts); each top-level collection of the
// device's descriptor becomes a device node of its own, as the system's class driver makes one
// physical device object per collection:
//   device ID part  VID_04D8&PID_FE12, then "&MI_01" for interface 1 of a composite USB device (one
//                   with several interfaces), then "&COL02" for collection 2 when there are several
//   instance ID     "HID\VID_04D8&PID_FE12&MI_01&COL02\7&1A2B3C4D&0&0001": the device's hash, and the
//                   collection's index in four hexadecimal digits
//   interface path  "\\?\hid#vid_04d8&pid_fe12&mi_01&col02#7&1a2b3c4d&0&0001#{4d1e55b2-...}": the
//                   instance ID in lower case, '\' turned into '#', and the HID interface class
//   hardware IDs    "HID\VID_04D8&PID_FE12&REV_0102&MI_01&Col02", "HID\VID_04D8&PID_FE12&MI_01&Col02",
//                   "HID\VID_04D8&UP:000C_U:0001"
//   compatible IDs  "HID_DEVICE_SYSTEM_KEYBOARD" (or _MOUSE) for a keyboard (mouse) collection,
//                   "HID_DEVICE_UP:000C_U:0001", "HID_DEVICE"
//
// Registry properties of such a node, for the tree's node serial s:
//   SPDRP_DEVICEDESC the device's name, else "HID-compliant device"; SPDRP_HARDWAREID and
//   SPDRP_COMPATIBLEIDS as above; SPDRP_SERVICE the bus's service ("HidUsb", "HidBth", "hidi2c" ...);
//   SPDRP_CLASS "HIDClass"; SPDRP_CLASSGUID "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}"; SPDRP_DRIVER
//   "<class GUID>\000s" (four decimal digits); SPDRP_CONFIGFLAGS 0; SPDRP_MFG "(Standard system
//   devices)"; SPDRP_LOCATION_INFORMATION the bus's location text (absent when it has none);
//   SPDRP_PHYSICAL_DEVICE_OBJECT_NAME "\Device\000000ss" (eight hexadecimal digits);
//   SPDRP_CAPABILITIES 0xA0 (silent install, surprise removal OK); SPDRP_BUSTYPEGUID the HID bus type
//   GUID as 16 binary bytes; SPDRP_LEGACYBUSTYPE 15 (PNP bus); SPDRP_BUSNUMBER and SPDRP_ADDRESS the
//   bus's numbers (for a USB device its bus number and device address); SPDRP_ENUMERATOR_NAME "HID";
//   SPDRP_CHARACTERISTICS 0x100 (secure open); SPDRP_REMOVAL_POLICY 3 (surprise removal expected);
//   SPDRP_INSTALL_STATE 0. Every other code (SPDRP_FRIENDLYNAME among them) is absent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/devices/DeviceSnapshot.h"

namespace winapi::devices {

// What a bus driver knows of one HID device it reports: a USB interface's HID device, a Bluetooth or
// uhid device, a simulated one.
struct HidDeviceFacts {
  uint16_t VendorID = 0, ProductID = 0, VersionNumber = 0;
  std::u16string Description;  // the device's name; empty: "HID-compliant device"
  std::u16string Service = u"HidUsb";
  std::u16string Location;     // empty: no location information
  uint32_t BusNumber = 0;
  uint32_t Address = 0;
  // The interface number, for a HID device on one interface of a composite USB device.
  std::optional<uint8_t> CompositeInterface;
  // The part of the instance IDs that tells this device from others with the same IDs: new for every
  // device that arrives, so a device plugged back is a new instance.
  uint32_t InstanceHash = 0;
};

struct CollectionIdentity {
  std::u16string InstanceId;
  std::u16string Path;
  std::vector<std::u16string> HardwareIds, CompatibleIds;
};

// The names of collection `index` (from 0) of a device with `count` top-level collections, whose
// usage page and usage are given.
CollectionIdentity IdentifyCollection(const HidDeviceFacts& facts, size_t index, size_t count,
                                      uint16_t usagePage, uint16_t usage);

RegistryProperties CollectionProperties(const HidDeviceFacts& facts, const CollectionIdentity& identity,
                                        uint32_t nodeSerial);

// Registry values as SetupDiGetDeviceRegistryPropertyW copies them: text with its terminating zero,
// multi-text with every terminator and the final empty string.
RegistryValue TextValue(std::u16string_view text);
RegistryValue MultiTextValue(const std::vector<std::u16string>& texts);
RegistryValue DwordValue(uint32_t number);
RegistryValue BinaryValue(std::span<const uint8_t> bytes);

// FNV-1a of a text: a short, stable stand-in for the system's instance hash.
uint32_t InstanceHashOf(std::string_view text);

}  // namespace winapi::devices
