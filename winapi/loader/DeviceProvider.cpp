// winapi/loader/DeviceProvider.cpp - the active device provider, and the answers of a machine without
// HID devices, which every provider starts from.
#include "winapi/loader/DeviceProvider.h"

#include <atomic>

namespace winapi {

namespace {

// Every device information set of a machine without HID devices is empty, so one set serves all
// callers: creating it costs nothing and destroying it leaves it usable for the next caller.
char emptySet;
// Only the address counts, as a handle value that is neither null nor INVALID_HANDLE_VALUE; the
// char is never read or written.
HDEVINFO EmptySet() { return &emptySet; }

// Callers name R explicitly, because the error constants' companions such as FALSE would otherwise
// deduce int instead of BOOLEAN or BOOL.
template <typename R>
R Fail(DWORD error, R result) {
  SetLastError(error);
  return result;
}

BOOLEAN NoDevice() { return Fail<BOOLEAN>(ERROR_INVALID_HANDLE, FALSE); }

// An interface or device passed with the empty set cannot belong to it.
BOOL NotInEmptySet(HDEVINFO set) {
  // The set is judged first: a foreign one gives ERROR_INVALID_HANDLE, and only for our own set is
  // the element to blame.
  if (set != EmptySet()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
}

// An instance of the base class itself, which works because none of its services is pure virtual.
// It answers whenever active is null.
DeviceProvider noDevices;
std::atomic<DeviceProvider*> active{nullptr};

}  // namespace

// This and the other handle services refuse every handle without looking at it, and leave the
// caller's output buffers untouched.
BOOLEAN DeviceProvider::HidD_GetAttributes(HANDLE, PHIDD_ATTRIBUTES) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetPreparsedData(HANDLE, PHIDP_PREPARSED_DATA*) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_FreePreparsedData(PHIDP_PREPARSED_DATA) {
  return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER, FALSE);  // none was handed out
}
BOOLEAN DeviceProvider::HidD_FlushQueue(HANDLE) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetConfiguration(HANDLE, PHIDD_CONFIGURATION, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_SetConfiguration(HANDLE, PHIDD_CONFIGURATION, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetFeature(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_SetFeature(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetInputReport(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_SetOutputReport(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetNumInputBuffers(HANDLE, PULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_SetNumInputBuffers(HANDLE, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetPhysicalDescriptor(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetManufacturerString(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetProductString(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetSerialNumberString(HANDLE, PVOID, ULONG) { return NoDevice(); }
BOOLEAN DeviceProvider::HidD_GetIndexedString(HANDLE, ULONG, PVOID, ULONG) { return NoDevice(); }

HDEVINFO DeviceProvider::SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR, HWND, DWORD flags) {
  // Failure is INVALID_HANDLE_VALUE, not null, so callers must compare with that. A null class is
  // accepted only together with DIGCF_ALLCLASSES; the enumerator and the other flags play no part.
  if (!classGuid && !(flags & DIGCF_ALLCLASSES))
    return Fail<HDEVINFO>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  return EmptySet();
}

// The checks run in a fixed order: the set, then the caller's structure, whose cbSize must be
// filled in beforehand, and only then the end of the list. Index 0 already gives
// ERROR_NO_MORE_ITEMS, so a loop that counts up from 0 stops at its first call.
BOOL DeviceProvider::SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID*, DWORD,
                                                 PSP_DEVICE_INTERFACE_DATA interfaceData) {
  if (set != EmptySet()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail<BOOL>(ERROR_INVALID_USER_BUFFER, FALSE);
  return Fail<BOOL>(ERROR_NO_MORE_ITEMS, FALSE);
}

// The required size is not written, so a caller that asks for it first must check the error before
// allocating by it.
BOOL DeviceProvider::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA,
                                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W, DWORD,
                                                      PDWORD, PSP_DEVINFO_DATA) {
  return NotInEmptySet(set);
}

// Nothing is released, so destroying the set repeatedly succeeds each time. The last error is left
// as it was on success.
BOOL DeviceProvider::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (set != EmptySet()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  return TRUE;
}

BOOL DeviceProvider::SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA, DWORD, PDWORD,
                                                       PBYTE, DWORD, PDWORD) {
  return NotInEmptySet(set);
}

// Stores the bare pointer and takes no ownership; the caller keeps the provider alive and destroys
// it.
void SetDeviceProvider(DeviceProvider* provider) { active.store(provider); }

// One load serves both the test and the dereference, so a switch to null in between cannot produce
// a null reference. Fetch the reference anew for each service call, since a kept one would go on
// using a replaced provider.
DeviceProvider& ActiveDeviceProvider() {
  DeviceProvider* provider = active.load();
  return provider ? *provider : noDevices;
}

}  // namespace winapi
