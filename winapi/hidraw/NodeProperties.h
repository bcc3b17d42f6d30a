// winapi/hidraw/NodeProperties.h - the names and registry properties of a hidraw device node.
//
// Internal to winapi/hidraw. Applications match devices by these strings, so a hidraw node is named
// as the system names a HID collection: instance ID "HID\VID_04D8&PID_FE12\7&1A2B3C4D&0&0003" (the
// hash of the HID device's sysfs path, whose name carries the sequence number the kernel gives every
// device it adds, so a device unplugged and plugged back is a new instance even on the same hidraw
// number; and the hidraw number), and the device path formed from it.
//
// Registry properties, for vendor 0x04D8, product 0xFE12, bcdDevice 0x0100, hidraw number n and the
// provider's node serial s:
//   SPDRP_DEVICEDESC the HID name (HID_NAME), else "HID-compliant device"; SPDRP_HARDWAREID
//   {"HID\VID_04D8&PID_FE12&REV_0100", "HID\VID_04D8&PID_FE12"}; SPDRP_COMPATIBLEIDS
//   {"HID_DEVICE_UP:FF00_U:0001", "HID_DEVICE"}; SPDRP_SERVICE "HidUsb" (USB), "HidBth" (Bluetooth),
//   "hidi2c" (I2C), else the kernel driver's name; SPDRP_CLASS "HIDClass"; SPDRP_CLASSGUID
//   "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}"; SPDRP_DRIVER "<class GUID>\000s"; SPDRP_CONFIGFLAGS 0;
//   SPDRP_MFG "(Standard system devices)"; SPDRP_LOCATION_INFORMATION HID_PHYS (absent when empty);
//   SPDRP_PHYSICAL_DEVICE_OBJECT_NAME "\Device\000000ss"; SPDRP_CAPABILITIES 0xA0;
//   SPDRP_BUSTYPEGUID the HID bus type GUID; SPDRP_LEGACYBUSTYPE 15; SPDRP_BUSNUMBER 0;
//   SPDRP_ENUMERATOR_NAME "HID"; SPDRP_CHARACTERISTICS 0x100; SPDRP_ADDRESS n;
//   SPDRP_REMOVAL_POLICY 3; SPDRP_INSTALL_STATE 0. Every other code is absent.
#pragma once

#include <cstdint>
#include <string>

#include "winapi/devices/DeviceSnapshot.h"
#include "winapi/hidraw/SysfsScan.h"

namespace hidraw {

std::u16string NodeInstanceId(const ScannedNode& node);

winapi::devices::RegistryProperties NodeProperties(const ScannedNode& node, uint16_t usagePage,
                                                   uint16_t usage, uint32_t nodeSerial);

}  // namespace hidraw
