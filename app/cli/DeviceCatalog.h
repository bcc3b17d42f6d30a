// app/cli/DeviceCatalog.h - every HID interface the controller sees, described for the subcommands.
//
// One entry per device object of the controller (read during an enumeration, when the controller lets
// the device be opened for its strings and capabilities), followed by the interfaces for which the
// controller could make no device object (the create-error question), described from their
// device-node properties alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class THidDeviceController;
class THidPnPInfo;

struct TDeviceEntry {
  int32_t Index = -1;  // position in the controller's list; -1: no device object
  std::string Path;
  // The HID device the interface is a collection of: equal for every collection of one device
  // (DeviceOfPath).
  std::string DeviceKey;
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  uint16_t Release = 0;  // the device's version number (bcdDevice)
  uint16_t UsagePage = 0;
  uint16_t Usage = 0;
  std::string Product;
  std::string Manufacturer;
  std::string Serial;
  uint16_t InputReportLength = 0;  // HIDP_CAPS byte lengths, report-ID byte included
  uint16_t OutputReportLength = 0;
  uint16_t FeatureReportLength = 0;
  std::string OpenError;  // why no device object could be made; empty when there is one
  int InterfaceNumber = -1;  // the USB interface, from the path's "&mi_NN"; -1 where it has none
  // The bus the device is on, from its device node's service, in hidapi's numbering.
  enum class TBus { Unknown = 0, Usb = 1, Bluetooth = 2, I2c = 3 };
  TBus Bus = TBus::Unknown;
};

// "USB", "Bluetooth", "I2C", "unknown".
const char* BusName(TDeviceEntry::TBus Bus);
// The interface number in a device path's "&mi_NN" (two hex digits), -1 without one.
int InterfaceNumberOfPath(std::string_view Path);

// The devices of the controller, in its list's order. Runs an enumeration; the controller's own
// OnEnumerate handler is kept.
std::vector<TDeviceEntry> CatalogDevices(THidDeviceController& Controller);

// The device part of an interface path: the path without its collection part ("&col02") and the
// collection's index at the end of the instance part, in lower case. The system makes every top-level
// collection a device node of its own, with paths such as
// "\\?\hid#vid_04d8&pid_fe12&mi_01&col02#7&1a2b3c4d&0&0001#{...}"; the collections of one device share
// all but those two parts.
std::string DeviceOfPath(std::string_view Path);

// An interface that could not be opened, from its record and the system's error text.
TDeviceEntry UnopenedInterface(const THidPnPInfo& PnPInfo, const std::string& Error);
