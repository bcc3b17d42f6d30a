// winapi/hidraw/HidrawDevice.cpp - a hidraw node: opening, reading, writing, the HidD requests.
#include "winapi/hidraw/HidrawDevice.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "winapi/devices/HidNames.h"
#include "winapi/devices/HidRequests.h"
#include "winapi/hidraw/NodeProperties.h"
#include "winapi/kernel32/CodePages.h"
#include "winapi/devices/ShareAccess.h"
#include "winapi/kernel32/IoRequest.h"
#include "winapi/kernel32/PosixErrors.h"
#include "winapi/kernel32/ThreadContext.h"

namespace hidraw {
namespace devices = winapi::devices;
namespace {

// What a device answers when it refuses a request or lacks what is asked for.
constexpr DWORD kDeviceRefused = ERROR_GEN_FAILURE;

// A handle that asks for neither access still tries O_RDONLY, so a query-only open gets a
// descriptor when the node's permissions allow it. O_NONBLOCK is essential: ReadReport runs under
// the file's lock and relies on EAGAIN to say that no report is waiting. Without it an idle device
// would block the thread with that lock held.
int OpenFlags(const devices::ShareAccess::Open& share) {
  const int access = share.read && share.write ? O_RDWR : share.write ? O_WRONLY : O_RDONLY;
  return access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
}

std::u16string Utf16FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures, the second fills. UTF-16 units differ from UTF-8 bytes: "é" is 2
  // bytes but 1 unit, an emoji 4 bytes but 2 units. The explicit byte count keeps a terminator out
  // of the result.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      reinterpret_cast<LPWSTR>(out.data()), units);
  return out;
}

// The first non-empty text of the candidates, as UTF-16; empty when none has one.
std::u16string FirstText(std::initializer_list<const std::optional<std::string>*> candidates) {
  // Candidates come as pointers to spare copies, so what they point to must outlive the call. The
  // search stops at the first non-empty text, even if its conversion then yields nothing.
  for (const auto* candidate : candidates)
    if (*candidate && !(*candidate)->empty()) return Utf16FromUtf8(**candidate);
  return {};
}

// HIDIOCGFEATURE is a macro that encodes the buffer length in the request number. Wrapping it in a
// function gives GetReport a pointer it can call with the actual report size; the wrappers below
// serve the same end.
unsigned long GetFeatureCode(size_t length) { return HIDIOCGFEATURE(length); }
unsigned long SetFeatureCode(size_t length) { return HIDIOCSFEATURE(length); }
#ifdef HIDIOCGINPUT
unsigned long GetInputCode(size_t length) { return HIDIOCGINPUT(length); }
#else
constexpr HidrawDevice::IoctlCode GetInputCode = nullptr;
#endif
#ifdef HIDIOCSOUTPUT
unsigned long SetOutputCode(size_t length) { return HIDIOCSOUTPUT(length); }
#else
constexpr HidrawDevice::IoctlCode SetOutputCode = nullptr;
#endif

}  // namespace

// Watches one pending read's descriptor in the issuing thread's waits.
class PendingReadSource : public winapi::PollSource {
public:
  PendingReadSource(std::weak_ptr<HidrawFile> file, std::shared_ptr<NodeFd> fd)
      : file_(std::move(file)), fd_(std::move(fd)) {}
  int Fd() const override { return fd_->get(); }
  void OnReady(short) override {
    // The lock keeps the file alive while its reads are serviced; if the file is already gone, the
    // wake-up is ignored.
    if (auto file = file_.lock()) file->ServiceReads();
  }

private:
  // Weak because the file's pending_ queue owns this source: a strong pointer back would form a
  // cycle that keeps both alive.
  const std::weak_ptr<HidrawFile> file_;
  // Shared ownership keeps the descriptor open while a wait may still be polling it, even after
  // the file has let go.
  const std::shared_ptr<NodeFd> fd_;
};

