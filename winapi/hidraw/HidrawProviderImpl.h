// winapi/hidraw/HidrawProviderImpl.h - the hidraw provider's state and its two service faces.
//
// Internal to winapi/hidraw. HidrawServices answers the HID.dll and SetupApi.dll device services for
// hidraw files and the present nodes; HidrawPaths claims the nodes' device paths for CreateFileW.
// One lock guards the table of present nodes; a device's lock is taken after it, never before.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "winapi/devices/DeviceInfoSets.h"
#include "winapi/hidraw/Hidraw.h"
#include "winapi/hidraw/HidrawDevice.h"
#include "winapi/hidraw/HotPlugMonitor.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/loader/DeviceProvider.h"

namespace hidraw {

class HidrawServices : public winapi::DeviceProvider {
public:
  explicit HidrawServices(Provider::Impl& provider) : provider_(provider) {}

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
  Provider::Impl& provider_;
};

class HidrawPaths : public winapi::DevicePathProvider {
public:
  explicit HidrawPaths(Provider::Impl& provider) : provider_(provider) {}
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters) override;

private:
  Provider::Impl& provider_;
};

class Provider::Impl {
public:
  Impl() : services(*this), paths(std::make_shared<HidrawPaths>(*this)) {}

  // Reads sysfs and brings the present table up to date; broadcasts when it changed (unless told
  // not to: the scan at activation finds what was there before anyone looked). Returns the number of
  // present interfaces.
  size_t Rescan(bool broadcast = true);
  // The present node with this path (compared without regard to case), or null.
  std::shared_ptr<HidrawDevice> PresentByPath(std::u16string_view path) const;
  winapi::devices::DeviceSnapshot Snapshot() const;
  // Removes every present node; true when there was one.
  bool RemoveAll();

  mutable std::mutex mutex;
  Roots roots;
  // Present nodes by lower-case instance ID.
  std::map<std::u16string, std::shared_ptr<HidrawDevice>> present;
  DWORD nextDevInst = 1;
  uint32_t nextSerial = 1;
  bool active = false;

  // Serialises scans, so two of them cannot both find the same change.
  std::mutex scanMutex;
  std::mutex monitorMutex;
  std::unique_ptr<HotPlugMonitor> monitor;  // guarded by monitorMutex

  winapi::devices::DeviceInfoSets sets;
  HidrawServices services;
  std::shared_ptr<HidrawPaths> paths;
};

}  // namespace hidraw
