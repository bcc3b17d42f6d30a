// winapi/devices/HidFile.cpp - a HID handle's reads, writes and control codes.
#include "winapi/devices/HidFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "winapi/devices/HidIoControlCodes.h"
#include "winapi/devices/HidRequests.h"
#include "winapi/kernel32/IoRequest.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/Trace.h"

namespace winapi::devices {
namespace {

// Copies a fixed-size answer to the caller. A short buffer gets nothing, not a part, and
// bytesReturned keeps its earlier value. memcpy is used because the caller's bytes need not be
// aligned for Record.
template <typename Record>
DWORD ReturnRecord(const Record& record, std::span<BYTE> out, DWORD& bytesReturned) {
  if (out.size() < sizeof(Record)) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out.data(), &record, sizeof(Record));
  bytesReturned = sizeof(Record);
  return ERROR_SUCCESS;
}

// Input longer than the record is accepted and its tail ignored; on short input the record is left
// as it was.
template <typename Record>
bool ReadRecord(std::span<const BYTE> in, Record& record) {
  if (in.size() < sizeof(Record)) return false;
  std::memcpy(&record, in.data(), sizeof(Record));
  return true;
}

// The byte count of a UTF-16 string copied into `out` by CopyHidString, with its terminator if any.
DWORD CopiedStringBytes(size_t units, size_t outSize) {
  // The terminator counts as one more unit, and an odd last byte of the buffer is never counted. A
  // string of 5 units gives 12 bytes in a 20-byte buffer, but 8 in a 9-byte one, where only 4
  // units fit.
  return static_cast<DWORD>(std::min((units + 1) * sizeof(char16_t), outSize / 2 * 2));
}

// A control code's name for the trace.
const char* ControlCodeName(DWORD code) {
  switch (code) {
    case IOCTL_HID_GET_DRIVER_CONFIG: return "IOCTL_HID_GET_DRIVER_CONFIG";
    case IOCTL_HID_SET_DRIVER_CONFIG: return "IOCTL_HID_SET_DRIVER_CONFIG";
    case IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS: return "IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS";
    case IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS: return "IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS";
    case IOCTL_HID_GET_COLLECTION_INFORMATION: return "IOCTL_HID_GET_COLLECTION_INFORMATION";
    case IOCTL_HID_GET_COLLECTION_DESCRIPTOR: return "IOCTL_HID_GET_COLLECTION_DESCRIPTOR";
    case IOCTL_HID_FLUSH_QUEUE: return "IOCTL_HID_FLUSH_QUEUE";
    case IOCTL_HID_SET_FEATURE: return "IOCTL_HID_SET_FEATURE";
    case IOCTL_HID_SET_OUTPUT_REPORT: return "IOCTL_HID_SET_OUTPUT_REPORT";
    case IOCTL_HID_GET_FEATURE: return "IOCTL_HID_GET_FEATURE";
    case IOCTL_GET_PHYSICAL_DESCRIPTOR: return "IOCTL_GET_PHYSICAL_DESCRIPTOR";
    case IOCTL_HID_GET_INPUT_REPORT: return "IOCTL_HID_GET_INPUT_REPORT";
    case IOCTL_HID_GET_MANUFACTURER_STRING: return "IOCTL_HID_GET_MANUFACTURER_STRING";
    case IOCTL_HID_GET_PRODUCT_STRING: return "IOCTL_HID_GET_PRODUCT_STRING";
    case IOCTL_HID_GET_SERIALNUMBER_STRING: return "IOCTL_HID_GET_SERIALNUMBER_STRING";
    case IOCTL_HID_GET_INDEXED_STRING: return "IOCTL_HID_GET_INDEXED_STRING";
    // Null makes DeviceIoControl print the code in hexadecimal instead.
    default: return nullptr;
  }
}

// " (cause)" for a trace line, when the failing request noted one.
std::string CauseSuffix(DWORD error) {
  const std::string_view cause = NotedErrorCause();
  // A cause is noted separately from the error code, so success suppresses it even if one is still
  // noted.
  if (error == ERROR_SUCCESS || cause.empty()) return {};
  return " (" + std::string(cause) + ")";
}

// A control code no handle answers: its parts as CTL_CODE packs them.
void ReportUnsupported(DWORD code) {
  // The device type is in the high 16 bits, the access in bits 14-15, the function in bits 2-13
  // and the method in the low two. For example 0x000B0191 prints as device type 0xb, function 100,
  // method 1, access 0.
  trace::FixmeOnce(code, "ioctl: unsupported control code 0x%08x (device type 0x%x, function %u, method %u, access %u)",
                   static_cast<unsigned>(code), static_cast<unsigned>(code >> 16), static_cast<unsigned>((code >> 2) & 0xFFF),
                   static_cast<unsigned>(code & 3), static_cast<unsigned>((code >> 14) & 3));
}

}  // namespace