NodeFd::~NodeFd() {
  if (fd_ >= 0) close(fd_);
}

// Walks the descriptor item by item instead of searching for the byte, because a data byte may
// happen to look like a Report ID prefix. An item cut off at the end moves the position past the
// end, which ends the loop.
bool DescriptorUsesReportIds(std::span<const uint8_t> descriptor) {
  size_t at = 0;
  while (at < descriptor.size()) {
    const uint8_t prefix = descriptor[at];
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (at + 1 >= descriptor.size()) return false;
      // Three bytes of header (prefix, size, tag) plus the data: a size byte of 2 advances by 5.
      at += 3 + descriptor[at + 1];
      continue;
    }
    // The low two bits code the data size as 0, 1, 2 or 4 bytes, so code 3 means 4. For example,
    // 0x27 carries 4 data bytes and the walk advances by 5, while 0x05 carries 1 and it advances
    // by 2.
    const size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    // The mask drops the size bits, leaving tag and type: 0x85, a Report ID with one data byte,
    // becomes 0x84.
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
    // These say that one transfer failed, not that the node is gone, so they must stay apart from
    // the disconnect group: StartWrite disconnects the whole file on ERROR_DEVICE_NOT_CONNECTED.
    case EPIPE:       // a stalled control request
    case EIO:
    case EPROTO:
    case ETIMEDOUT: return kDeviceRefused;
    default: return winapi::ErrorFromErrno(error);
  }
}

// ---- HidrawDevice ----------------------------------------------------------------------------------

std::shared_ptr<HidrawDevice> HidrawDevice::Make(ScannedNode node, DWORD devInst, uint32_t serial) {
  if (node.ReportDescriptor.empty()) return nullptr;
  auto parsed = hidparse::ParseReportDescriptor(node.ReportDescriptor);
  if (!parsed.Ok() || parsed.Collections.empty()) return nullptr;
  // Only the first top-level collection is kept; the capabilities and report lengths used for
  // every request come from it.
  hidparse::PreparsedDataPtr preparsed = std::move(parsed.Collections.front());
  HIDP_CAPS caps{};
  if (hidparse::HidP_GetCaps(preparsed.get(), &caps) != HIDP_STATUS_SUCCESS) return nullptr;
  // Worked out here because node is moved into the new device below.
  const bool usesIds = DescriptorUsesReportIds(node.ReportDescriptor);
  return std::make_shared<HidrawDevice>(std::move(node), devInst, serial, std::move(preparsed), caps,
                                        usesIds);
}

// Members initialise in the order the header declares them. node_ has to come first, since the
// instance ID and properties are built from it, and path_ needs instanceId_ before it.
HidrawDevice::HidrawDevice(ScannedNode node, DWORD devInst, uint32_t serial,
                           hidparse::PreparsedDataPtr preparsed, const HIDP_CAPS& caps,
                           bool usesReportIds)
    : node_(std::move(node)),
      devInst_(devInst),
      serial_(serial),
      instanceId_(NodeInstanceId(node_)),
      path_(devices::HidInterfacePath(instanceId_, u"")),
      preparsed_(std::move(preparsed)),
      caps_(caps),
      usesReportIds_(usesReportIds),
      properties_(std::make_shared<const devices::RegistryProperties>(
          NodeProperties(node_, caps_.UsagePage, caps_.Usage, serial_))) {}

