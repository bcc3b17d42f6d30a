// winapi/sim/SimProviders.h - the simulated bus as the loader's device provider and as a path provider.
//
// Internal to winapi/sim. SimServices answers the HID.dll and SetupApi.dll device services for the
// bus's devices; SimPaths claims the bus's device paths for CreateFileW. Bus::Activate installs both.
#pragma once

#include "winapi/kernel32/DevicePaths.h"
#include "winapi/loader/DeviceProvider.h"
#include "winapi/sim/SimBus.h"

namespace sim {

class SimServices : public winapi::DeviceProvider {
public:
  explicit SimServices(Bus::Impl& bus) : bus_(bus) {}

  BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override;
  BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData) override;
  BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData) override;
  BOOLEAN HidD_FlushQueue(HANDLE device) override;
  BOOLEAN HidD_GetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration, ULONG length) override;
  BOOLEAN HidD_SetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration, ULONG length) override;
  BOOLEAN HidD_GetFeature(HANDLE device, PVOID report, ULONG length) override;
  BOOLEAN HidD_SetFeature(HANDLE device, PVOID report, ULONG length) override;
  BOOLEAN HidD_GetInputReport(HANDLE device, PVOID report, ULONG length) override;
  BOOLEAN HidD_SetOutputReport(HANDLE device, PVOID report, ULONG length) override;
  BOOLEAN HidD_GetNumInputBuffers(HANDLE device, PULONG numberBuffers) override;
  BOOLEAN HidD_SetNumInputBuffers(HANDLE device, ULONG numberBuffers) override;
  BOOLEAN HidD_GetPhysicalDescriptor(HANDLE device, PVOID buffer, ULONG length) override;
  BOOLEAN HidD_GetManufacturerString(HANDLE device, PVOID buffer, ULONG length) override;
  BOOLEAN HidD_GetProductString(HANDLE device, PVOID buffer, ULONG length) override;
  BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length) override;
  BOOLEAN HidD_GetIndexedString(HANDLE device, ULONG stringIndex, PVOID buffer, ULONG length) override;

  HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                                DWORD flags) override;
  BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClassGuid,
                                   DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData) override;
  BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                        PDWORD requiredSize, PSP_DEVINFO_DATA device) override;
  BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override;
  BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                         PDWORD regDataType, PBYTE buffer, DWORD bufferSize,
                                         PDWORD requiredSize) override;

private:
  Bus::Impl& bus_;
};

class SimPaths : public winapi::DevicePathProvider {
public:
  explicit SimPaths(Bus::Impl& bus) : bus_(bus) {}
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters) override;

private:
  Bus::Impl& bus_;
};

}  // namespace sim
