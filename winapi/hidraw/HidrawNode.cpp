// winapi/hidraw/HidrawNode.cpp - a hidraw node: its collections, its handles' opening, its reading.
#include "winapi/hidraw/HidrawNode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "winapi/devices/HidNames.h"
#include "winapi/hidraw/HidrawDeviceIo.h"
#include "winapi/hidraw/NodeFacts.h"
#include "winapi/hidraw/UsbStrings.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/PosixErrors.h"

namespace hidraw {
namespace devices = winapi::devices;
namespace {

int OpenFlags(const devices::ShareAccess::Open& share) {
  const int access = share.read && share.write ? O_RDWR : share.write ? O_WRONLY : O_RDONLY;
  return access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
}

// What faccessat asks for the open of OpenFlags: a query-only handle opens read-only.
int AccessMode(const devices::ShareAccess::Open& share) {
  return share.read || share.write ? (share.read ? R_OK : 0) | (share.write ? W_OK : 0) : R_OK;
}

// CreateFileW's error for a failed open of the node, with the host call and its text as the cause
// ("open(/dev/hidraw3): Permission denied (EACCES)").
DWORD OpenError(const char* call, const std::string& node, int error) {
  const DWORD code = error == ENOENT ? DWORD{ERROR_FILE_NOT_FOUND} : ErrorFromHidrawErrno(error);
  return winapi::NoteErrnoCause(code, std::string(call) + "(" + node + ")", error);
}

}  // namespace

// The node's own descriptor, read by the pump while a handle with read access is open.
// Its descriptor is closed on the opener's thread once the pump let it go.
class NodeReader : public InputSource {
public:
  NodeReader(std::shared_ptr<OpenedNode> opened, int fd, std::weak_ptr<HidrawNode> node, size_t longest,
             bool usesReportIds)
      : opened_(std::move(opened)),
        fd_(fd),
        node_(std::move(node)),
        skip_(usesReportIds ? 0 : 1),
        report_(longest) {}

  int Fd() const override { return fd_; }

  size_t OnReady() override {
    auto node = node_.lock();
    if (!node) return 0;
    for (size_t taken = 0;; ++taken) {
      // One report per read, with its ID byte first when the device has IDs; without them the
      // system's ID byte 0 goes in front.
      const ssize_t got = read(fd_, report_.data() + skip_, report_.size() - skip_);
      if (got > 0) {
        report_[0] = skip_ ? 0 : report_[0];
        node->DeliverInput(std::span(report_).first(static_cast<size_t>(got) + skip_));
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) return taken;
      // End of file or EIO: the device is gone.
      node->Remove();
      return taken;
    }
  }

  bool ReportsCanWait() const override {
    auto node = node_.lock();
    return node && node->ReportsCanWait();
  }

  void OnLost() override {
    if (auto node = node_.lock()) node->Remove();
  }

  void OnPumpStopped() override {
    if (auto node = node_.lock()) node->FailPendingReads();
  }

private:
  const std::shared_ptr<OpenedNode> opened_;
  const int fd_;
  const std::weak_ptr<HidrawNode> node_;
  const size_t skip_;
  std::vector<uint8_t> report_;
};

bool DescriptorUsesReportIds(std::span<const uint8_t> descriptor) {
  size_t at = 0;
  while (at < descriptor.size()) {
    const uint8_t prefix = descriptor[at];
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (at + 1 >= descriptor.size()) return false;
      at += 3 + descriptor[at + 1];
      continue;
    }
    const size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if ((prefix & 0xFC) == 0x84) return true;  // Report ID (global item)
    at += 1 + size;
  }
  return false;
}

DWORD ErrorFromHidrawErrno(int error) {
  switch (error) {
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN: return ERROR_DEVICE_NOT_CONNECTED;
    case EPIPE:       // a stalled control request
    case EIO:
    case EPROTO:
    case ETIMEDOUT: return ERROR_GEN_FAILURE;
    default: return winapi::ErrorFromErrno(error);
  }
}