winapi::PathOpenResult HidrawDevice::Open(const winapi::OpenParameters& parameters) {
  // Held for the whole open, so Remove either runs first and the open is turned away, or runs
  // later and finds the new file in files_ to disconnect.
  std::lock_guard lock(mutex_);
  if (!present_) return winapi::PathOpenResult::NotMine();
  if (DWORD error = devices::CheckDeviceDisposition(parameters.creationDisposition))
    return winapi::PathOpenResult::Failed(error);
  const auto share = devices::ShareAccess::FromParameters(parameters.desiredAccess, parameters.shareMode);
  // Checked before the node is opened but recorded only once the file exists, so a failed open
  // leaves no share entry behind.
  if (DWORD error = shareAccess_.Check(share)) return winapi::PathOpenResult::Failed(error);

  std::shared_ptr<NodeFd> fd;
  const int opened = open(node_.DevNode.c_str(), OpenFlags(share));
  if (opened >= 0) {
    fd = std::make_shared<NodeFd>(opened);
  } else if (share.read || share.write) {
    // Saved at once, before another call can overwrite errno.
    const int error = errno;
    return winapi::PathOpenResult::Failed(error == ENOENT ? DWORD{ERROR_FILE_NOT_FOUND}
                                                          : ErrorFromHidrawErrno(error));
  }  // else a query-only handle: what sysfs knows is answered without a descriptor

  // shared_from_this needs the device to be owned by a shared_ptr already, as Make arranges. The
  // file's reference then keeps the device alive.
  auto file = std::make_shared<HidrawFile>(shared_from_this(), std::move(fd), share);
  shareAccess_.Add(share);
  files_.push_back(file);
  return winapi::PathOpenResult::Opened(file);
}

// Undoes what Open recorded: the share entry and the place in files_. It must run once per opened
// file, or the share accounting no longer matches the open handles. Entries whose file has already
// expired are swept out too.
void HidrawDevice::FileClosed(const HidrawFile& file) {
  std::lock_guard lock(mutex_);
  shareAccess_.Remove(file.Share());
  std::erase_if(files_, [&](const std::weak_ptr<HidrawFile>& weak) {
    auto open = weak.lock();
    return !open || open.get() == &file;
  });
}

void HidrawDevice::Remove() {
  std::lock_guard lock(mutex_);
  // Cleared before the files are disconnected, so a request starting meanwhile already fails its
  // device check. One that passed the check earlier is caught by the file's own disconnected_
  // state.
  present_ = false;
  for (const auto& weak : files_)
    if (auto file = weak.lock()) file->Disconnect(ERROR_DEVICE_NOT_CONNECTED);
}

DWORD HidrawDevice::Connected() const {
  // Reads an atomic and takes no device lock, so files can ask without touching the lock order.
  return present_ ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}

DWORD HidrawDevice::Attributes(const HidrawFile& file, HIDD_ATTRIBUTES& attributes) const {
  if (DWORD error = file.Connected()) return error;
  attributes.Size = sizeof(HIDD_ATTRIBUTES);
  attributes.VendorID = node_.VendorID;
  attributes.ProductID = node_.ProductID;
  attributes.VersionNumber = node_.VersionNumber;  // hidraw does not carry it: the USB bcdDevice
  if (file.Fd() < 0) return ERROR_SUCCESS;  // a query-only handle: sysfs has the same identity
  hidraw_devinfo info{};
  if (ioctl(file.Fd(), HIDIOCGRAWINFO, &info) < 0) {
    // Not a hidraw descriptor (a stand-in node): sysfs has the same identity.
    return errno == ENODEV ? DWORD{ERROR_DEVICE_NOT_CONNECTED} : DWORD{ERROR_SUCCESS};
  }
  // The kernel's structure holds these as signed 16-bit values; the cast restores the unsigned ID,
  // so -32767 becomes 0x8001.
  attributes.VendorID = static_cast<USHORT>(info.vendor);
  attributes.ProductID = static_cast<USHORT>(info.product);
  return ERROR_SUCCESS;
}

