// winapi/hidraw/HidrawDevice.h - one present hidraw node and the files opened on it.
//
// Internal to winapi/hidraw. A HidrawDevice holds what the scan found (identity, strings, the parsed
// descriptor) and the node's place among the present ones (DevInst, instance ID, path). Its open files
// are HidrawFile objects behind CreateFileW handles, each with a descriptor of /dev/hidrawN of its own
// (the kernel gives every open descriptor its own report queue, as the system gives every handle its
// own ring). The device outlives its removal for as long as a file refers to it: every request on
// such a file fails with ERROR_DEVICE_NOT_CONNECTED.
//
// Reads: a read that finds no report waiting registers a PollSource for the node's descriptor with
// the issuing thread; that thread's waits read the report and complete the oldest pending read of the
// file. Locks: a device's before a file's; completions run under the file's lock (kernel32 takes its
// own locks below that).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hidparse/HidParse.h"
#include "winapi/Windows.h"
#include "winapi/devices/DeviceSnapshot.h"
#include "winapi/devices/ShareAccess.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/hidraw/SysfsScan.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/kernel32/FileObject.h"

namespace hidraw {

// An open descriptor of a device node; closed when the last owner lets go, so a poll that still looks
// at it never sees its number reused.
class NodeFd {
public:
  explicit NodeFd(int fd) : fd_(fd) {}
  ~NodeFd();
  NodeFd(const NodeFd&) = delete;
  NodeFd& operator=(const NodeFd&) = delete;
  int get() const { return fd_; }

private:
  const int fd_;
};

class HidrawDevice;
class PendingReadSource;

class HidrawFile : public winapi::FileObject {
public:
  // `fd` may be null: a query-only handle that the system would not let us open.
  HidrawFile(std::shared_ptr<HidrawDevice> device, std::shared_ptr<NodeFd> fd,
             const winapi::devices::ShareAccess::Open& share);

  HidrawDevice& Device() const { return *device_; }
  const winapi::devices::ShareAccess::Open& Share() const { return share_; }
  // The node's descriptor, or -1 for a query-only handle without one.
  int Fd() const { return fd_ ? fd_->get() : -1; }

  DWORD StartRead(const std::shared_ptr<winapi::IoRequest>& request) override;
  DWORD StartWrite(const std::shared_ptr<winapi::IoRequest>& request) override;
  void RequestCancelled(const std::shared_ptr<winapi::IoRequest>& request) override;
  void Closed() override;

  // The device is gone: pending reads complete with `error` and 0 bytes, later ones fail with it.
  void Disconnect(DWORD error);
  // Drops the reports the node holds for this descriptor (HidD_FlushQueue).
  void Flush();
  // The thread of a pending read saw its descriptor ready: completes what it can.
  void ServiceReads();

  ULONG NumInputBuffers() const { return numInputBuffers_.load(); }
  void SetNumInputBuffers(ULONG count) { numInputBuffers_.store(count); }
  // ERROR_SUCCESS, or the error every request on this file fails with.
  DWORD Connected() const;

private:
  struct PendingRead {
    std::shared_ptr<winapi::IoRequest> request;
    std::shared_ptr<PendingReadSource> source;
  };
  enum class ReadOutcome { Report, Nothing, Gone };

  // One non-blocking read of the node into `report` (InputReportByteLength bytes, ID byte first).
  ReadOutcome ReadReport(std::vector<uint8_t>& report, DWORD& error);
  void Forget(const PendingRead& pending);
  std::weak_ptr<HidrawFile> Weak();
  void DisconnectLocked(DWORD error);

  const std::shared_ptr<HidrawDevice> device_;
  const std::shared_ptr<NodeFd> fd_;
  const winapi::devices::ShareAccess::Open share_;
  std::atomic<ULONG> numInputBuffers_;

  mutable std::mutex mutex_;
  std::deque<PendingRead> pending_;  // oldest first
  DWORD disconnected_ = 0;
};

class HidrawDevice : public std::enable_shared_from_this<HidrawDevice> {
public:
  // Parses the node's descriptor; null when it has none that parses (no interface then).
  static std::shared_ptr<HidrawDevice> Make(ScannedNode node, DWORD devInst, uint32_t serial);

  HidrawDevice(ScannedNode node, DWORD devInst, uint32_t serial, hidparse::PreparsedDataPtr preparsed,
               const HIDP_CAPS& caps, bool usesReportIds);

  const ScannedNode& Node() const { return node_; }
  DWORD DevInst() const { return devInst_; }
  uint32_t Serial() const { return serial_; }
  const std::u16string& InstanceId() const { return instanceId_; }
  const std::u16string& Path() const { return path_; }
  const HIDP_CAPS& Caps() const { return caps_; }
  const std::shared_ptr<const winapi::devices::RegistryProperties>& Properties() const {
    return properties_;
  }
  bool UsesReportIds() const { return usesReportIds_; }
  bool IsPresent() const { return present_.load(); }

  // ---- provider side ----
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters);
  void Remove();

  // ---- file side: HidD requests; ERROR_SUCCESS or the error the request fails with ----
  DWORD Attributes(const HidrawFile& file, HIDD_ATTRIBUTES& attributes) const;
  DWORD PreparsedData(PHIDP_PREPARSED_DATA& preparsed) const;
  DWORD GetFeature(const HidrawFile& file, void* buffer, ULONG length) const;
  DWORD SetFeature(const HidrawFile& file, const void* buffer, ULONG length) const;
  DWORD GetInputReport(const HidrawFile& file, void* buffer, ULONG length) const;
  DWORD SetOutputReport(const HidrawFile& file, const void* buffer, ULONG length) const;
  enum class StringKind { Manufacturer, Product, SerialNumber };
  DWORD String(StringKind kind, void* buffer, ULONG length) const;
  // ERROR_DEVICE_NOT_CONNECTED once removed, else ERROR_SUCCESS.
  DWORD Connected() const;

  void FileClosed(const HidrawFile& file);

private:
  // HIDIOCGFEATURE/HIDIOCGINPUT into the caller's buffer, as one whole report of `reportLength`.
  // `request` is the ioctl's code for a buffer of the given length; 0 when the kernel headers lack it.
  using IoctlCode = unsigned long (*)(size_t length);
  DWORD GetReport(const HidrawFile& file, IoctlCode request, void* buffer, ULONG length,
                  uint16_t reportLength) const;
  DWORD SetReport(const HidrawFile& file, IoctlCode request, const void* buffer, ULONG length,
                  uint16_t reportLength) const;

  const ScannedNode node_;
  const DWORD devInst_;
  const uint32_t serial_;
  const std::u16string instanceId_;
  const std::u16string path_;
  const hidparse::PreparsedDataPtr preparsed_;
  const HIDP_CAPS caps_;
  const bool usesReportIds_;
  const std::shared_ptr<const winapi::devices::RegistryProperties> properties_;
  std::atomic<bool> present_ = true;

  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<HidrawFile>> files_;
  winapi::devices::ShareAccess shareAccess_;
};

// Whether a report descriptor declares report IDs (a Report ID item anywhere).
bool DescriptorUsesReportIds(std::span<const uint8_t> descriptor);

// The system error for an errno of a hidraw call: a device gone -> ERROR_DEVICE_NOT_CONNECTED.
DWORD ErrorFromHidrawErrno(int error);

}  // namespace hidraw
