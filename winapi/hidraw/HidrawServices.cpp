// winapi/hidraw/HidrawServices.cpp - the HID.dll and SetupApi.dll device services on hidraw nodes, and
// the provider's claim on their device paths.
#include <string_view>

#include "winapi/devices/HidNames.h"
#include "winapi/devices/HidRequests.h"
#include "winapi/hidraw/HidrawProviderImpl.h"

namespace hidraw {
namespace devices = winapi::devices;
namespace {

using devices::HidResult;

// Runs `request` on the handle's hidraw file: FALSE with the last error set when the handle is not
// one or the request fails.
template <typename Request>
BOOLEAN OnFile(HANDLE handle, Request request) {
  // The result stays in `file` until the request has returned, so the lambdas below can work on a
  // plain reference.
  auto file = winapi::LookupHandle<HidrawFile>(handle);
  // No error is set here: the caller sees the one the lookup left.
  if (!file) return FALSE;
  // A request answers with a Windows error code, ERROR_SUCCESS when it worked. The lambdas below
  // spell out DWORD{...} because all returns of a lambda without a declared return type must have
  // the same type.
  return HidResult(request(*file));
}

// The configuration cookie of a handle: the driver hands out a value of its own and expects it back.
PVOID CookieOf(const HidrawFile& file) { return const_cast<HidrawFile*>(&file); }

// Unescaped this is \\?\hid# and 8 characters long; HidrawPaths::Open uses it to decide whether an
// unknown path is worth a scan.
constexpr std::u16string_view kHidPathPrefix = u"\\\\?\\hid#";

}  // namespace

BOOLEAN HidrawServices::HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
  return OnFile(device, [&](HidrawFile& file) {
    // The handle is resolved before the pointer is looked at, so a bad handle together with a null
    // pointer reports the handle's error, not ERROR_NOACCESS.
    return attributes ? file.Device().Attributes(file, *attributes) : DWORD{ERROR_NOACCESS};
  });
}

BOOLEAN HidrawServices::HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData) {
  return OnFile(device, [&](HidrawFile& file) {
    return preparsedData ? file.Device().PreparsedData(*preparsedData) : DWORD{ERROR_NOACCESS};
  });
}

BOOLEAN HidrawServices::HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData) {
  // Works on the data alone, without a handle. The size is asked before anything is released: a
  // pointer for which it is 0 ends with ERROR_INVALID_PARAMETER and never reaches
  // FreePreparsedData.
  if (hidparse::PreparsedDataSize(preparsedData) == 0) return HidResult(ERROR_INVALID_PARAMETER);
  hidparse::FreePreparsedData(preparsedData);
  return TRUE;
}

