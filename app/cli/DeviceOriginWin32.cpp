// app/cli/DeviceOriginWin32.cpp - the Windows HID services give no report descriptor.
#include "app/cli/DeviceOrigin.h"

TDeviceOrigin DeviceOrigin(THidDevice&) {
  TDeviceOrigin Origin;
  Origin.Error = "the Windows HID services do not give a device's report descriptor, only its parsed capabilities";
  return Origin;
}
