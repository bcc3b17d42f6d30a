// winapi/hid/HidSdi.h - the records of the HidD services and the entry-point types of every HID.dll
// service.
//
// HID.dll is bound at run time on every platform, so nothing here is a function declaration: the
// binding (platform/Hid.h) holds one pointer of these types per service, and our built-in HID.dll on
// non-Windows hosts implements them with exactly these signatures. The types come from the list of
// HID.dll's exports (HidExports.h): THidD_GetAttributes for HidD_GetAttributes, and so on. The records
// are declared from the public HID class driver documentation, in the system's 32-bit layout (the HidP
// records are the parser's, hidparse/HidPTypes.h); used by the Windows build as well, which has no
// system header for them in its default include set.
#pragma once

#include "winapi/base/BaseTypes.h"
#include "hidparse/HidPTypes.h"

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

// One entry-point type per export, T followed by the export's name.
#define HID_EXPORT(Result, Name, Parameters, Binding, ...) using T##Name = Result(WINAPI*) Parameters;
#include "winapi/hid/HidExports.h"