std::shared_ptr<HidrawNode> HidrawNode::Make(ScannedNode node, std::string devRoot,
                                             std::shared_ptr<InputPump> pump,
                                             std::shared_ptr<NodeOpener> opener,
                                             std::vector<devices::NodeInterface>& interfaces) {
  if (node.ReportDescriptor.empty()) return nullptr;
  const bool usesIds = DescriptorUsesReportIds(node.ReportDescriptor);
  const devices::HidDeviceFacts facts = NodeFacts(node);
  auto made = std::make_shared<HidrawNode>(std::move(node), std::move(devRoot), std::move(pump),
                                           std::move(opener), usesIds);
  // Enumerated by hidraw number, then in descriptor order.
  devices::SplitDevice split = devices::SplitIntoCollections(facts, made->node_.ReportDescriptor,
                                                             made->weak_from_this(), uint64_t{made->node_.Number} << 16);
  if (split.Interfaces.empty()) return nullptr;
  made->longestInput_ = split.LongestInputReport;
  for (const auto& entry : split.Interfaces) made->collections_.push_back(entry.Collection);
  interfaces = std::move(split.Interfaces);
  return made;
}

HidrawNode::HidrawNode(ScannedNode node, std::string devRoot, std::shared_ptr<InputPump> pump,
                       std::shared_ptr<NodeOpener> opener, bool usesReportIds)
    : node_(std::move(node)),
      devRoot_(std::move(devRoot)),
      pump_(std::move(pump)),
      opener_(std::move(opener)),
      usesReportIds_(usesReportIds) {}

HidrawNode::~HidrawNode() {
  if (const uint64_t key = readerKey_.load()) pump_->Remove(key);
}

void HidrawNode::Remove() {
  if (!present_.exchange(false)) return;
  for (const auto& collection : collections_) collection->Remove();
  uint64_t key = 0;
  {
    std::lock_guard lock(mutex_);
    readerWanted_ = false;  // no grace for a node that left; a pump open under way is dropped
    key = readerKey_.exchange(0);
  }
  if (key) pump_->Remove(key);
}

DWORD HidrawNode::OpenIo(const devices::ShareAccess::Open& access, std::unique_ptr<devices::HidDeviceIo>& io) {
  if (!present_) return ERROR_DEVICE_NOT_CONNECTED;
  if (access.read) {
    // The pump's open goes first: by the time the handle's own is done (and its requests may make
    // the device answer), the node is read.
    std::lock_guard lock(mutex_);
    ++readOpens_;
    WantReader();
  }
  // A query-only handle opens the node read-only: a node the user may only read is a query-only
  // device, one the user may not open at all is refused, as the system refuses a device it holds.
  std::shared_ptr<OpenedNode> opened = opener_->Open(node_.DevNode, OpenFlags(access));
  DWORD result = ERROR_SUCCESS;
  if (opened->WaitFor(CurrentOpenTimes().CreateFileWait)) {
    int error = 0;
    if (opened->Wait(error) < 0) result = OpenError("open", node_.DevNode, error);
  } else if (faccessat(AT_FDCWD, node_.DevNode.c_str(), AccessMode(access), AT_EACCESS) != 0) {
    // The open still under way closes what it opens once it is done.
    result = OpenError("faccessat", node_.DevNode, errno);
  }
  if (result != ERROR_SUCCESS) {
    if (access.read) {
      std::lock_guard lock(mutex_);
      --readOpens_;
      if (readers_ + readOpens_ == 0) BeginGrace();
    }
    return result;
  }
  io = std::make_unique<HidrawDeviceIo>(shared_from_this(), std::move(opened));
  return ERROR_SUCCESS;
}

void HidrawNode::ReadersChanged(int change) {
  std::lock_guard lock(mutex_);
  if (change > 0 && readOpens_ > 0) --readOpens_;  // the handle OpenIo counted is made
  readers_ += change;
  if (readers_ > 0)
    WantReader();
  else if (readers_ + readOpens_ == 0)
    BeginGrace();
}

void HidrawNode::WantReader() {
  ++grace_;  // a grace period running ends here
  readerWanted_ = present_ && longestInput_ > 0;
  if (!readerWanted_ || readerKey_ != 0 || readerOpening_) return;
  readerOpening_ = true;
  opener_->Open(node_.DevNode, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                [weak = weak_from_this()](const std::shared_ptr<OpenedNode>& opened) {
                  if (auto node = weak.lock()) node->ReaderOpened(opened);
                });
}

void HidrawNode::BeginGrace() {
  if (!readerWanted_) return;
  const uint64_t grace = ++grace_;
  opener_->At(NodeOpener::Clock::now() + CurrentOpenTimes().ReaderGrace, [weak = weak_from_this(), grace] {
    if (auto node = weak.lock()) node->GraceEnded(grace);
  });
}

