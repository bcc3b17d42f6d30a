// winapi/devices/HidCollection.cpp - a collection's interface: opening handles, delivering input
// reports to their rings, removal.
#include "winapi/devices/HidCollection.h"

#include <algorithm>
#include <cstring>

#include "winapi/devices/ArrivalOrder.h"
#include "winapi/devices/HidFile.h"

namespace winapi::devices {
namespace {

// The report IDs of the collection's input fields, from its button and value caps.
std::vector<uint8_t> InputReportIds(PHIDP_PREPARSED_DATA preparsed, const HIDP_CAPS& caps) {
  std::vector<uint8_t> ids;
  if (caps.NumberInputButtonCaps) {
    std::vector<HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
    // count goes in as the array's capacity and comes back as the number of entries filled, so the
    // loop trusts count and not the vector's size.
    uint16_t count = caps.NumberInputButtonCaps;
    if (hidparse::HidP_GetButtonCaps(HidP_Input, buttons.data(), &count, preparsed) == HIDP_STATUS_SUCCESS)
      for (uint16_t i = 0; i < count; ++i) ids.push_back(buttons[i].ReportID);
  }
  if (caps.NumberInputValueCaps) {
    std::vector<HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
    uint16_t count = caps.NumberInputValueCaps;
    if (hidparse::HidP_GetValueCaps(HidP_Input, values.data(), &count, preparsed) == HIDP_STATUS_SUCCESS)
      for (uint16_t i = 0; i < count; ++i) ids.push_back(values[i].ReportID);
  }
  // One report ID can come from several button and value caps, so IDs gathered as 3, 1, 3 become
  // 1, 3. HasInputReport's binary search depends on this order.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

// preparsedSize_ is measured from the member, since the parameter has already been moved from;
// preparsed_ must therefore stay declared before it. With all-zero caps no report IDs are gathered
// and whole_ stays empty, which makes Deliver drop every report.
HidCollection::HidCollection(std::u16string path, hidparse::PreparsedDataPtr preparsed,
                             std::weak_ptr<HidDevicePort> port)
    : path_(std::move(path)),
      preparsed_(std::move(preparsed)),
      preparsedSize_(hidparse::PreparsedDataSize(preparsed_.get())),
      port_(std::move(port)) {
  hidparse::HidP_GetCaps(preparsed_.get(), &caps_);
  inputReportIds_ = InputReportIds(preparsed_.get(), caps_);
  whole_.resize(caps_.InputReportByteLength);
}

bool HidCollection::HasInputReport(uint8_t reportId) const {
  return std::binary_search(inputReportIds_.begin(), inputReportIds_.end(), reportId);
}

PathOpenResult HidCollection::Open(const OpenParameters& parameters) {
  auto port = port_.lock();
  // This check without the lock only answers early; the one that counts is repeated below under
  // the lock.
  if (!port || !present_) return PathOpenResult::NotMine();
  if (DWORD error = CheckDeviceDisposition(parameters.creationDisposition))
    return PathOpenResult::Failed(error);
  const auto share = ShareAccess::FromParameters(parameters.desiredAccess, parameters.shareMode);
  {
    std::lock_guard lock(mutex_);
    if (!present_) return PathOpenResult::NotMine();
    if (DWORD error = shareAccess_.Check(share)) return PathOpenResult::Failed(error);
    // Check and Add happen under one hold of the lock, so two opens that exclude each other cannot
    // both pass while the port is still opening.
    shareAccess_.Add(share);  // this open's, while the port opens
  }
  // Without the lock: the port may wait for another thread that needs it (one removing the
  // collection as the device left).
  std::unique_ptr<HidDeviceIo> io;
  const DWORD error = port->OpenIo(share, io);
  std::shared_ptr<HidFile> file;
  {
    std::lock_guard lock(mutex_);
    if (error != ERROR_SUCCESS) {
      // The port refused, so the share reservation is given back; otherwise later opens would be
      // checked against a handle that never existed.
      shareAccess_.Remove(share);
      return PathOpenResult::Failed(error);
    }
    file = std::make_shared<HidFile>(shared_from_this(), std::move(io), share);
    files_.push_back(file.get());
    // Removed meanwhile: the handle is made, and answers as every handle of a device that left.
    if (!present_) file->Disconnect(ERROR_DEVICE_NOT_CONNECTED);
  }
  // Told only once the file is in files_, so reports the provider starts to send because of this
  // call find the new ring. FileClosed sends the matching -1.
  if (share.read) port->ReadersChanged(+1);
  return PathOpenResult::Opened(file);
}

// Both HidFile::Closed and the destructor come here. Whichever is second no longer finds the file
// and returns before the share and the reader count are released again.
void HidCollection::FileClosed(const HidFile& file) {
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find(files_.begin(), files_.end(), &file);
    if (found == files_.end()) return;
    files_.erase(found);
    shareAccess_.Remove(file.Share());
  }
  if (!file.Share().read) return;
  if (auto port = port_.lock()) port->ReadersChanged(-1);
}

void HidCollection::Deliver(std::span<const uint8_t> report) {
  if (whole_.empty() || !present_) return;
  std::lock_guard lock(mutex_);
  // With a collection length of 8, a 5-byte report is copied and followed by 3 zeros, and a
  // 10-byte one loses its last 2 bytes. The fill also clears what the previous report left in
  // whole_.
  const size_t copied = std::min(report.size(), whole_.size());
  std::memcpy(whole_.data(), report.data(), copied);
  std::fill(whole_.begin() + static_cast<std::ptrdiff_t>(copied), whole_.end(), uint8_t{0});
  // Taken once per report, so every ring records the same arrival number for it.
  const uint64_t arrival = NextArrival();
  for (HidFile* file : files_)
    if (file->Share().read) file->Queue().Deliver(whole_, arrival);
}

size_t HidCollection::PendingReads() const {
  std::lock_guard lock(mutex_);
  size_t pending = 0;
  for (HidFile* file : files_) pending += file->Queue().PendingReads();
  return pending;
}

size_t HidCollection::WaitingReports() const {
  std::lock_guard lock(mutex_);
  size_t waiting = 0;
  for (HidFile* file : files_) waiting += file->Queue().Waiting();
  return waiting;
}

// A single false from WantsReadStarted is remembered for the collection's life. Relaxed order is
// enough because the flag guards no other data: a thread that sees it late merely asks the port
// once more.
void HidCollection::ReadStarted() {
  if (readStartedIgnored_.load(std::memory_order_relaxed)) return;
  auto port = port_.lock();
  if (!port) return;
  if (port->WantsReadStarted())
    port->ReadStarted();
  else
    readStartedIgnored_.store(true, std::memory_order_relaxed);
}

void HidCollection::FailPendingReads(DWORD error) {
  std::lock_guard lock(mutex_);
  for (HidFile* file : files_) file->Queue().FailPendingReads(error);
}

// present_ changes under the lock Open uses, so a concurrent open either has its file in files_
// already and is disconnected here, or sees present_ false when it next takes the lock.
void HidCollection::Remove() {
  std::lock_guard lock(mutex_);
  present_ = false;
  for (HidFile* file : files_) file->Disconnect(ERROR_DEVICE_NOT_CONNECTED);
}

}  // namespace winapi::devices