// The length includes the report ID byte; 0 means the collection has no report of that type.
uint16_t ReportLength(const HIDP_CAPS& caps, HidReportType type) {
  switch (type) {
    case HidReportType::Input: return caps.InputReportByteLength;
    case HidReportType::Output: return caps.OutputReportByteLength;
    case HidReportType::Feature: return caps.FeatureReportByteLength;
  }
  return 0;
}

// The ring's report length is read through the member collection_, as the parameter has been moved
// from, so collection_ must be initialised before queue_. A handle without read access gets a ring
// of length 0, and HidCollection::Deliver passes it by.
HidFile::HidFile(std::shared_ptr<HidCollection> collection, std::unique_ptr<HidDeviceIo> io,
                 const ShareAccess::Open& share)
    : collection_(std::move(collection)),
      io_(std::move(io)),
      share_(share),
      queue_(share.read ? collection_->Caps().InputReportByteLength : 0) {}

// A file dropped before a handle was made for it leaves its collection here.
HidFile::~HidFile() { collection_->FileClosed(*this); }

// Zero while the handle is usable. Removal of the collection is asked first, so it outranks
// whatever error Disconnect stored.
DWORD HidFile::Connected() const {
  if (!collection_->IsPresent()) return ERROR_DEVICE_NOT_CONNECTED;
  return disconnected_.load();
}

void HidFile::Disconnect(DWORD error) {
  DWORD none = 0;
  // The exchange succeeds only while the stored error is 0, so the first reason for the
  // disconnection is the one Connected goes on returning.
  disconnected_.compare_exchange_strong(none, error);
  queue_.Disconnect(error);
}

// The provider is asked before the request enters the ring, so a read that could never be answered
// fails at once instead of waiting.
DWORD HidFile::StartRead(const std::shared_ptr<IoRequest>& request) {
  if (DWORD error = Connected()) return error;
  if (DWORD error = io_->InputAvailable()) return error;
  const DWORD result = queue_.StartRead(request);
  // Only a read left waiting is announced; one answered from a report already in the ring needs
  // nothing from the port.
  if (result == ERROR_IO_PENDING) collection_->ReadStarted();
  return result;
}

// The write is carried out within this call, so it is never left pending. On failure the error is
// returned and the request is not completed here.
DWORD HidFile::StartWrite(const std::shared_ptr<IoRequest>& request) {
  if (DWORD error = Connected()) return error;
  const uint16_t length = collection_->Caps().OutputReportByteLength;
  // The collection declares no output report, so there is nothing a write could send.
  if (length == 0) return ERROR_INVALID_FUNCTION;
  const auto data = request->WriteData();
  // With an output length of 9, a buffer of 8 bytes is refused, while one of 64 is accepted: its
  // first 9 bytes are sent and 9 is reported as written.
  if (data.size() < length) return ERROR_INVALID_USER_BUFFER;
  const DWORD error = io_->WriteReport(data.first(length));
  MARVIK_TRACE(Ioctl, "file %p WriteFile %u bytes -> %s%s", static_cast<void*>(this), static_cast<unsigned>(length),
               trace::ErrorName(error).c_str(), CauseSuffix(error).c_str());
  if (error) return error;
  request->CompleteWrite(ERROR_SUCCESS, length);
  return ERROR_SUCCESS;
}

// Only reads wait in the ring; StartWrite finishes its work before it returns, so the ring is the
// one place to look for the request.
void HidFile::RequestCancelled(const std::shared_ptr<IoRequest>& request) { queue_.Cancelled(request); }

// Leaves the collection when the handle closes, though references such as a request in progress
// may keep the object alive longer. The destructor's later call then finds nothing to do.
void HidFile::Closed() { collection_->FileClosed(*this); }

