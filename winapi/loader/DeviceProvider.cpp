// winapi/loader/DeviceProvider.cpp - the active device provider, and the machine without HID devices
// that answers when no provider is chosen.
#include "winapi/loader/DeviceProvider.h"

#include <atomic>

namespace {

// Every device information set of this machine is empty, so one set serves all callers: creating it
// costs nothing and destroying it leaves it usable for the next caller.
char emptySet;
HDEVINFO EmptySet() { return &emptySet; }

template <typename R>
R Fail(DWORD error, R result) {
  SetLastError(error);
  return result;
}

class NoDevices final : public winapi::DeviceProvider {
public:
  // No handle is one of ours: there are no devices to open.
  BOOLEAN HidD_GetAttributes(HANDLE, PHIDD_ATTRIBUTES) override { return NoDevice(); }
  BOOLEAN HidD_GetPreparsedData(HANDLE, PHIDP_PREPARSED_DATA*) override { return NoDevice(); }
  BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA) override {
    return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER, FALSE);
  }
  BOOLEAN HidD_FlushQueue(HANDLE) override { return NoDevice(); }
  BOOLEAN HidD_GetConfiguration(HANDLE, PHIDD_CONFIGURATION, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_SetConfiguration(HANDLE, PHIDD_CONFIGURATION, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetFeature(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_SetFeature(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetInputReport(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_SetOutputReport(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetNumInputBuffers(HANDLE, PULONG) override { return NoDevice(); }
  BOOLEAN HidD_SetNumInputBuffers(HANDLE, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetPhysicalDescriptor(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetManufacturerString(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetProductString(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetSerialNumberString(HANDLE, PVOID, ULONG) override { return NoDevice(); }
  BOOLEAN HidD_GetIndexedString(HANDLE, ULONG, PVOID, ULONG) override { return NoDevice(); }

  HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR, HWND, DWORD flags) override {
    if (!classGuid && !(flags & DIGCF_ALLCLASSES))
      return Fail<HDEVINFO>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    return EmptySet();
  }
  BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID*, DWORD,
                                   PSP_DEVICE_INTERFACE_DATA interfaceData) override {
    if (set != EmptySet()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
      return Fail<BOOL>(ERROR_INVALID_USER_BUFFER, FALSE);
    return Fail<BOOL>(ERROR_NO_MORE_ITEMS, FALSE);
  }
  BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA,
                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W, DWORD, PDWORD,
                                        PSP_DEVINFO_DATA) override {
    return NotInEmptySet(set);
  }
  BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override {
    if (set != EmptySet()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
  }
  BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD,
                                         PDWORD) override {
    return NotInEmptySet(set);
  }

private:
  static BOOLEAN NoDevice() { return Fail<BOOLEAN>(ERROR_INVALID_HANDLE, FALSE); }

  // An interface or device passed with the empty set cannot belong to it.
  static BOOL NotInEmptySet(HDEVINFO set) {
    if (set != EmptySet()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
};

NoDevices noDevices;
std::atomic<winapi::DeviceProvider*> active{nullptr};

}  // namespace

namespace winapi {

void SetDeviceProvider(DeviceProvider* provider) { active.store(provider); }

DeviceProvider& ActiveDeviceProvider() {
  DeviceProvider* provider = active.load();
  return provider ? *provider : noDevices;
}

}  // namespace winapi
