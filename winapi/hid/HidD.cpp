// winapi/hid/HidD.cpp - the HidD services of our built-in HID.dll: each is one HID class control code
// sent to the open file (winapi/devices/HidFile.h answers them for every provider).
#include "winapi/hid/HidD.h"

#include <cstddef>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/devices/HidIoControlCodes.h"
#include "winapi/kernel32/FileApi.h"
#include "winapi/kernel32/LastError.h"

namespace winapi::hid {
namespace devices = winapi::devices;

// The configuration goes through the driver-configuration control codes unchanged.
static_assert(sizeof(HIDD_CONFIGURATION) == sizeof(devices::HID_DRIVER_CONFIG) &&
              offsetof(HIDD_CONFIGURATION, RingBufferSize) ==
                  offsetof(devices::HID_DRIVER_CONFIG, RingBufferSize));

namespace {

BOOLEAN Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOLEAN Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                DWORD* returned = nullptr) {
  DWORD count = 0;
  const BOOL ok = ::DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, &count,
                                    nullptr);
  if (returned) *returned = count;
  return ok ? TRUE : FALSE;
}

// A report or string into the caller's buffer: the buffer is the control's output buffer.
BOOLEAN GetInto(HANDLE device, DWORD code, PVOID buffer, ULONG length) {
  return Control(device, code, nullptr, 0, buffer, length);
}

}  // namespace

void WINAPI HidD_GetHidGuid(LPGUID HidGuid) {
  if (HidGuid) *HidGuid = HidInterfaceClassGuid;
}

BOOLEAN WINAPI HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
  if (!Attributes) return Fail(ERROR_NOACCESS);
  devices::HID_COLLECTION_INFORMATION information{};
  if (!Control(HidDeviceObject, devices::IOCTL_HID_GET_COLLECTION_INFORMATION, nullptr, 0,
               &information, sizeof information))
    return FALSE;
  Attributes->Size = sizeof(HIDD_ATTRIBUTES);
  Attributes->VendorID = information.VendorID;
  Attributes->ProductID = information.ProductID;
  Attributes->VersionNumber = information.VersionNumber;
  return TRUE;
}

BOOLEAN WINAPI HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData) {
  if (!PreparsedData) return Fail(ERROR_NOACCESS);
  devices::HID_COLLECTION_INFORMATION information{};
  if (!Control(HidDeviceObject, devices::IOCTL_HID_GET_COLLECTION_INFORMATION, nullptr, 0,
               &information, sizeof information))
    return FALSE;
  std::vector<BYTE> block(information.DescriptorSize);
  if (!Control(HidDeviceObject, devices::IOCTL_HID_GET_COLLECTION_DESCRIPTOR, nullptr, 0, block.data(),
               static_cast<DWORD>(block.size())))
    return FALSE;
  // The caller owns a block of the parser's own, freed by HidD_FreePreparsedData.
  PHIDP_PREPARSED_DATA copy = hidparse::ClonePreparsedData(reinterpret_cast<PHIDP_PREPARSED_DATA>(block.data()));
  if (!copy) return Fail(ERROR_INVALID_DATA);
  *PreparsedData = copy;
  return TRUE;
}

BOOLEAN WINAPI HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData) {
  if (hidparse::PreparsedDataSize(PreparsedData) == 0) return Fail(ERROR_INVALID_PARAMETER);
  hidparse::FreePreparsedData(PreparsedData);
  return TRUE;
}

BOOLEAN WINAPI HidD_FlushQueue(HANDLE HidDeviceObject) {
  return Control(HidDeviceObject, devices::IOCTL_HID_FLUSH_QUEUE, nullptr, 0, nullptr, 0);
}

BOOLEAN WINAPI HidD_GetConfiguration(HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration,
                                     ULONG ConfigurationLength) {
  if (!Configuration || ConfigurationLength < sizeof(HIDD_CONFIGURATION))
    return Fail(ERROR_INVALID_PARAMETER);
  return Control(HidDeviceObject, devices::IOCTL_HID_GET_DRIVER_CONFIG, nullptr, 0, Configuration,
                 sizeof(HIDD_CONFIGURATION));
}

BOOLEAN WINAPI HidD_SetConfiguration(HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration,
                                     ULONG ConfigurationLength) {
  if (!Configuration || ConfigurationLength < sizeof(HIDD_CONFIGURATION))
    return Fail(ERROR_INVALID_PARAMETER);
  return Control(HidDeviceObject, devices::IOCTL_HID_SET_DRIVER_CONFIG, Configuration,
                 sizeof(HIDD_CONFIGURATION), nullptr, 0);
}

BOOLEAN WINAPI HidD_GetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return GetInto(HidDeviceObject, devices::IOCTL_HID_GET_FEATURE, ReportBuffer, ReportBufferLength);
}

BOOLEAN WINAPI HidD_SetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return Control(HidDeviceObject, devices::IOCTL_HID_SET_FEATURE, ReportBuffer, ReportBufferLength,
                 nullptr, 0);
}

BOOLEAN WINAPI HidD_GetInputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                   ULONG ReportBufferLength) {
  return GetInto(HidDeviceObject, devices::IOCTL_HID_GET_INPUT_REPORT, ReportBuffer, ReportBufferLength);
}

BOOLEAN WINAPI HidD_SetOutputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                    ULONG ReportBufferLength) {
  return Control(HidDeviceObject, devices::IOCTL_HID_SET_OUTPUT_REPORT, ReportBuffer,
                 ReportBufferLength, nullptr, 0);
}

BOOLEAN WINAPI HidD_GetNumInputBuffers(HANDLE HidDeviceObject, PULONG NumberBuffers) {
  if (!NumberBuffers) return Fail(ERROR_NOACCESS);
  return Control(HidDeviceObject, devices::IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS, nullptr, 0,
                 NumberBuffers, sizeof(ULONG));
}

BOOLEAN WINAPI HidD_SetNumInputBuffers(HANDLE HidDeviceObject, ULONG NumberBuffers) {
  return Control(HidDeviceObject, devices::IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS, &NumberBuffers,
                 sizeof NumberBuffers, nullptr, 0);
}

BOOLEAN WINAPI HidD_GetPhysicalDescriptor(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return GetInto(HidDeviceObject, devices::IOCTL_GET_PHYSICAL_DESCRIPTOR, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetManufacturerString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return GetInto(HidDeviceObject, devices::IOCTL_HID_GET_MANUFACTURER_STRING, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetProductString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return GetInto(HidDeviceObject, devices::IOCTL_HID_GET_PRODUCT_STRING, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetSerialNumberString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  return GetInto(HidDeviceObject, devices::IOCTL_HID_GET_SERIALNUMBER_STRING, Buffer, BufferLength);
}

BOOLEAN WINAPI HidD_GetIndexedString(HANDLE HidDeviceObject, ULONG StringIndex, PVOID Buffer,
                                     ULONG BufferLength) {
  return Control(HidDeviceObject, devices::IOCTL_HID_GET_INDEXED_STRING, &StringIndex,
                 sizeof StringIndex, Buffer, BufferLength);
}

}  // namespace winapi::hid