// The buffer serves in both directions: its first byte names the report to ask for, and the answer
// then overwrites it.
DWORD HidFile::GetReport(HidReportType type, std::span<BYTE> out, DWORD& bytesReturned) {
  const uint16_t length = ReportLength(collection_->Caps(), type);
  if (DWORD error = CheckReportBuffer(out.data(), static_cast<ULONG>(out.size()), length)) return error;
  // The buffer is filled whole, as HidD_GetFeature promises; the bytes returned are those the device
  // answered, as the system's class driver reports the transfer's length.
  size_t answered = length;
  if (DWORD error = io_->GetReport(type, out.first(length), answered)) return error;
  // Capped at the report's length, so the count never exceeds the part of the buffer the provider
  // was given.
  bytesReturned = static_cast<DWORD>(std::min<size_t>(answered, length));
  return ERROR_SUCCESS;
}

// The size check has to come first, because first(length) on a shorter span is undefined. Bytes
// beyond the report's length are not passed on.
DWORD HidFile::SetReport(HidReportType type, std::span<const BYTE> report) {
  const uint16_t length = ReportLength(collection_->Caps(), type);
  if (DWORD error = CheckReportBuffer(report.data(), static_cast<ULONG>(report.size()), length))
    return error;
  return io_->SetReport(type, report.first(length));
}

DWORD HidFile::GetString(HidStringKind kind, uint32_t index, std::span<BYTE> out,
                         DWORD& bytesReturned) {
  if (kind == HidStringKind::Indexed && index > 0xFF) return ERROR_INVALID_PARAMETER;  // one byte on USB
  std::u16string text;
  if (DWORD error = io_->GetString(kind, index, text)) return error;
  // An empty string is treated as one the device does not have, so the caller gets an error and
  // not a lone terminator.
  if (text.empty()) return ERROR_GEN_FAILURE;
  if (DWORD error = CopyHidString(text, out.data(), static_cast<ULONG>(out.size()))) return error;
  // Counted from the same sizes the copy used: "ABC" in a 64-byte buffer returns 8 bytes, three
  // units and the terminator.
  bytesReturned = CopiedStringBytes(text.size(), out.size());
  return ERROR_SUCCESS;
}

DWORD HidFile::DriverConfig(DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                            DWORD& bytesReturned) {
  // The cookie is the handle's own: a configuration read from one handle is refused by another.
  PVOID cookie = this;
  if (code == IOCTL_HID_GET_DRIVER_CONFIG) {
    HID_DRIVER_CONFIG configuration{cookie, sizeof(HID_DRIVER_CONFIG), queue_.Capacity()};
    return ReturnRecord(configuration, out, bytesReturned);
  }
  HID_DRIVER_CONFIG configuration{};
  // The tests run in this order so that the cookie and the count are looked at only after a whole
  // record has been read. The cookie test means a caller has to get the configuration from this
  // handle before setting it.
  if (!ReadRecord(in, configuration) || configuration.Cookie != cookie ||
      !IsValidInputBufferCount(configuration.RingBufferSize))
    return ERROR_INVALID_PARAMETER;
  queue_.SetCapacity(configuration.RingBufferSize);
  return ERROR_SUCCESS;
}

DWORD HidFile::InputBufferCount(DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                                DWORD& bytesReturned) {
  if (code == IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS) return ReturnRecord(queue_.Capacity(), out, bytesReturned);
  ULONG count = 0;
  // The size must match exactly here, unlike the records read through ReadRecord, which may be
  // followed by more bytes.
  if (in.size() != sizeof(count)) return ERROR_INVALID_PARAMETER;
  std::memcpy(&count, in.data(), sizeof(count));
  if (!IsValidInputBufferCount(count)) return ERROR_INVALID_PARAMETER;
  queue_.SetCapacity(count);
  return ERROR_SUCCESS;
}

// Answer does the work; this wrapper adds the trace line, and looks up names and formats only
// while the channel is on.
DWORD HidFile::DeviceIoControl(DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                               DWORD& bytesReturned) {
  const DWORD error = Answer(code, in, out, bytesReturned);
  if (trace::On(trace::Channel::Ioctl)) [[unlikely]] {
    const char* name = ControlCodeName(code);
    // Room for "0x", eight digits and the terminator, 11 characters in all.
    char unnamed[16];
    if (!name) std::snprintf(unnamed, sizeof unnamed, "0x%08x", static_cast<unsigned>(code));
    trace::Write(trace::Channel::Ioctl, "file %p %s in %zu out %zu -> %s, %u bytes%s", static_cast<void*>(this),
                 name ? name : unnamed, in.size(), out.size(), trace::ErrorName(error).c_str(),
                 static_cast<unsigned>(bytesReturned), CauseSuffix(error).c_str());
  }
  return error;
}