BOOLEAN HidrawServices::HidD_FlushQueue(HANDLE device) {
  return OnFile(device, [&](HidrawFile& file) {
    // Any nonzero code ends the request here, so the reports are flushed only while the device is
    // connected.
    if (DWORD error = file.Connected()) return error;
    file.Flush();
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN HidrawServices::HidD_GetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration,
                                              ULONG length) {
  return OnFile(device, [&](HidrawFile& file) {
    if (DWORD error = file.Connected()) return error;
    // A longer buffer is accepted, a shorter one refused before any field is written. The
    // connection was checked first, so its error wins over that of a bad argument.
    if (!configuration || length < sizeof(HIDD_CONFIGURATION)) return DWORD{ERROR_INVALID_PARAMETER};
    // The cookie is the address of this handle's file object, which ties the structure to the
    // handle it was read from.
    configuration->cookie = CookieOf(file);
    configuration->size = sizeof(HIDD_CONFIGURATION);
    configuration->RingBufferSize = file.NumInputBuffers();
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN HidrawServices::HidD_SetConfiguration(HANDLE device, PHIDD_CONFIGURATION configuration,
                                              ULONG length) {
  return OnFile(device, [&](HidrawFile& file) {
    if (DWORD error = file.Connected()) return error;
    if (!configuration || length < sizeof(HIDD_CONFIGURATION)) return DWORD{ERROR_INVALID_PARAMETER};
    // The structure has to come from HidD_GetConfiguration on the same handle: one filled through
    // another open file carries another address and is refused, even for the same device.
    if (configuration->cookie != CookieOf(file)) return DWORD{ERROR_INVALID_PARAMETER};
    // Checked before the change, so a refused count leaves the handle's present setting as it was.
    if (!devices::IsValidInputBufferCount(configuration->RingBufferSize))
      return DWORD{ERROR_INVALID_PARAMETER};
    file.SetNumInputBuffers(configuration->RingBufferSize);
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN HidrawServices::HidD_GetFeature(HANDLE device, PVOID report, ULONG length) {
  // Only the handle is resolved here. Buffer and length go on as the caller gave them, so checks
  // on them belong in the device's method; the same holds for the three report calls that follow.
  return OnFile(device, [&](HidrawFile& file) { return file.Device().GetFeature(file, report, length); });
}

BOOLEAN HidrawServices::HidD_SetFeature(HANDLE device, PVOID report, ULONG length) {
  return OnFile(device, [&](HidrawFile& file) { return file.Device().SetFeature(file, report, length); });
}

BOOLEAN HidrawServices::HidD_GetInputReport(HANDLE device, PVOID report, ULONG length) {
  return OnFile(device,
                [&](HidrawFile& file) { return file.Device().GetInputReport(file, report, length); });
}

BOOLEAN HidrawServices::HidD_SetOutputReport(HANDLE device, PVOID report, ULONG length) {
  return OnFile(device,
                [&](HidrawFile& file) { return file.Device().SetOutputReport(file, report, length); });
}

BOOLEAN HidrawServices::HidD_GetNumInputBuffers(HANDLE device, PULONG numberBuffers) {
  return OnFile(device, [&](HidrawFile& file) {
    if (DWORD error = file.Connected()) return error;
    // A null pointer is ERROR_NOACCESS here, while HidD_GetConfiguration answers
    // ERROR_INVALID_PARAMETER for one.
    if (!numberBuffers) return DWORD{ERROR_NOACCESS};
    *numberBuffers = file.NumInputBuffers();
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN HidrawServices::HidD_SetNumInputBuffers(HANDLE device, ULONG numberBuffers) {
  return OnFile(device, [&](HidrawFile& file) {
    if (DWORD error = file.Connected()) return error;
    // The same test as for RingBufferSize in HidD_SetConfiguration; both calls set the same count,
    // so their limits have to stay alike.
    if (!devices::IsValidInputBufferCount(numberBuffers)) return DWORD{ERROR_INVALID_PARAMETER};
    file.SetNumInputBuffers(numberBuffers);
    return DWORD{ERROR_SUCCESS};
  });
}

BOOLEAN HidrawServices::HidD_GetPhysicalDescriptor(HANDLE device, PVOID, ULONG) {
  // hidraw does not reach the physical descriptor.
  return OnFile(device, [&](HidrawFile& file) {
    if (DWORD error = file.Connected()) return error;
    // A connected device gets this answer whatever the buffer, which is never written.
    return DWORD{ERROR_GEN_FAILURE};
  });
}

BOOLEAN HidrawServices::HidD_GetManufacturerString(HANDLE device, PVOID buffer, ULONG length) {
  return OnFile(device, [&](HidrawFile& file) {
    // The three string calls differ only in the kind they pass. Unlike the report calls they do
    // not hand over the file, just its device.
    return file.Device().String(HidrawDevice::StringKind::Manufacturer, buffer, length);
  });
}

BOOLEAN HidrawServices::HidD_GetProductString(HANDLE device, PVOID buffer, ULONG length) {
  return OnFile(device, [&](HidrawFile& file) {
    return file.Device().String(HidrawDevice::StringKind::Product, buffer, length);
  });
}

BOOLEAN HidrawServices::HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length) {
  return OnFile(device, [&](HidrawFile& file) {
    return file.Device().String(HidrawDevice::StringKind::SerialNumber, buffer, length);
  });
}

BOOLEAN HidrawServices::HidD_GetIndexedString(HANDLE device, ULONG stringIndex, PVOID, ULONG) {
  // hidraw does not reach string descriptors by index (nor the language list at index 0).
  return OnFile(device, [&](HidrawFile& file) {
    if (DWORD error = file.Connected()) return error;
    // Index 0x100 is ERROR_INVALID_PARAMETER, while 0 to 0xFF pass this test and end with
    // ERROR_GEN_FAILURE.
    if (stringIndex > 0xFF) return DWORD{ERROR_INVALID_PARAMETER};  // a USB string index is one byte
    return DWORD{ERROR_GEN_FAILURE};
  });
}

HDEVINFO HidrawServices::SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND,
                                              DWORD flags) {
  // The scan has to come before the snapshot, or the new set would be built from the nodes known
  // earlier. The other SetupDi functions below work through `sets` and start no scan of their own.
  provider_.Rescan();
  return provider_.sets.GetClassDevs(classGuid, enumerator, flags, provider_.Snapshot());
}

BOOL HidrawServices::SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device,
                                                 const GUID* interfaceClassGuid, DWORD memberIndex,
                                                 PSP_DEVICE_INTERFACE_DATA interfaceData) {
  return provider_.sets.EnumDeviceInterfaces(set, device, interfaceClassGuid, memberIndex, interfaceData);
}

BOOL HidrawServices::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set,
                                                      PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                      DWORD detailSize, PDWORD requiredSize,
                                                      PSP_DEVINFO_DATA device) {
  return provider_.sets.GetDeviceInterfaceDetail(set, interfaceData, detail, detailSize, requiredSize,
                                                 device);
}

BOOL HidrawServices::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  return provider_.sets.DestroyDeviceInfoList(set);
}

BOOL HidrawServices::SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA device,
                                                       DWORD property, PDWORD regDataType, PBYTE buffer,
                                                       DWORD bufferSize, PDWORD requiredSize) {
  return provider_.sets.GetDeviceRegistryProperty(set, device, property, regDataType, buffer,
                                                  bufferSize, requiredSize);
}

winapi::PathOpenResult HidrawPaths::Open(const winapi::OpenParameters& parameters) {
  // A path already known is opened without the cost of a scan, and without the prefix test.
  auto device = provider_.PresentByPath(parameters.path);
  if (!device) {
    // A node may have come since the last scan: look again, for paths of the HID form only.
    const std::u16string_view path(parameters.path);
    // "COM1" is too short to match; "C:\a.txt" has the 8 characters but fails the comparison.
    // Neither causes a scan. Case is ignored, so \\?\HID# counts as well.
    if (path.size() < kHidPathPrefix.size() ||
        !devices::EqualsIgnoringCase(path.substr(0, kHidPathPrefix.size()), kHidPathPrefix))
      return winapi::PathOpenResult::NotMine();
    provider_.Rescan();
    device = provider_.PresentByPath(parameters.path);
    // One scan is all a path gets: if it is still unknown, the answer is the same as for a path of
    // another form.
    if (!device) return winapi::PathOpenResult::NotMine();
  }
  return device->Open(parameters);
}

}  // namespace hidraw
