// winapi/sim/SimServices.cpp - the HID.dll and SetupApi.dll device services on the simulated bus, and
// the bus's claim on its device paths.
#include "winapi/sim/SimProviders.h"

#include "winapi/devices/HidRequests.h"
#include "winapi/sim/SimBusImpl.h"

namespace sim {
namespace devices = winapi::devices;
namespace {

using devices::HidResult;

// The simulated file behind a handle; null with ERROR_INVALID_HANDLE for anything else.
std::shared_ptr<SimFile> FileOf(HANDLE handle) { return winapi::LookupHandle<SimFile>(handle); }

// Runs `request` on the handle's file: FALSE with the last error set when the handle is not one of the
// bus's files or the request fails.
template <typename Request>
BOOLEAN OnFile(HANDLE handle, Request request) {
  // The local shared pointer keeps the file alive until the request has finished, even if another
  // thread closes the handle meanwhile.
  auto file = FileOf(handle);
  if (!file) return FALSE;
  return HidResult(request(*file));
}

// The configuration cookie of a handle: the driver hands out a value of its own and expects it back.
PVOID CookieOf(const SimFile& file) { return const_cast<SimFile*>(&file); }

}  // namespace

BOOLEAN SimServices::HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
  // OnFile resolves the handle first, so a bad handle is reported ahead of a null attributes
  // pointer. With a good handle, a null pointer ends in ERROR_NOACCESS without the device being
  // asked.
  return OnFile(device, [&](SimFile& file) {
    return attributes ? file.Device().Attributes(*attributes) : DWORD{ERROR_NOACCESS};
  });
}

BOOLEAN SimServices::HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData) {
  return OnFile(device, [&](SimFile& file) {
    return preparsedData ? file.Device().PreparsedData(*preparsedData) : DWORD{ERROR_NOACCESS};
  });
}

BOOLEAN SimServices::HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData) {
  // No handle is involved, so this bypasses OnFile. A size of 0 marks a pointer that is not
  // accepted as preparsed data; it must be turned away before the free below.
  if (hidparse::PreparsedDataSize(preparsedData) == 0) return HidResult(ERROR_INVALID_PARAMETER);
  hidparse::FreePreparsedData(preparsedData);
  return TRUE;
}

