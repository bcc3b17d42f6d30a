// winapi/devices/HidFile.h - an open handle of a HID collection: its input ring, its reads and writes,
// and the HID class control codes.
//
// Internal to winapi/. The object behind a CreateFileW handle of any provider's HID interface. Reads
// take reports from the handle's ring (InputReportQueue.h); writes send one output report through
// the provider; DeviceIoControl answers every code of HidIoControlCodes.h, which is all the HidD
// services send. The provider's side of the handle is its HidDeviceIo.
//
// Control codes (the buffer rules of HidRequests.h apply to reports and strings):
//   IOCTL_HID_GET_COLLECTION_INFORMATION  out: HID_COLLECTION_INFORMATION
//   IOCTL_HID_GET_COLLECTION_DESCRIPTOR   out: the preparsed data (ERROR_INSUFFICIENT_BUFFER when short)
//   IOCTL_HID_GET_DRIVER_CONFIG / SET     out / in: HIDD_CONFIGURATION (the cookie is the handle's own)
//   IOCTL_GET/SET_NUM_DEVICE_INPUT_BUFFERS  out / in: a ULONG, 2 to 512
//   IOCTL_HID_FLUSH_QUEUE
//   IOCTL_HID_GET_FEATURE, IOCTL_HID_GET_INPUT_REPORT  out: the report, its ID in byte 0 on the way in
//   IOCTL_HID_SET_FEATURE, IOCTL_HID_SET_OUTPUT_REPORT  in (or out, when in is empty): the report
//   IOCTL_GET_PHYSICAL_DESCRIPTOR, the manufacturer, product and serial-number string codes  out
//   IOCTL_HID_GET_INDEXED_STRING  in: the index (a ULONG); out: the string (index 0: language IDs)
//   any other code: ERROR_INVALID_FUNCTION (and a `fixme` line, once per code: Trace.h); any code
//   once the device is gone: ERROR_DEVICE_NOT_CONNECTED.
// Each code answered, and each report written, is an event of the `ioctl` trace channel.
#pragma once

#include <atomic>
#include <memory>
#include <span>

#include "winapi/devices/HidCollection.h"
#include "winapi/devices/HidDeviceIo.h"
#include "winapi/devices/InputReportQueue.h"
#include "winapi/devices/ShareAccess.h"
#include "winapi/kernel32/FileObject.h"

namespace winapi::devices {

class HidFile : public FileObject {
public:
  HidFile(std::shared_ptr<HidCollection> collection, std::unique_ptr<HidDeviceIo> io,
          const ShareAccess::Open& share);
  ~HidFile() override;

  const HidCollection& Collection() const { return *collection_; }
  const ShareAccess::Open& Share() const { return share_; }
  InputReportQueue& Queue() { return queue_; }
  // ERROR_SUCCESS, or ERROR_DEVICE_NOT_CONNECTED once the device is gone.
  DWORD Connected() const;
  // The device is gone: pending reads complete with `error`, every later request fails with it.
  void Disconnect(DWORD error);

  DWORD StartRead(const std::shared_ptr<IoRequest>& request) override;
  DWORD StartWrite(const std::shared_ptr<IoRequest>& request) override;
  DWORD DeviceIoControl(DWORD ioControlCode, std::span<const BYTE> in, std::span<BYTE> out,
                        DWORD& bytesReturned) override;
  void RequestCancelled(const std::shared_ptr<IoRequest>& request) override;
  void Closed() override;

private:
  DWORD Answer(DWORD code, std::span<const BYTE> in, std::span<BYTE> out, DWORD& bytesReturned);
  DWORD GetReport(HidReportType type, std::span<BYTE> out, DWORD& bytesReturned);
  DWORD SetReport(HidReportType type, std::span<const BYTE> report);
  DWORD GetString(HidStringKind kind, uint32_t index, std::span<BYTE> out, DWORD& bytesReturned);
  DWORD DriverConfig(DWORD code, std::span<const BYTE> in, std::span<BYTE> out, DWORD& bytesReturned);
  DWORD InputBufferCount(DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                         DWORD& bytesReturned);

  const std::shared_ptr<HidCollection> collection_;
  const std::unique_ptr<HidDeviceIo> io_;
  const ShareAccess::Open share_;
  InputReportQueue queue_;
  std::atomic<DWORD> disconnected_ = 0;
};

// The length of a report of this type in the collection (0: it has none).
uint16_t ReportLength(const HIDP_CAPS& caps, HidReportType type);

}  // namespace winapi::devices
