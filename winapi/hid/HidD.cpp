// winapi/hid/HidD.cpp - the HidD services of our built-in HID.dll: each is one HID class control code
// sent to the open file (winapi/devices/HidFile.h answers them for every provider).
#include "winapi/hid/HidD.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/devices/HidIoControlCodes.h"
#include "winapi/kernel32/FileApi.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/Trace.h"

namespace winapi::hid {
namespace devices = winapi::devices;

// The configuration goes through the driver-configuration control codes unchanged.
static_assert(sizeof(HIDD_CONFIGURATION) == sizeof(devices::HID_DRIVER_CONFIG) &&
              offsetof(HIDD_CONFIGURATION, RingBufferSize) ==
                  offsetof(devices::HID_DRIVER_CONFIG, RingBufferSize));

namespace {

// Serves the HidD calls, for the most part by sending a control code to the handle through Control
// and passing on whether it succeeded. Arguments refused here go through Fail, which sets the last
// error; a failed control leaves the error that DeviceIoControl set. The BOOLEAN services store
// their result first and trace it afterwards. Result reads the last error at that point, so code
// added between the two steps must not change it.
BOOLEAN Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOLEAN Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                DWORD* returned = nullptr) {
  // DeviceIoControl needs somewhere to put the byte count when it gets no OVERLAPPED, so a local
  // variable takes it even if the caller wants none.
  DWORD count = 0;
  const BOOL ok = ::DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, &count,
                                    nullptr);
  if (returned) *returned = count;
  // BOOL is an int and BOOLEAN a single byte, so a plain conversion could lose a nonzero value:
  // 0x100 would become 0.
  return ok ? TRUE : FALSE;
}

// A report or string into the caller's buffer: the buffer is the control's output buffer.
BOOLEAN GetInto(HANDLE device, DWORD code, PVOID buffer, ULONG length) {
  // The input buffer is empty, so whatever the control needs to know, such as a report ID, must
  // already lie in `buffer`.
  return Control(device, code, nullptr, 0, buffer, length);
}

// For the `hid` trace channel: a report buffer in short, "report 3" (its ID byte) or the pointer.
std::string ReportIdOf(PVOID buffer, ULONG length) {
  // Byte 0 is read only when the pointer is non-null and the length nonzero. The services call
  // this after the control, so for the "get" calls it shows the byte as the control left it.
  if (!buffer || length == 0) return buffer ? "empty buffer" : "null buffer";
  return "report " + std::to_string(*static_cast<const BYTE*>(buffer));
}

// The width of 4 pads with zeros, so 0x5C gives "005c". A USHORT never needs more than four
// digits, which with the terminator fit the array.
std::string Hex4(USHORT value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

// A service's result for the `hid` trace channel: TRUE, or FALSE with the last error and its cause.
std::string Result(BOOLEAN ok) {
  // The last error is looked up only on failure, since a successful call need not reset it and an
  // old code could show up here.
  if (ok) return "TRUE";
  std::string text = "FALSE, " + trace::ErrorName(GetLastError());
  if (const std::string cause = LastErrorCause(); !cause.empty()) text += " (" + cause + ")";
  return text;
}

}  // namespace

void WINAPI HidD_GetHidGuid(LPGUID HidGuid) {
  // A null pointer is passed over without an error, as this call has no result to report one with;
  // the trace line is written either way.
  if (HidGuid) *HidGuid = HidInterfaceClassGuid;
  MARVIK_TRACE(Hid, "HidD_GetHidGuid(%p)", static_cast<void*>(HidGuid));
}

BOOLEAN WINAPI HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
  // The work sits in a lambda so that each early return still reaches the trace line below.
  const BOOLEAN ok = [&] {
    // Checked before the handle is used, so a null pointer gives ERROR_NOACCESS even with a bad
    // handle.
    if (!Attributes) return Fail(ERROR_NOACCESS);
    // The answer lands in a local record first, so a failed control leaves the caller's structure
    // unchanged.
    devices::HID_COLLECTION_INFORMATION information{};
    if (!Control(HidDeviceObject, devices::IOCTL_HID_GET_COLLECTION_INFORMATION, nullptr, 0,
                 &information, sizeof information))
      return BOOLEAN{FALSE};
    // Size is an output here: whatever the caller put in it is neither read nor checked.
    Attributes->Size = sizeof(HIDD_ATTRIBUTES);
    Attributes->VendorID = information.VendorID;
    Attributes->ProductID = information.ProductID;
    Attributes->VersionNumber = information.VersionNumber;
    // TRUE alone is an int; the braces give each return the same type, which the lambda's deduced
    // return type requires.
    return BOOLEAN{TRUE};
  }();
  // Attributes is read for the IDs only when `ok` is TRUE, which rules out a null pointer.
  MARVIK_TRACE(Hid, "HidD_GetAttributes(%p, %p) -> %s%s", HidDeviceObject, static_cast<void*>(Attributes),
               Result(ok).c_str(),
               ok ? (" " + Hex4(Attributes->VendorID) + ":" + Hex4(Attributes->ProductID)).c_str() : "");
  return ok;
}

