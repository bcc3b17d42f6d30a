// winapi/sim/SimDevice.h - one plugged simulated interface, its device node and its open files.
//
// Internal to winapi/sim. A SimDevice holds what its DeviceSpec describes plus the state the bus
// changes at run time (answers, fault switches, the output record, the counters). Its open files are
// SimFile objects behind CreateFileW handles; each file with read access has its own input-report
// ring. The device outlives its removal for as long as a file refers to it: every request on such a
// file fails with ERROR_DEVICE_NOT_CONNECTED.
//
// Locks: the bus's lock before a device's, a device's before a file's ring. Completions run under the
// ring's lock (kernel32 takes its own locks below that).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/Windows.h"
#include "winapi/devices/DeviceSnapshot.h"
#include "winapi/devices/InputReportQueue.h"
#include "winapi/devices/ShareAccess.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/kernel32/FileObject.h"
#include "winapi/sim/SimBus.h"

namespace sim {

// A device node: present while one of its interfaces is plugged in.
struct SimNode {
  DWORD DevInst = 0;
  std::u16string InstanceId;
  uint32_t Serial = 0;
  std::shared_ptr<const winapi::devices::RegistryProperties> Properties;
  uint32_t PluggedInterfaces = 0;  // guarded by the bus's lock
  uint32_t InterfacesEver = 0;     // guarded by the bus's lock; numbers the collection suffixes
};

class SimDevice;

// One open file on a simulated device.
class SimFile : public winapi::FileObject {
public:
  SimFile(std::shared_ptr<SimDevice> device, const winapi::OpenParameters& parameters);

  SimDevice& Device() const { return *device_; }
  bool HasReadAccess() const { return share_.read; }
  const winapi::devices::ShareAccess::Open& Share() const { return share_; }
  winapi::devices::InputReportQueue& Queue() { return queue_; }

  DWORD StartRead(const std::shared_ptr<winapi::IoRequest>& request) override;
  DWORD StartWrite(const std::shared_ptr<winapi::IoRequest>& request) override;
  // The HID class requests as device controls: IOCTL_HID_GET_FEATURE, IOCTL_HID_SET_FEATURE,
  // IOCTL_HID_GET_INPUT_REPORT, IOCTL_HID_SET_OUTPUT_REPORT (the report in the output buffer, or for
  // the two "set" codes in the input buffer), IOCTL_HID_FLUSH_QUEUE,
  // IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS and IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS (a ULONG),
  // IOCTL_GET_PHYSICAL_DESCRIPTOR and the manufacturer, product and serial-number string codes. Any
  // other code: ERROR_INVALID_FUNCTION.
  DWORD DeviceIoControl(DWORD ioControlCode, std::span<const BYTE> in, std::span<BYTE> out,
                        DWORD& bytesReturned) override;
  void RequestCancelled(const std::shared_ptr<winapi::IoRequest>& request) override;
  void Closed() override;

private:
  const std::shared_ptr<SimDevice> device_;
  const winapi::devices::ShareAccess::Open share_;
  winapi::devices::InputReportQueue queue_;
};

class SimDevice : public std::enable_shared_from_this<SimDevice> {
public:
  SimDevice(DeviceId id, DeviceSpec spec, hidparse::PreparsedDataPtr preparsed, const HIDP_CAPS& caps,
            std::shared_ptr<SimNode> node, std::u16string path);

  DeviceId Id() const { return id_; }
  const std::u16string& Path() const { return path_; }
  const SimNode& Node() const { return *node_; }
  const std::shared_ptr<SimNode>& NodePtr() const { return node_; }
  const HIDP_CAPS& Caps() const { return caps_; }
  bool IsPlugged() const { return plugged_.load(); }

  // ---- bus side ----
  // A CreateFileW on the device's path; NotMine once it is unplugged.
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters);
  void Unplug();
  void SendInput(std::span<const uint8_t> report);
  std::vector<std::vector<uint8_t>> TakeOutput();
  std::vector<std::vector<uint8_t>> TakeFeatureWrites();
  void SetFeatureReport(std::span<const uint8_t> report);
  void SetInputReport(std::span<const uint8_t> report);
  void SetFaults(const DeviceFaults& faults);
  DeviceFaults Faults() const;
  DeviceCounters Counters() const;

  // ---- file side: HidD requests; ERROR_SUCCESS or the error the request fails with ----
  DWORD Attributes(HIDD_ATTRIBUTES& attributes) const;
  DWORD PreparsedData(PHIDP_PREPARSED_DATA& preparsed) const;
  DWORD GetFeature(void* buffer, ULONG length) const;
  DWORD SetFeature(const void* buffer, ULONG length);
  DWORD GetInputReport(void* buffer, ULONG length) const;
  DWORD SetOutputReport(const void* buffer, ULONG length);
  DWORD Write(std::span<const BYTE> data, DWORD& written);
  // `copied` receives the descriptor's length on success.
  DWORD PhysicalDescriptor(void* buffer, ULONG length, DWORD* copied = nullptr) const;
  enum class StringKind { Manufacturer, Product, SerialNumber };
  DWORD String(StringKind kind, void* buffer, ULONG length) const;
  DWORD IndexedString(ULONG index, void* buffer, ULONG length) const;
  // ERROR_DEVICE_NOT_CONNECTED once unplugged, else ERROR_SUCCESS.
  DWORD Connected() const;

  void FileClosed(const SimFile& file);

private:
  DWORD RecordOutput(std::span<const uint8_t> report);

  const DeviceId id_;
  const std::u16string path_;
  const std::shared_ptr<SimNode> node_;
  const hidparse::PreparsedDataPtr preparsed_;
  const HIDP_CAPS caps_;
  std::atomic<bool> plugged_ = true;

  mutable std::mutex mutex_;
  DeviceSpec spec_;  // answers and faults change at run time
  std::vector<std::weak_ptr<SimFile>> files_;
  winapi::devices::ShareAccess shareAccess_;
  DeviceCounters counters_;
  std::vector<std::vector<uint8_t>> output_;
  std::vector<std::vector<uint8_t>> featureWrites_;
};

}  // namespace sim
