// winapi/hid/HidSdi.h - the records and entry-point types of the HidD services of HID.dll.
//
// HID.dll is bound at run time on every platform, so nothing here is a function declaration: the
// binding (platform/Hid.h) holds one pointer of these types per service, and our built-in HID.dll on
// non-Windows hosts implements them with exactly these signatures. Declared from the public HID class
// driver documentation, in the system's 32-bit layout; used by the Windows build as well, which has no
// system header for them in its default include set.
#pragma once

#include "winapi/base/BaseTypes.h"
#include "winapi/hid/HidPi.h"

// The vendor, product and version of a HID device. Size must hold sizeof(HIDD_ATTRIBUTES) (12).
struct HIDD_ATTRIBUTES {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};
using PHIDD_ATTRIBUTES = HIDD_ATTRIBUTES*;

// The HID class driver's configuration of a device: an opaque cookie, a size and the ring buffer size.
struct HIDD_CONFIGURATION {
  PVOID cookie;
  ULONG size;
  ULONG RingBufferSize;
};
using PHIDD_CONFIGURATION = HIDD_CONFIGURATION*;

static_assert(sizeof(HIDD_ATTRIBUTES) == 12);
static_assert(sizeof(void*) != 4 || sizeof(HIDD_CONFIGURATION) == 12);

// HidD services. BOOLEAN results: non-zero on success, else the reason is in GetLastError. Buffer
// lengths are in bytes; strings come back as zero-terminated UTF-16.
using THidD_GetHidGuid = void(WINAPI*)(LPGUID HidGuid);
using THidD_GetAttributes = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes);
using THidD_GetPreparsedData = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject,
                                                PHIDP_PREPARSED_DATA* PreparsedData);
using THidD_FreePreparsedData = BOOLEAN(WINAPI*)(PHIDP_PREPARSED_DATA PreparsedData);
using THidD_FlushQueue = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject);
using THidD_GetConfiguration = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject,
                                                PHIDD_CONFIGURATION Configuration,
                                                ULONG ConfigurationLength);
using THidD_SetConfiguration = THidD_GetConfiguration;
// Report buffers start with the report ID byte (0 when the device uses no IDs).
using THidD_GetFeature = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                          ULONG ReportBufferLength);
using THidD_SetFeature = THidD_GetFeature;
using THidD_GetInputReport = THidD_GetFeature;
using THidD_SetOutputReport = THidD_GetFeature;
using THidD_GetNumInputBuffers = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, PULONG NumberBuffers);
using THidD_SetNumInputBuffers = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, ULONG NumberBuffers);
using THidD_GetPhysicalDescriptor = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, PVOID Buffer,
                                                     ULONG BufferLength);
using THidD_GetManufacturerString = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, PVOID Buffer,
                                                     ULONG BufferLength);
using THidD_GetProductString = THidD_GetManufacturerString;
using THidD_GetSerialNumberString = THidD_GetManufacturerString;
// String index 0 gives the device's language IDs (16-bit words) instead of a string.
using THidD_GetIndexedString = BOOLEAN(WINAPI*)(HANDLE HidDeviceObject, ULONG StringIndex,
                                                PVOID Buffer, ULONG BufferLength);
// An undocumented greeting of the class driver; exported by HID.dll, never called by us.
using THidD_Hello = ULONG(WINAPI*)(PCHAR Buffer, ULONG BufferLength);
