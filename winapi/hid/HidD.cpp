// winapi/hid/HidD.cpp - the HidD services of our built-in HID.dll: the interface class GUID here, every
// device service from the active device provider.
#include "winapi/hid/HidD.h"

#include "winapi/loader/DeviceProvider.h"

namespace winapi::hid {

namespace {
DeviceProvider& Devices() { return ActiveDeviceProvider(); }
}  // namespace

void WINAPI HidD_GetHidGuid(LPGUID HidGuid) {
  if (HidGuid) *HidGuid = HidInterfaceClassGuid;
}

BOOLEAN WINAPI HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
  return Devices().HidD_GetAttributes(HidDeviceObject, Attributes);
}

BOOLEAN WINAPI HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData) {
  return Devices().HidD_GetPreparsedData(HidDeviceObject, PreparsedData);
}

BOOLEAN WINAPI HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData) {
  return Devices().HidD_FreePreparsedData(PreparsedData);
}

BOOLEAN WINAPI HidD_FlushQueue(HANDLE HidDeviceObject) {
  return Devices().HidD_FlushQueue(HidDeviceObject);
}

BOOLEAN WINAPI HidD_GetConfiguration(HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration,
                                     ULONG ConfigurationLength) {
  return Devices().HidD_GetConfiguration(HidDeviceObject, Configuration, ConfigurationLength);
}

BOOLEAN WINAPI HidD_SetConfiguration(HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration,
                                     ULONG ConfigurationLength) {
  return Devices().HidD_SetConfiguration(HidDeviceObject, Configuration, ConfigurationLength);
}

BOOLEAN WINAPI HidD_GetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return Devices().HidD_GetFeature(HidDeviceObject, ReportBuffer, ReportBufferLength);
}

BOOLEAN WINAPI HidD_SetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return Devices().HidD_SetFeature(HidDeviceObject, ReportBuffer, ReportBufferLength);
}

BOOLEAN WINAPI HidD_GetInputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                   ULONG ReportBufferLength) {
  return Devices().HidD_GetInputReport(HidDeviceObject, ReportBuffer, ReportBufferLength);
}

BOOLEAN WINAPI HidD_SetOutputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                    ULONG ReportBufferLength) {
  return Devices().HidD_SetOutputReport(HidDeviceObject, ReportBuffer, ReportBufferLength);
}

BOOLEAN WINAPI HidD_GetNumInputBuffers(HANDLE HidDeviceObject, PULONG NumberBuffers) {
  return Devices().HidD_GetNumInputBuffers(HidDeviceObject, NumberBuffers);
}

BOOLEAN WINAPI HidD_SetNumInputBuffers(HANDLE HidDeviceObject, ULONG NumberBuffers) {
  return Devices().HidD_SetNumInputBuffers(HidDeviceObject, NumberBuffers);
}

BOOLEAN WINAPI HidD_GetPhysicalDescriptor(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return Devices().HidD_GetPhysicalDescriptor(HidDeviceObject, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetManufacturerString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return Devices().HidD_GetManufacturerString(HidDeviceObject, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetProductString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return Devices().HidD_GetProductString(HidDeviceObject, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetSerialNumberString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return Devices().HidD_GetSerialNumberString(HidDeviceObject, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetIndexedString(HANDLE HidDeviceObject, ULONG StringIndex, PVOID Buffer,
                                     ULONG BufferLength) {
  return Devices().HidD_GetIndexedString(HidDeviceObject, StringIndex, Buffer, BufferLength);
}

}  // namespace winapi::hid
