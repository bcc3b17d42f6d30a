// winapi/hidraw/NodeFacts.h - what a hidraw node tells the device tree about its HID device.
//
// Internal to winapi/hidraw. The tree names the device's collections (winapi/devices/DeviceIdentity.h)
// from these facts:
//   - the instance hash: of the HID device's sysfs path, whose name carries the sequence number the
//     kernel gives every device it adds, so a device unplugged and plugged back is a new instance
//   - the interface number, for a HID device on one interface of a USB device with several
//     interfaces (the system's composite device)
//   - description: the HID name (HID_NAME), else none; service "HidUsb" (USB), "HidBth" (Bluetooth),
//     "hidi2c" (I2C), else the kernel driver's name; location HID_PHYS; bus number and address the
//     USB device's bus and device numbers (elsewhere bus 0 and the hidraw number)
#pragma once

#include "winapi/devices/DeviceIdentity.h"
#include "winapi/hidraw/SysfsScan.h"

namespace hidraw {

winapi::devices::HidDeviceFacts NodeFacts(const ScannedNode& node);

}  // namespace hidraw