void HidrawNode::ReaderOpened(const std::shared_ptr<OpenedNode>& opened) {
  int error = 0;
  const int fd = opened->Wait(error);  // done: this runs after the open
  {
    std::lock_guard lock(mutex_);
    const bool wanted = readerWanted_ && present_;
    // Not wanted, or a user who may not read the node (the handle's own open is refused the same
    // way): nothing more; the descriptor, if any, is closed as `opened` goes.
    if (!wanted || (fd < 0 && (error == EACCES || error == EPERM))) {
      readerOpening_ = false;
      return;
    }
  }
  // The pump is called without the node's lock: its thread takes the collections' locks while it
  // holds its own, and CreateFileW takes the node's while it holds a collection's. readerOpening_
  // stays set meanwhile, so no second open starts.
  uint64_t key = 0;
  if (fd >= 0)
    key =
        pump_->Add(std::make_shared<NodeReader>(opened, fd, weak_from_this(), longestInput_, usesReportIds_));
  {
    std::lock_guard lock(mutex_);
    readerOpening_ = false;
    if (key != 0 && readerWanted_ && present_) {
      readerKey_ = key;
      return;
    }
  }
  if (key != 0) {
    pump_->Remove(key);  // the node left or the grace period ended meanwhile
    return;
  }
  // The pump reads nothing: the node stays, and its reads fail with the pump's failure.
  if (pump_->Failure()) {
    FailPendingReads();
    return;
  }
  // The node cannot be read (it failed or left meanwhile), and its handles would wait for reports
  // that cannot come: they end with ERROR_DEVICE_NOT_CONNECTED, as when the pump loses a node; the
  // next scan takes the device in anew if it is still there.
  Remove();
}

void HidrawNode::GraceEnded(uint64_t grace) {
  uint64_t key = 0;
  {
    std::lock_guard lock(mutex_);
    if (grace != grace_ || readers_ + readOpens_ > 0) return;
    readerWanted_ = false;
    key = readerKey_.exchange(0);
  }
  if (key) pump_->Remove(key);
}

// A read that started waiting as the pump failed may have missed the pump's call to fail the reads
// waiting: the failure is set before that call, and looked at here after the read waits.
void HidrawNode::ReadStarted() {
  if (const uint64_t key = readerKey_.load()) pump_->ReadStarted(key);
  if (pump_->Failure()) FailPendingReads();
}

DWORD HidrawNode::InputFailure() const {
  const auto failure = pump_->Failure();
  if (!failure) return ERROR_SUCCESS;
  return winapi::NoteErrorCause(ERROR_GEN_FAILURE, failure->Text);
}

void HidrawNode::FailPendingReads() {
  if (!pump_->Failure()) return;
  for (const auto& collection : collections_) collection->FailPendingReads(ERROR_GEN_FAILURE);
}

std::vector<uint16_t> HidrawNode::LanguageIds() {
  {
    std::lock_guard lock(languageMutex_);
    if (languageIds_) return *languageIds_;
  }
  // A control transfer may take its whole timeout: no lock is held meanwhile, and two handles asking
  // at once both ask the device.
  std::vector<uint16_t> asked = NodeLanguageIds(devRoot_, node_, UsbStrings());
  std::lock_guard lock(languageMutex_);
  if (!languageIds_) languageIds_ = std::move(asked);
  return *languageIds_;
}

UsbDeviceStrings HidrawNode::UsbStrings() {
  {
    std::lock_guard lock(languageMutex_);
    if (usbStrings_) return *usbStrings_;
  }
  // Read while the device may still be being configured, they wait for that to end.
  UsbDeviceStrings read = ReadUsbStrings(node_);
  std::lock_guard lock(languageMutex_);
  if (!usbStrings_) usbStrings_ = std::move(read);
  return *usbStrings_;
}

// A reader that is only handling the previous report when the next comes is not behind: its next
// read starts waiting soon, and leaving the node to the drains would only cost two changes of the
// pump's set. One that left several reports waiting is.
bool HidrawNode::ReportsCanWait() const {
  constexpr size_t kReportsBehind = 4;
  size_t waiting = 0;
  for (const auto& collection : collections_) {
    if (collection->PendingReads() > 0) return false;
    waiting += collection->WaitingReports();
  }
  return waiting >= kReportsBehind;
}

void HidrawNode::DeliverInput(std::span<const uint8_t> report) {
  if (report.empty()) return;
  for (const auto& collection : collections_) {
    if (!collection->HasInputReport(report[0])) continue;
    collection->Deliver(report);
    return;
  }
}

}  // namespace hidraw
