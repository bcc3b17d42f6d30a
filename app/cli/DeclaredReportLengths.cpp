// app/cli/DeclaredReportLengths.cpp - a device's report lengths, from whichever source has them.
#include "app/cli/DeviceOrigin.h"

TReportLengths DeclaredReportLengths(THidDevice& Device, HIDP_REPORT_TYPE Type) {
  TReportLengths Lengths = TReportLengths::FromParser(Device, Type);
  if (!Lengths.Empty()) return Lengths;
  const TDeviceOrigin Origin = DeviceOrigin(Device);
  return Origin.Descriptor.empty() ? Lengths : TReportLengths::FromDescriptor(Origin.Descriptor, Type);
}
