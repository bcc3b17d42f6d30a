// app/cli/DeviceOrigin.h - what the HID services do not tell about a device: its report descriptor,
// its bus and its physical path.
//
// The Windows HID services hand out only the parsed form of a descriptor (the preparsed data), so
// there the report descriptor is rebuilt from the device's capabilities (app/cli/DescriptorFromCaps.h).
// On Linux the descriptor comes from the device's own
// source: the simulated bus's devices register theirs (RegisterReportDescriptor) when they are
// plugged in; a hidraw node's comes from sysfs, with the bus and physical path from the HID device's
// uevent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/ReportLengths.h"

class THidDevice;
struct TDeviceEntry;

struct TDeviceOrigin {
  std::vector<uint8_t> Descriptor;  // empty: Error says why
  bool Rebuilt = false;             // rebuilt from the capabilities, not the device's own
  uint16_t Bus = 0x03;              // the Linux input bus number (BUS_USB 3, BUS_BLUETOOTH 5, ...)
  std::string Phys;
  std::string Error;
};

TDeviceOrigin DeviceOrigin(THidDevice& Device);

// The same for an interface that has no device object (it cannot be opened), from what its record
// told: on Linux from the same sources; on Windows nothing, as the system gives nothing of such an
// interface.
TDeviceOrigin UnopenedOrigin(const TDeviceEntry& Entry);

// The descriptor of the simulated interface at Path, for as long as it is plugged in. Paths compare
// without regard to case, as the device services compare them.
void RegisterReportDescriptor(const std::u16string& Path, std::vector<uint8_t> Descriptor);
void ForgetReportDescriptor(const std::u16string& Path);
std::optional<std::vector<uint8_t>> RegisteredReportDescriptor(const std::u16string& Path);

// The declared length of each report of Type: from the parser's preparsed data where the device has
// it, else from the device's descriptor (on Windows the one rebuilt from its capabilities, whose
// shorter reports end at their last field: a report's trailing constant bits are not known there).
TReportLengths DeclaredReportLengths(THidDevice& Device, HIDP_REPORT_TYPE Type);
