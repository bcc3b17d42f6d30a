// winapi/devices/HidDeviceIo.h - what a device provider does for one open handle of a HID collection.
//
// Internal to winapi/. The shared class-driver code (HidCollection, HidFile) checks every caller's
// buffer, keeps the handle's input ring and answers the control codes; below that line a provider
// only moves reports and strings to and from its device. A HidDevicePort opens one HidDeviceIo per
// handle (a hidraw node opens its /dev node with the handle's access, so the kernel's permissions
// apply as the system's do); the HidDeviceIo lives as long as the handle.
//
// Every member returns ERROR_SUCCESS or the error the request fails with (a device that refuses or
// lacks what is asked for: ERROR_GEN_FAILURE; a device gone: ERROR_DEVICE_NOT_CONNECTED). Reports are
// whole reports of the collection's byte length for their type, report ID byte first (0 for a device
// without report IDs).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#include "winapi/devices/ShareAccess.h"

namespace winapi::devices {

enum class HidReportType { Input, Output, Feature };

enum class HidStringKind { Manufacturer, Product, SerialNumber, Indexed };

struct HidIdentity {
  uint16_t VendorID = 0, ProductID = 0, VersionNumber = 0;
};

class HidDeviceIo {
public:
  virtual ~HidDeviceIo() = default;

  virtual DWORD Identity(HidIdentity& identity) = 0;
  // Asks the device for the report whose ID `report[0]` holds; fills the whole report, zeros after
  // what the device answered, and sets `answered` to the bytes it answered (at most the report's).
  virtual DWORD GetReport(HidReportType type, std::span<uint8_t> report, size_t& answered) = 0;
  // Sends a feature or output report on the control pipe.
  virtual DWORD SetReport(HidReportType type, std::span<const uint8_t> report) = 0;
  // Sends an output report as WriteFile does (the interrupt pipe where the device has one).
  virtual DWORD WriteReport(std::span<const uint8_t> report) = 0;
  // A string of the device; kind Indexed takes `index`, and index 0 is the language-ID list, one
  // 16-bit word per char16_t.
  virtual DWORD GetString(HidStringKind kind, uint32_t index, std::u16string& text) = 0;
  virtual DWORD GetPhysicalDescriptor(std::vector<uint8_t>& descriptor) {
    (void)descriptor;
    return ERROR_GEN_FAILURE;
  }
  // Whether input reports can reach the handle: a read is refused with this error (its cause noted,
  // winapi/kernel32/LastError.h) where the provider cannot deliver them, rather than wait forever.
  virtual DWORD InputAvailable() { return ERROR_SUCCESS; }
};

// The provider's device behind a collection.
class HidDevicePort {
public:
  virtual ~HidDevicePort() = default;
  // Opens the device for a new handle with the given access (no access: a query-only handle).
  // ERROR_SUCCESS with `io` set, or the error CreateFileW fails with.
  virtual DWORD OpenIo(const ShareAccess::Open& access, std::unique_ptr<HidDeviceIo>& io) = 0;
  // A handle with read access was opened (+1) or closed (-1): the provider needs to deliver input
  // reports to its collections (HidCollection::Deliver) only while one is open.
  virtual void ReadersChanged(int change) { (void)change; }
  // A read on a handle started waiting for the next input report (its ring was empty). Only ports
  // that answer WantsReadStarted with true hear of it.
  virtual bool WantsReadStarted() const { return false; }
  virtual void ReadStarted() {}
};

}  // namespace winapi::devices