BOOLEAN SimServices::HidD_FlushQueue(HANDLE device) {
  return OnFile(device, [&](SimFile& file) {
    // The queue belongs to the file, and flushing it does not ask the device, so the connection is
    // checked explicitly.
    if (DWORD error = file.Device().Connected()) return error;
    file.Queue().Flush();
    // All returns in a lambda with a deduced return type must have the same type, hence the DWORD
    // around the constant to match error.
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN SimServices::HidD_GetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration,
                                           ULONG length) {
  return OnFile(device, [&](SimFile& file) {
    if (DWORD error = file.Device().Connected()) return error;
    // A longer buffer is accepted; a shorter one fails before any field is written.
    if (!configuration || length < sizeof(HIDD_CONFIGURATION)) return DWORD{ERROR_INVALID_PARAMETER};
    // The cookie is the file's own address, which ties the configuration to this open file:
    // HidD_SetConfiguration rejects it on another open file.
    configuration->cookie = CookieOf(file);
    configuration->size = sizeof(HIDD_CONFIGURATION);
    configuration->RingBufferSize = file.Queue().Capacity();
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN SimServices::HidD_SetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration,
                                           ULONG length) {
  return OnFile(device, [&](SimFile& file) {
    if (DWORD error = file.Device().Connected()) return error;
    if (!configuration || length < sizeof(HIDD_CONFIGURATION)) return DWORD{ERROR_INVALID_PARAMETER};
    // Callers have to start from HidD_GetConfiguration on the same file; a zeroed structure fails
    // here because its cookie is not this file's address.
    if (configuration->cookie != CookieOf(file)) return DWORD{ERROR_INVALID_PARAMETER};
    if (!devices::IsValidInputBufferCount(configuration->RingBufferSize))
      return DWORD{ERROR_INVALID_PARAMETER};
    // RingBufferSize is the one setting applied; the size field is not looked at. The checks all
    // come before this, so a rejected call leaves the capacity as it was.
    file.Queue().SetCapacity(configuration->RingBufferSize);
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN SimServices::HidD_GetFeature(HANDLE device, PVOID report, ULONG length) {
  // Buffer and length go to the device as they came, in the same call IOCTL_HID_GET_FEATURE makes,
  // so a change to the device's GetFeature affects both routes.
  return OnFile(device, [&](SimFile& file) { return file.Device().GetFeature(report, length); });
}

BOOLEAN SimServices::HidD_SetFeature(HANDLE device, PVOID report, ULONG length) {
  return OnFile(device, [&](SimFile& file) { return file.Device().SetFeature(report, length); });
}

BOOLEAN SimServices::HidD_GetInputReport(HANDLE device, PVOID report, ULONG length) {
  return OnFile(device, [&](SimFile& file) { return file.Device().GetInputReport(report, length); });
}

BOOLEAN SimServices::HidD_SetOutputReport(HANDLE device, PVOID report, ULONG length) {
  return OnFile(device, [&](SimFile& file) { return file.Device().SetOutputReport(report, length); });
}

BOOLEAN SimServices::HidD_GetNumInputBuffers(HANDLE device, PULONG numberBuffers) {
  return OnFile(device, [&](SimFile& file) {
    if (DWORD error = file.Device().Connected()) return error;
    // The connection is tested first, so on an unplugged device even a null pointer yields the
    // connection error.
    if (!numberBuffers) return DWORD{ERROR_NOACCESS};
    *numberBuffers = file.Queue().Capacity();
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN SimServices::HidD_SetNumInputBuffers(HANDLE device, ULONG numberBuffers) {
  return OnFile(device, [&](SimFile& file) {
    if (DWORD error = file.Device().Connected()) return error;
    if (!devices::IsValidInputBufferCount(numberBuffers)) return DWORD{ERROR_INVALID_PARAMETER};
    file.Queue().SetCapacity(numberBuffers);
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN SimServices::HidD_GetPhysicalDescriptor(HANDLE device, PVOID buffer, ULONG length) {
  // This function has no place to return a byte count, so none is requested, whereas
  // IOCTL_GET_PHYSICAL_DESCRIPTOR passes one.
  return OnFile(device, [&](SimFile& file) { return file.Device().PhysicalDescriptor(buffer, length); });
}

BOOLEAN SimServices::HidD_GetManufacturerString(HANDLE device, PVOID buffer, ULONG length) {
  return OnFile(device, [&](SimFile& file) {
    return file.Device().String(SimDevice::StringKind::Manufacturer, buffer, length);
  });
}

BOOLEAN SimServices::HidD_GetProductString(HANDLE device, PVOID buffer, ULONG length) {
  return OnFile(device, [&](SimFile& file) {
    return file.Device().String(SimDevice::StringKind::Product, buffer, length);
  });
}

BOOLEAN SimServices::HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length) {
  return OnFile(device, [&](SimFile& file) {
    return file.Device().String(SimDevice::StringKind::SerialNumber, buffer, length);
  });
}

BOOLEAN SimServices::HidD_GetIndexedString(HANDLE device, ULONG stringIndex, PVOID buffer, ULONG length) {
  return OnFile(device, [&](SimFile& file) { return file.Device().IndexedString(stringIndex, buffer, length); });
}

HDEVINFO SimServices::SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags) {
  // A switch on the bus makes the call fail before a snapshot is taken. INVALID_HANDLE_VALUE, not
  // null, is this function's failure value, so callers must compare against that.
  if (bus_.classDevsFails) {
    SetLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  return bus_.sets.GetClassDevs(classGuid, enumerator, flags, bus_.Snapshot());
}

BOOL SimServices::SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device,
                                              const GUID* interfaceClassGuid, DWORD memberIndex,
                                              PSP_DEVICE_INTERFACE_DATA interfaceData) {
  return bus_.sets.EnumDeviceInterfaces(set, device, interfaceClassGuid, memberIndex, interfaceData);
}

BOOL SimServices::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                   PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                   DWORD detailSize, PDWORD requiredSize,
                                                   PSP_DEVINFO_DATA device) {
  // Callers usually call twice, first without a detail buffer to learn requiredSize, so the
  // arguments are passed on untouched, nulls included.
  return bus_.sets.GetDeviceInterfaceDetail(set, interfaceData, detail, detailSize, requiredSize, device);
}

BOOL SimServices::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  return bus_.sets.DestroyDeviceInfoList(set);
}

BOOL SimServices::SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA device,
                                                    DWORD property, PDWORD regDataType, PBYTE buffer,
                                                    DWORD bufferSize, PDWORD requiredSize) {
  return bus_.sets.GetDeviceRegistryProperty(set, device, property, regDataType, buffer, bufferSize,
                                             requiredSize);
}

winapi::PathOpenResult SimPaths::Open(const winapi::OpenParameters& parameters) {
  auto device = bus_.PresentByPath(parameters.path);
  // NotMine leaves the path to other providers; it is also the answer for a device that is no
  // longer present.
  if (!device) return winapi::PathOpenResult::NotMine();
  // Counted before the open, so an attempt the device then refuses is included, while a path that
  // matched no present device is not.
  ++bus_.createFileCalls;
  return device->Open(parameters);
}

}  // namespace sim