DWORD HidrawDevice::PreparsedData(PHIDP_PREPARSED_DATA& preparsed) const {
  if (DWORD error = Connected()) return error;
  // The caller gets a copy of its own, so releasing it does not touch the data the device keeps.
  preparsed = hidparse::ClonePreparsedData(preparsed_.get());
  return preparsed ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD HidrawDevice::GetReport(const HidrawFile& file, IoctlCode request, void* buffer, ULONG length,
                              uint16_t reportLength) const {
  if (DWORD error = file.Connected()) return error;
  if (DWORD error = devices::CheckReportBuffer(buffer, length, reportLength)) return error;
  // A null request function means the kernel headers offer no such ioctl.
  if (!request) return ERROR_NOT_SUPPORTED;
  if (file.Fd() < 0) return ERROR_ACCESS_DENIED;
  // The kernel takes the report ID in byte 0 and answers with the report, ID byte first.
  std::vector<uint8_t> report(reportLength, 0);
  // The exchange uses a private buffer of exactly reportLength bytes, the size the request code
  // announces. The caller's buffer is written only after the ioctl succeeds, so a refused request
  // leaves it as it was.
  report[0] = static_cast<const uint8_t*>(buffer)[0];
  const int got = ioctl(file.Fd(), request(report.size()), report.data());
  if (got < 0) return ErrorFromHidrawErrno(errno);
  // Only the bytes the kernel answered are passed on: 9 bytes returned for a 65-byte report give a
  // 9-byte span.
  const auto whole = devices::FitReport(std::span(report).first(std::min<size_t>(got, report.size())),
                                        reportLength);
  std::memcpy(buffer, whole.data(), whole.size());
  return ERROR_SUCCESS;
}

DWORD HidrawDevice::SetReport(const HidrawFile& file, IoctlCode request, const void* buffer,
                              ULONG length, uint16_t reportLength) const {
  if (DWORD error = file.Connected()) return error;
  if (DWORD error = devices::CheckReportBuffer(buffer, length, reportLength)) return error;
  if (!request) return ERROR_NOT_SUPPORTED;
  if (file.Fd() < 0) return ERROR_ACCESS_DENIED;
  // One whole report, ID byte first (0 for a device without report IDs), as hidraw takes it.
  std::vector<uint8_t> report(static_cast<const uint8_t*>(buffer),
                              static_cast<const uint8_t*>(buffer) + reportLength);
  if (ioctl(file.Fd(), request(report.size()), report.data()) < 0) return ErrorFromHidrawErrno(errno);
  return ERROR_SUCCESS;
}

DWORD HidrawDevice::GetFeature(const HidrawFile& file, void* buffer, ULONG length) const {
  return GetReport(file, GetFeatureCode, buffer, length, caps_.FeatureReportByteLength);
}

DWORD HidrawDevice::SetFeature(const HidrawFile& file, const void* buffer, ULONG length) const {
  return SetReport(file, SetFeatureCode, buffer, length, caps_.FeatureReportByteLength);
}

DWORD HidrawDevice::GetInputReport(const HidrawFile& file, void* buffer, ULONG length) const {
  return GetReport(file, GetInputCode, buffer, length, caps_.InputReportByteLength);
}

DWORD HidrawDevice::SetOutputReport(const HidrawFile& file, const void* buffer, ULONG length) const {
  return SetReport(file, SetOutputCode, buffer, length, caps_.OutputReportByteLength);
}

DWORD HidrawDevice::String(StringKind kind, void* buffer, ULONG length) const {
  if (DWORD error = Connected()) return error;
  // Empty names become nullopt to match the optional USB strings, so FirstText can treat them
  // alike.
  const std::optional<std::string> hidName =
      node_.HidName.empty() ? std::nullopt : std::optional(node_.HidName);
  const std::optional<std::string> hidUniq =
      node_.HidUniq.empty() ? std::nullopt : std::optional(node_.HidUniq);
  std::u16string text;
  switch (kind) {
    case StringKind::Manufacturer: text = FirstText({&node_.UsbManufacturer}); break;
    case StringKind::Product: text = FirstText({&node_.UsbProduct, &hidName}); break;
    case StringKind::SerialNumber: text = FirstText({&node_.UsbSerial, &hidUniq}); break;
  }
  // Covers a string the device lacks as well as one that could not be converted. Manufacturer has
  // no fallback, so it ends here whenever the USB string is missing.
  if (text.empty()) return kDeviceRefused;
  return devices::CopyHidString(text, buffer, length);
}

// ---- HidrawFile ------------------------------------------------------------------------------------

HidrawFile::HidrawFile(std::shared_ptr<HidrawDevice> device, std::shared_ptr<NodeFd> fd,
                       const devices::ShareAccess::Open& share)
    : device_(std::move(device)),
      fd_(std::move(fd)),
      share_(share),
      numInputBuffers_(devices::kDefaultInputBuffers) {}

std::weak_ptr<HidrawFile> HidrawFile::Weak() {
  return std::static_pointer_cast<HidrawFile>(shared_from_this());
}

DWORD HidrawFile::Connected() const {
  // Two sources are needed: the device knows of a removal, while the file may have seen a read or
  // write fail before any removal was announced.
  if (DWORD error = device_->Connected()) return error;
  std::lock_guard lock(mutex_);
  return disconnected_;
}

HidrawFile::ReadOutcome HidrawFile::ReadReport(std::vector<uint8_t>& report, DWORD& error) {
  const uint16_t length = device_->Caps().InputReportByteLength;
  // Zero-filled each time, so a report shorter than the full length is padded with zeros and byte
  // 0 is already 0 for a device without IDs.
  report.assign(length, 0);
  // hidraw leaves out the report ID of a device without IDs; the system delivers it as 0.
  const size_t skip = device_->UsesReportIds() ? 0 : 1;
  // With a length of 9 and no report IDs, up to 8 bytes land at offset 1; with IDs, up to 9 land
  // at offset 0.
  const ssize_t got = read(Fd(), report.data() + skip, length - skip);
  if (got > 0) return ReadOutcome::Report;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return ReadOutcome::Nothing;
  // End of file or a failing node: the device is gone (hidraw answers EIO once it is).
  error = ERROR_DEVICE_NOT_CONNECTED;
  return ReadOutcome::Gone;
}

// Either completes the request at once from a waiting report or queues it for ServiceReads. An
// error is returned without completing the request.
DWORD HidrawFile::StartRead(const std::shared_ptr<winapi::IoRequest>& request) {
  if (DWORD error = device_->Connected()) return error;
  const uint16_t length = device_->Caps().InputReportByteLength;
  // Zero means the device has no input reports, so there is nothing to read however large the
  // buffer is.
  if (length == 0) return ERROR_INVALID_FUNCTION;
  if (request->Length() < length) return ERROR_INVALID_USER_BUFFER;
  if (Fd() < 0) return ERROR_ACCESS_DENIED;

  std::lock_guard lock(mutex_);
  // Checked again under the lock: a Disconnect that ran since the first check has already emptied
  // the queue, and a read added now would never be completed by it.
  if (disconnected_) return disconnected_;
  if (pending_.empty()) {  // else older reads take the next reports first
    std::vector<uint8_t> report;
    DWORD error = 0;
    switch (ReadReport(report, error)) {
      case ReadOutcome::Report:
        request->CompleteRead(ERROR_SUCCESS, report);
        return ERROR_SUCCESS;
      case ReadOutcome::Gone:
        // The queue is empty here, so this just records the error for later requests; the current
        // one gets it as the return value.
        DisconnectLocked(error);
        return error;
      case ReadOutcome::Nothing: break;
    }
  }
  // Each pending read has its own source, registered with the thread that issued it, because
  // several threads may be waiting on the same file.
  auto source = std::make_shared<PendingReadSource>(Weak(), fd_);
  pending_.push_back({request, source});
  request->Owner()->AddPollSource(source);
  return ERROR_SUCCESS;
}

// Completes reads in queue order until no report is left. Whichever issuing thread wakes, the
// oldest read gets the report, even if it belongs to another thread.
void HidrawFile::ServiceReads() {
  std::lock_guard lock(mutex_);
  while (!pending_.empty()) {
    // A copy, because pop_front destroys the queued entry while its request and source are still
    // needed.
    const PendingRead front = pending_.front();
    // Dropped before reading the node, or a report would be taken from the kernel for a request
    // that can no longer receive it.
    if (!front.request->IsPending()) {  // cancelled; RequestCancelled may not have run yet
      pending_.pop_front();
      Forget(front);
      continue;
    }
    std::vector<uint8_t> report;
    DWORD error = 0;
    const ReadOutcome outcome = ReadReport(report, error);
    if (outcome == ReadOutcome::Nothing) return;
    if (outcome == ReadOutcome::Gone) return DisconnectLocked(error);
    // The entry and its poll source go before completion, so a completed request is no longer in
    // the queue.
    pending_.pop_front();
    Forget(front);
    front.request->CompleteRead(ERROR_SUCCESS, report);
  }
}

void HidrawFile::Forget(const PendingRead& pending) {
  pending.request->Owner()->RemovePollSource(*pending.source);
}

void HidrawFile::DisconnectLocked(DWORD error) {
  // The first error sticks and is what later requests report. The caller must hold mutex_.
  if (!disconnected_) disconnected_ = error;
  while (!pending_.empty()) {
    const PendingRead front = pending_.front();
    pending_.pop_front();
    Forget(front);
    front.request->CompleteRead(error, {});
  }
}

void HidrawFile::Disconnect(DWORD error) {
  std::lock_guard lock(mutex_);
  DisconnectLocked(error);
}

void HidrawFile::Flush() {
  // A handle not opened for reading has no reports to drop. Pending reads stay queued, as only the
  // node's waiting reports are discarded.
  if (Fd() < 0 || !share_.read) return;
  std::lock_guard lock(mutex_);
  std::vector<uint8_t> report;
  DWORD error = 0;
  // The kernel holds at most a few dozen reports per descriptor; the bound guards a chatty device.
  for (int i = 0; i < 1024 && ReadReport(report, error) == ReadOutcome::Report; ++i) {}
}

DWORD HidrawFile::StartWrite(const std::shared_ptr<winapi::IoRequest>& request) {
  if (DWORD error = Connected()) return error;
  const uint16_t length = device_->Caps().OutputReportByteLength;
  if (length == 0) return ERROR_INVALID_FUNCTION;
  const auto data = request->WriteData();
  if (data.size() < length) return ERROR_INVALID_USER_BUFFER;
  if (Fd() < 0) return ERROR_ACCESS_DENIED;
  // One whole report, report ID byte first: hidraw takes the 0 byte of a device without IDs too.
  const ssize_t written = write(Fd(), data.data(), length);
  if (written < 0) {
    const DWORD error = ErrorFromHidrawErrno(errno);
    // Connected has released the file's lock by now, so Disconnect can take it. Other failures,
    // such as a stalled EPIPE, fail this write alone and leave pending reads queued.
    if (error == ERROR_DEVICE_NOT_CONNECTED) Disconnect(error);
    return error;
  }
  request->CompleteWrite(ERROR_SUCCESS, static_cast<DWORD>(written));
  return ERROR_SUCCESS;
}

void HidrawFile::RequestCancelled(const std::shared_ptr<winapi::IoRequest>& request) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const PendingRead& pending) { return pending.request == request; });
  // ServiceReads or a disconnect may have removed the entry first; then there is nothing left to
  // undo.
  if (found == pending_.end()) return;
  Forget(*found);
  pending_.erase(found);
}

void HidrawFile::Closed() {
  {
    // The scope ends before FileClosed takes the device's lock. Remove locks the device and then
    // each file, so holding the file's lock across that call could deadlock the two.
    std::lock_guard lock(mutex_);
    for (const auto& pending : pending_) Forget(pending);
    pending_.clear();
  }
  device_->FileClosed(*this);
}

}  // namespace hidraw
