// winapi/hidraw/HidrawNode.h - one present hidraw node: its HID collections in the device tree, and
// the way to the device for each open handle.
//
// Internal to winapi/hidraw. A node holds what the scan found (identity, strings, the descriptor) and
// the collections the device tree made of it (winapi/devices/DeviceTree.h, one device node each). It
// is the device port of its collections
// (winapi/devices/HidCollection.h): each handle opens /dev/hidrawN with the handle's own access, so
// the kernel's permissions decide as the system's would (a node the user may not open refuses read
// and write access; desired access 0 still opens, answering from sysfs). While any handle with read
// access is open, the node is read by the provider's input pump and each report goes to the
// collection that declares its report ID.
//
// Opens and closes run on the provider's opener thread (NodeOpener.h), as the first open of a USB
// node takes 50 ms and keeps every other hidraw open waiting meanwhile:
//   - A handle's open: CreateFileW waits for it a few milliseconds (a uhid node, or one already open,
//     is open by then, and any failure is CreateFileW's as before). Past that it asks the kernel
//     whether the caller may open the node (faccessat with the effective IDs: EACCES -> access
//     denied, ENOENT -> file not found) and returns the handle; every request that needs the
//     descriptor waits for the open and fails with its error if it failed.
//   - The pump's open is queued before the open of the first handle with read access, so the node
//     is read once that handle's open is done, and does not hold CreateFileW back. Once the last
//     reader closed, the node stays open for the pump for a grace period (OpenTimes), so that
//     the scans that follow each other after a plug (every one opening and closing every device) do
//     not start each USB device again; a node that leaves is closed at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "winapi/devices/DeviceTree.h"
#include "winapi/devices/HidCollection.h"
#include "winapi/devices/HidDeviceIo.h"
#include "winapi/hidraw/InputPump.h"
#include "winapi/hidraw/NodeOpener.h"
#include "winapi/hidraw/SysfsScan.h"

namespace hidraw {

class HidrawNode : public winapi::devices::HidDevicePort, public std::enable_shared_from_this<HidrawNode> {
public:
  // Splits the node's descriptor into its collections, the interfaces to add to the tree (one that
  // cannot be opened, naming the parser's fault, when the parser refuses the descriptor); null when the
  // descriptor could not be read.
  static std::shared_ptr<HidrawNode> Make(ScannedNode node, std::string devRoot,
                                          std::shared_ptr<InputPump> pump, std::shared_ptr<NodeOpener> opener,
                                          std::vector<winapi::devices::NodeInterface>& interfaces);
  HidrawNode(ScannedNode node, std::string devRoot, std::shared_ptr<InputPump> pump,
             std::shared_ptr<NodeOpener> opener, bool usesReportIds);
  ~HidrawNode() override;

  const ScannedNode& Node() const { return node_; }
  const std::vector<std::shared_ptr<winapi::devices::HidCollection>>& Collections() const {
    return collections_;
  }
  bool IsPresent() const { return present_.load(); }
  // The node is gone: every handle answers ERROR_DEVICE_NOT_CONNECTED.
  void Remove();

  // ---- the collections' side ----
  DWORD OpenIo(const winapi::devices::ShareAccess::Open& access,
               std::unique_ptr<winapi::devices::HidDeviceIo>& io) override;
  void ReadersChanged(int change) override;
  bool WantsReadStarted() const override { return true; }
  void ReadStarted() override;

  // ---- for the handles and the pump ----
  // The language IDs of the device's strings, asked once (through usbfs, without the node's lock).
  std::vector<uint16_t> LanguageIds();
  // The USB device's strings, read from sysfs once, when first asked for (without the node's lock).
  UsbDeviceStrings UsbStrings();
  const std::string& DevRoot() const { return devRoot_; }
  // A report read from the node (without the ID byte when the device has no report IDs).
  void DeliverInput(std::span<const uint8_t> report);
  // No read waits for a report, and the handles' rings hold several already.
  bool ReportsCanWait() const;
  // ERROR_SUCCESS while the input pump can read the node; else ERROR_GEN_FAILURE, with the pump's
  // failure noted as its cause ("input pump stopped: epoll_wait: ...").
  DWORD InputFailure() const;
  // The pump has stopped: the reads waiting for a report end with ERROR_GEN_FAILURE.
  void FailPendingReads();

private:
  // A reader is coming: the pump's open is queued unless the node is read or being opened for it.
  // Under mutex_.
  void WantReader();
  // No reader is open or coming: the grace period begins. Under mutex_.
  void BeginGrace();
  // The pump's open is done (on the opener's thread): the pump reads the node if it is still wanted.
  void ReaderOpened(const std::shared_ptr<OpenedNode>& opened);
  // The grace period that began when the readers went to none has ended (on the opener's thread).
  void GraceEnded(uint64_t grace);

  const ScannedNode node_;
  const std::string devRoot_;
  const std::shared_ptr<InputPump> pump_;
  const std::shared_ptr<NodeOpener> opener_;
  const bool usesReportIds_;
  std::vector<std::shared_ptr<winapi::devices::HidCollection>> collections_;
  size_t longestInput_ = 0;
  std::atomic<bool> present_ = true;

  std::mutex mutex_;
  int readers_ = 0;             // handles with read access
  int readOpens_ = 0;           // CreateFileW calls with read access under way
  bool readerWanted_ = false;   // a reader is open or opening, or the grace period after the last runs
  bool readerOpening_ = false;  // the pump's open is under way
  uint64_t grace_ = 0;          // the grace period that counts; a later change of readers ends it
  std::atomic<uint64_t> readerKey_ = 0;  // the pump's key while the node is read
  std::mutex languageMutex_;
  std::optional<std::vector<uint16_t>> languageIds_;  // guarded by languageMutex_
  std::optional<UsbDeviceStrings> usbStrings_;        // guarded by languageMutex_
};

// Whether a report descriptor declares report IDs (a Report ID item anywhere).
bool DescriptorUsesReportIds(std::span<const uint8_t> descriptor);

// The system error for an errno of a hidraw call: a device gone -> ERROR_DEVICE_NOT_CONNECTED.
DWORD ErrorFromHidrawErrno(int error);

}  // namespace hidraw