BOOLEAN WINAPI HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData) {
  const BOOLEAN ok = [&] {
    if (!PreparsedData) return Fail(ERROR_NOACCESS);
    // Two controls are needed: this one tells the size of the preparsed data, the next fills a
    // block of that size.
    devices::HID_COLLECTION_INFORMATION information{};
    if (!Control(HidDeviceObject, devices::IOCTL_HID_GET_COLLECTION_INFORMATION, nullptr, 0,
                 &information, sizeof information))
      return BOOLEAN{FALSE};
    // The block is only a staging buffer, freed when the lambda returns, so its address must not
    // reach the caller.
    std::vector<BYTE> block(information.DescriptorSize);
    if (!Control(HidDeviceObject, devices::IOCTL_HID_GET_COLLECTION_DESCRIPTOR, nullptr, 0, block.data(),
                 static_cast<DWORD>(block.size())))
      return BOOLEAN{FALSE};
    // The caller owns a block of the parser's own, freed by HidD_FreePreparsedData.
    PHIDP_PREPARSED_DATA copy = hidparse::ClonePreparsedData(reinterpret_cast<PHIDP_PREPARSED_DATA>(block.data()));
    // The caller's pointer is written only after the clone succeeded; on every failure it keeps
    // its old value.
    if (!copy) return Fail(ERROR_INVALID_DATA);
    *PreparsedData = copy;
    return BOOLEAN{TRUE};
  }();
  MARVIK_TRACE(Hid, "HidD_GetPreparsedData(%p, %p) -> %s", HidDeviceObject, static_cast<void*>(PreparsedData),
               Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData) {
  const BOOLEAN ok = [&] {
    // A size of 0 is taken to mean that the pointer is no block of the parser's, and then nothing
    // is freed.
    if (hidparse::PreparsedDataSize(PreparsedData) == 0) return Fail(ERROR_INVALID_PARAMETER);
    hidparse::FreePreparsedData(PreparsedData);
    return BOOLEAN{TRUE};
  }();
  // The block may be gone by now; only the pointer's value is printed.
  MARVIK_TRACE(Hid, "HidD_FreePreparsedData(%p) -> %s", static_cast<void*>(PreparsedData), Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_FlushQueue(HANDLE HidDeviceObject) {
  // The control carries no data either way, so both buffers are null with length 0.
  const BOOLEAN ok = Control(HidDeviceObject, devices::IOCTL_HID_FLUSH_QUEUE, nullptr, 0, nullptr, 0);
  MARVIK_TRACE(Hid, "HidD_FlushQueue(%p) -> %s", HidDeviceObject, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetConfiguration(HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration,
                                     ULONG ConfigurationLength) {
  // The length is a lower bound: a longer buffer is accepted, but only one record's size is passed
  // on. A null pointer gives ERROR_INVALID_PARAMETER here, not the ERROR_NOACCESS of
  // HidD_GetAttributes.
  const BOOLEAN ok = !Configuration || ConfigurationLength < sizeof(HIDD_CONFIGURATION)
                         ? Fail(ERROR_INVALID_PARAMETER)
                         : Control(HidDeviceObject, devices::IOCTL_HID_GET_DRIVER_CONFIG, nullptr, 0, Configuration,
                                   sizeof(HIDD_CONFIGURATION));
  MARVIK_TRACE(Hid, "HidD_GetConfiguration(%p, %p, %u) -> %s", HidDeviceObject, static_cast<void*>(Configuration),
               ConfigurationLength, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_SetConfiguration(HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration,
                                     ULONG ConfigurationLength) {
  // Applies the same length rule as HidD_GetConfiguration, with the record now as the control's
  // input.
  const BOOLEAN ok = !Configuration || ConfigurationLength < sizeof(HIDD_CONFIGURATION)
                         ? Fail(ERROR_INVALID_PARAMETER)
                         : Control(HidDeviceObject, devices::IOCTL_HID_SET_DRIVER_CONFIG, Configuration,
                                   sizeof(HIDD_CONFIGURATION), nullptr, 0);
  MARVIK_TRACE(Hid, "HidD_SetConfiguration(%p, %p, %u) -> %s", HidDeviceObject, static_cast<void*>(Configuration),
               ConfigurationLength, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  // The buffer is not checked here, because the length it needs depends on the collection behind
  // the handle.
  const BOOLEAN ok = GetInto(HidDeviceObject, devices::IOCTL_HID_GET_FEATURE, ReportBuffer, ReportBufferLength);
  MARVIK_TRACE(Hid, "HidD_GetFeature(%p, %s, %u) -> %s", HidDeviceObject, ReportIdOf(ReportBuffer, ReportBufferLength).c_str(),
               ReportBufferLength, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_SetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  // The report travels as the control's input with no output buffer, the reverse of
  // HidD_GetFeature.
  const BOOLEAN ok = Control(HidDeviceObject, devices::IOCTL_HID_SET_FEATURE, ReportBuffer, ReportBufferLength,
                             nullptr, 0);
  MARVIK_TRACE(Hid, "HidD_SetFeature(%p, %s, %u) -> %s", HidDeviceObject, ReportIdOf(ReportBuffer, ReportBufferLength).c_str(),
               ReportBufferLength, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetInputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                   ULONG ReportBufferLength) {
  const BOOLEAN ok = GetInto(HidDeviceObject, devices::IOCTL_HID_GET_INPUT_REPORT, ReportBuffer, ReportBufferLength);
  MARVIK_TRACE(Hid, "HidD_GetInputReport(%p, %s, %u) -> %s", HidDeviceObject,
               ReportIdOf(ReportBuffer, ReportBufferLength).c_str(), ReportBufferLength, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_SetOutputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                                    ULONG ReportBufferLength) {
  // Passes the report as input, like HidD_SetFeature; only the code, and so the report type,
  // differs.
  const BOOLEAN ok = Control(HidDeviceObject, devices::IOCTL_HID_SET_OUTPUT_REPORT, ReportBuffer,
                             ReportBufferLength, nullptr, 0);
  MARVIK_TRACE(Hid, "HidD_SetOutputReport(%p, %s, %u) -> %s", HidDeviceObject,
               ReportIdOf(ReportBuffer, ReportBufferLength).c_str(), ReportBufferLength, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetNumInputBuffers(HANDLE HidDeviceObject, PULONG NumberBuffers) {
  // The null check belongs here because the caller gives no length: the size sent is always that
  // of one ULONG.
  const BOOLEAN ok = !NumberBuffers ? Fail(ERROR_NOACCESS)
                                    : Control(HidDeviceObject, devices::IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS, nullptr,
                                              0, NumberBuffers, sizeof(ULONG));
  MARVIK_TRACE(Hid, "HidD_GetNumInputBuffers(%p, %p) -> %s", HidDeviceObject, static_cast<void*>(NumberBuffers),
               Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_SetNumInputBuffers(HANDLE HidDeviceObject, ULONG NumberBuffers) {
  // The address of the parameter may be passed because Control gives no OVERLAPPED, so the call is
  // over before the parameter goes away. The range is not checked here; that is left to whatever
  // answers the control.
  const BOOLEAN ok = Control(HidDeviceObject, devices::IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS, &NumberBuffers,
                             sizeof NumberBuffers, nullptr, 0);
  MARVIK_TRACE(Hid, "HidD_SetNumInputBuffers(%p, %u) -> %s", HidDeviceObject, NumberBuffers, Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetPhysicalDescriptor(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  // A descriptor is not cut to fit as strings are: CopyPhysicalDescriptor refuses a buffer shorter
  // than the whole.
  const BOOLEAN ok = GetInto(HidDeviceObject, devices::IOCTL_GET_PHYSICAL_DESCRIPTOR, Buffer, BufferLength);
  MARVIK_TRACE(Hid, "HidD_GetPhysicalDescriptor(%p, %p, %u) -> %s", HidDeviceObject, Buffer, BufferLength,
               Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetManufacturerString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  // BufferLength counts bytes, not characters. By the rule of CopyHidString, 10 bytes hold five
  // UTF-16 units, so a five-letter name fills them with no terminator and the call still succeeds.
  const BOOLEAN ok = GetInto(HidDeviceObject, devices::IOCTL_HID_GET_MANUFACTURER_STRING, Buffer, BufferLength);
  MARVIK_TRACE(Hid, "HidD_GetManufacturerString(%p, %p, %u) -> %s", HidDeviceObject, Buffer, BufferLength,
               Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetProductString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  // TRUE does not prove that the text is whole or terminated; a caller should leave room for the
  // final zero.
  const BOOLEAN ok = GetInto(HidDeviceObject, devices::IOCTL_HID_GET_PRODUCT_STRING, Buffer, BufferLength);
  MARVIK_TRACE(Hid, "HidD_GetProductString(%p, %p, %u) -> %s", HidDeviceObject, Buffer, BufferLength,
               Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetSerialNumberString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength) {
  // Follows the same copying rule, so a serial number cut short can look like a valid, different
  // one.
  const BOOLEAN ok = GetInto(HidDeviceObject, devices::IOCTL_HID_GET_SERIALNUMBER_STRING, Buffer, BufferLength);
  MARVIK_TRACE(Hid, "HidD_GetSerialNumberString(%p, %p, %u) -> %s", HidDeviceObject, Buffer, BufferLength,
               Result(ok).c_str());
  return ok;
}

BOOLEAN WINAPI HidD_GetIndexedString(HANDLE HidDeviceObject, ULONG StringIndex, PVOID Buffer,
                                     ULONG BufferLength) {
  // This control uses both buffers: the index goes in as a ULONG from the by-value parameter, and
  // the string comes back in the caller's buffer.
  const BOOLEAN ok = Control(HidDeviceObject, devices::IOCTL_HID_GET_INDEXED_STRING, &StringIndex,
                             sizeof StringIndex, Buffer, BufferLength);
  MARVIK_TRACE(Hid, "HidD_GetIndexedString(%p, %u, %p, %u) -> %s", HidDeviceObject, StringIndex, Buffer, BufferLength,
               Result(ok).c_str());
  return ok;
}

}  // namespace winapi::hid
