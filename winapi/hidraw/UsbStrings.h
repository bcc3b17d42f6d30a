// winapi/hidraw/UsbStrings.h - string descriptors of a USB HID device, asked of the device itself.
//
// Internal to winapi/hidraw. hidraw carries no string descriptors, but a USB device's usbfs node
// (<dev>/bus/usb/BBB/DDD) takes control requests: GET_DESCRIPTOR(STRING, index, language). Opening it
// needs write access, which the system gives only to privileged users by default, so every answer may
// be missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "winapi/hidraw/SysfsScan.h"

namespace hidraw {

// String descriptor `index` of the node's USB device in `language` (index 0: the language IDs, one
// per char16_t); nullopt when the node is not a USB device or the device cannot be asked.
std::optional<std::u16string> ReadUsbStringDescriptor(const std::string& devRoot, const ScannedNode& node,
                                                      uint8_t index, uint16_t language);

// The language IDs a node offers its strings in: its USB device's string descriptor 0 where it can be
// read; otherwise US English (0x0409) when it has a manufacturer, product or serial string; else none.
std::vector<uint16_t> NodeLanguageIds(const std::string& devRoot, const ScannedNode& node,
                                      const UsbDeviceStrings& strings);

}  // namespace hidraw
