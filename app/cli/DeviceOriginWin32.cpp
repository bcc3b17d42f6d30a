// app/cli/DeviceOriginWin32.cpp - a device's report descriptor on Windows: the HID services give only
// its parsed capabilities, so the descriptor is rebuilt from them.
#include "app/cli/DescriptorFromCaps.h"
#include "app/cli/DeviceOrigin.h"

TDeviceOrigin DeviceOrigin(THidDevice& Device) {
  TDeviceOrigin Origin;
  TRebuiltDescriptor Rebuilt = RebuildReportDescriptor(Device);
  Origin.Descriptor = std::move(Rebuilt.Bytes);
  Origin.Rebuilt = true;
  if (Origin.Descriptor.empty())
    Origin.Error = "the Windows HID services give only a device's parsed capabilities, and the descriptor cannot be "
                   "rebuilt from them: " + Rebuilt.Error;
  return Origin;
}

TDeviceOrigin UnopenedOrigin(const TDeviceEntry&) {
  TDeviceOrigin Origin;
  Origin.Error = "the Windows HID services give nothing of an interface that cannot be opened";
  return Origin;
}