DWORD HidFile::Answer(DWORD code, std::span<const BYTE> in, std::span<BYTE> out, DWORD& bytesReturned) {
  // Cleared before anything can fail, so requests refused early, and the codes that return no
  // data, report 0 bytes.
  bytesReturned = 0;
  // Comes before the switch, so after a disconnection even an unsupported code gets the
  // disconnection error and not ERROR_INVALID_FUNCTION.
  if (DWORD error = Connected()) return error;
  // The "set" codes take the report from the input buffer, or from the output buffer when the caller
  // passed it there.
  const std::span<const BYTE> setReport = in.empty() ? std::span<const BYTE>(out) : in;

  switch (code) {
    case IOCTL_HID_GET_COLLECTION_INFORMATION: {
      HidIdentity identity;
      if (DWORD error = io_->Identity(identity)) return error;
      HID_COLLECTION_INFORMATION information{};
      // This is the number of bytes IOCTL_HID_GET_COLLECTION_DESCRIPTOR needs, so a caller can ask
      // here first and then allocate its buffer.
      information.DescriptorSize = static_cast<ULONG>(collection_->PreparsedDataSize());
      information.VendorID = identity.VendorID;
      information.ProductID = identity.ProductID;
      information.VersionNumber = identity.VersionNumber;
      return ReturnRecord(information, out, bytesReturned);
    }
    case IOCTL_HID_GET_COLLECTION_DESCRIPTOR: {
      const size_t size = collection_->PreparsedDataSize();
      // The preparsed data is copied whole or not at all; a larger buffer is accepted and
      // bytesReturned tells how much of it was used.
      if (out.size() < size) return ERROR_INSUFFICIENT_BUFFER;
      std::memcpy(out.data(), collection_->PreparsedData(), size);
      bytesReturned = static_cast<DWORD>(size);
      return ERROR_SUCCESS;
    }
    case IOCTL_HID_GET_DRIVER_CONFIG:
    case IOCTL_HID_SET_DRIVER_CONFIG: return DriverConfig(code, in, out, bytesReturned);
    case IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS:
    case IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS: return InputBufferCount(code, in, out, bytesReturned);
    case IOCTL_HID_FLUSH_QUEUE: queue_.Flush(); return ERROR_SUCCESS;
    case IOCTL_HID_GET_FEATURE: return GetReport(HidReportType::Feature, out, bytesReturned);
    case IOCTL_HID_GET_INPUT_REPORT: return GetReport(HidReportType::Input, out, bytesReturned);
    case IOCTL_HID_SET_FEATURE: return SetReport(HidReportType::Feature, setReport);
    case IOCTL_HID_SET_OUTPUT_REPORT: return SetReport(HidReportType::Output, setReport);
    case IOCTL_GET_PHYSICAL_DESCRIPTOR: {
      std::vector<uint8_t> descriptor;
      if (DWORD error = io_->GetPhysicalDescriptor(descriptor)) return error;
      if (DWORD error = CopyPhysicalDescriptor(descriptor, out.data(), static_cast<ULONG>(out.size())))
        return error;
      bytesReturned = static_cast<DWORD>(descriptor.size());
      return ERROR_SUCCESS;
    }
    case IOCTL_HID_GET_MANUFACTURER_STRING:
      // The index is 0 for the three named strings because only the Indexed kind uses it.
      return GetString(HidStringKind::Manufacturer, 0, out, bytesReturned);
    case IOCTL_HID_GET_PRODUCT_STRING: return GetString(HidStringKind::Product, 0, out, bytesReturned);
    case IOCTL_HID_GET_SERIALNUMBER_STRING:
      return GetString(HidStringKind::SerialNumber, 0, out, bytesReturned);
    case IOCTL_HID_GET_INDEXED_STRING: {
      ULONG index = 0;
      // The string index arrives in the input buffer and the text leaves through the output
      // buffer. The index is read as a full ULONG, and GetString then refuses values above 0xFF.
      if (!ReadRecord(in, index)) return ERROR_INVALID_PARAMETER;
      return GetString(HidStringKind::Indexed, index, out, bytesReturned);
    }
    default: ReportUnsupported(code); return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace winapi::devices
