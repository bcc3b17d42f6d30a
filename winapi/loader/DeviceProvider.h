// winapi/loader/DeviceProvider.h - where the device services of HID.dll and SetupApi.dll come from.
//
// The export tables of HID.dll and SetupApi.dll are fixed; the services that touch devices forward to
// the active device provider: the simulated bus, the Linux hidraw devices, or, when none is chosen, a
// machine without HID devices. A provider overrides each service it backs with the Win32 contract of
// its namesake (results, last-error codes, buffer sizes); what it leaves alone answers as on a machine
// without HID devices: no handle is a HID device (ERROR_INVALID_HANDLE) and every device information
// set is empty. The report parser services (HidP_*) and HidD_GetHidGuid need no devices and do not
// pass through here.
#pragma once

#include "winapi/Windows.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace winapi {

class DeviceProvider {
public:
  virtual ~DeviceProvider() = default;

  // HID.dll, on a handle that CreateFileW opened on one of the provider's device paths.
  virtual BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes);
  virtual BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData);
  virtual BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData);
  virtual BOOLEAN HidD_FlushQueue(HANDLE device);
  virtual BOOLEAN HidD_GetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration,
                                        ULONG length);
  virtual BOOLEAN HidD_SetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration,
                                        ULONG length);
  virtual BOOLEAN HidD_GetFeature(HANDLE device, PVOID report, ULONG length);
  virtual BOOLEAN HidD_SetFeature(HANDLE device, PVOID report, ULONG length);
  virtual BOOLEAN HidD_GetInputReport(HANDLE device, PVOID report, ULONG length);
  virtual BOOLEAN HidD_SetOutputReport(HANDLE device, PVOID report, ULONG length);
  virtual BOOLEAN HidD_GetNumInputBuffers(HANDLE device, PULONG numberBuffers);
  virtual BOOLEAN HidD_SetNumInputBuffers(HANDLE device, ULONG numberBuffers);
  virtual BOOLEAN HidD_GetPhysicalDescriptor(HANDLE device, PVOID buffer, ULONG length);
  virtual BOOLEAN HidD_GetManufacturerString(HANDLE device, PVOID buffer, ULONG length);
  virtual BOOLEAN HidD_GetProductString(HANDLE device, PVOID buffer, ULONG length);
  virtual BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length);
  virtual BOOLEAN HidD_GetIndexedString(HANDLE device, ULONG stringIndex, PVOID buffer,
                                        ULONG length);

  // SetupApi.dll: device information sets of the provider's device interfaces.
  virtual HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                                        DWORD flags);
  virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device,
                                           const GUID* interfaceClassGuid, DWORD memberIndex,
                                           PSP_DEVICE_INTERFACE_DATA interfaceData);
  virtual BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                DWORD detailSize, PDWORD requiredSize,
                                                PSP_DEVINFO_DATA device);
  virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
  virtual BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA device,
                                                 DWORD property, PDWORD regDataType, PBYTE buffer,
                                                 DWORD bufferSize, PDWORD requiredSize);
};

// Makes a provider active for every thread; null returns to the machine without HID devices. The
// provider must outlive its time as the active one, and no service call may be running on it when it
// is replaced.
void SetDeviceProvider(DeviceProvider* provider);

DeviceProvider& ActiveDeviceProvider();

}  // namespace winapi
