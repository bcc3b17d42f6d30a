// winapi/sim/SimDevice.cpp - a simulated interface: opening, reports, HidD answers, removal.
#include "winapi/sim/SimDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "winapi/devices/HidRequests.h"
#include "winapi/kernel32/FileApi.h"
#include "winapi/devices/ShareAccess.h"
#include "winapi/kernel32/IoRequest.h"

namespace sim {
namespace devices = winapi::devices;
namespace {

// What a device answers when it refuses a request (a stalled control transfer on a real one).
constexpr DWORD kDeviceRefused = ERROR_GEN_FAILURE;

DWORD FindAnswer(const std::map<uint8_t, std::vector<uint8_t>>& answers, void* buffer,
                 uint16_t reportLength) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  const auto answer = answers.find(bytes[0]);
  if (answer == answers.end()) return kDeviceRefused;
  const auto report = devices::FitReport(answer->second, reportLength);
  std::memcpy(bytes, report.data(), report.size());
  return ERROR_SUCCESS;
}

std::span<const uint8_t> WholeReport(const void* buffer, uint16_t reportLength) {
  return {static_cast<const uint8_t*>(buffer), reportLength};
}

}  // namespace

// ---- SimDevice -------------------------------------------------------------------------------------

SimDevice::SimDevice(DeviceId id, DeviceSpec spec, hidparse::PreparsedDataPtr preparsed,
                     const HIDP_CAPS& caps, std::shared_ptr<SimNode> node, std::u16string path)
    : id_(id),
      path_(std::move(path)),
      node_(std::move(node)),
      preparsed_(std::move(preparsed)),
      caps_(caps),
      spec_(std::move(spec)) {}

winapi::PathOpenResult SimDevice::Open(const winapi::OpenParameters& parameters) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return winapi::PathOpenResult::NotMine();
  ++counters_.CreateFileCalls;
  if (DWORD error = devices::CheckDeviceDisposition(parameters.creationDisposition))
    return winapi::PathOpenResult::Failed(error);
  if (spec_.Faults.OpenFails) return winapi::PathOpenResult::Failed(spec_.Faults.OpenError);
  const auto share = devices::ShareAccess::FromParameters(parameters.desiredAccess, parameters.shareMode);
  const bool readWrite = share.read || share.write;
  if (readWrite && spec_.Faults.ReadWriteOpenFails)
    return winapi::PathOpenResult::Failed(ERROR_ACCESS_DENIED);
  if (DWORD error = shareAccess_.Check(share)) return winapi::PathOpenResult::Failed(error);

  auto file = std::make_shared<SimFile>(shared_from_this(), parameters);
  shareAccess_.Add(share);
  files_.push_back(file);
  ++counters_.OpenHandles;
  ++(readWrite ? counters_.ReadWriteOpens : counters_.QueryOnlyOpens);
  return winapi::PathOpenResult::Opened(file);
}

void SimDevice::FileClosed(const SimFile& file) {
  std::lock_guard lock(mutex_);
  shareAccess_.Remove(file.Share());
  --counters_.OpenHandles;
  std::erase_if(files_, [&](const std::weak_ptr<SimFile>& weak) {
    auto open = weak.lock();
    return !open || open.get() == &file;
  });
}

void SimDevice::Unplug() {
  std::lock_guard lock(mutex_);
  plugged_ = false;
  for (const auto& weak : files_)
    if (auto file = weak.lock()) file->Queue().Disconnect(ERROR_DEVICE_NOT_CONNECTED);
}

void SimDevice::SendInput(std::span<const uint8_t> report) {
  if (!plugged_ || caps_.InputReportByteLength == 0) return;
  const auto whole = devices::FitReport(report, caps_.InputReportByteLength);
  std::lock_guard lock(mutex_);
  for (const auto& weak : files_) {
    auto file = weak.lock();
    if (file && file->HasReadAccess()) file->Queue().Deliver(whole);
  }
}

std::vector<std::vector<uint8_t>> SimDevice::TakeOutput() {
  std::lock_guard lock(mutex_);
  return std::exchange(output_, {});
}

std::vector<std::vector<uint8_t>> SimDevice::TakeFeatureWrites() {
  std::lock_guard lock(mutex_);
  return std::exchange(featureWrites_, {});
}

void SimDevice::SetFeatureReport(std::span<const uint8_t> report) {
  if (report.empty()) return;
  std::lock_guard lock(mutex_);
  spec_.FeatureReports[report[0]].assign(report.begin(), report.end());
}

void SimDevice::SetInputReport(std::span<const uint8_t> report) {
  if (report.empty()) return;
  std::lock_guard lock(mutex_);
  spec_.InputReports[report[0]].assign(report.begin(), report.end());
}

void SimDevice::SetFaults(const DeviceFaults& faults) {
  std::lock_guard lock(mutex_);
  spec_.Faults = faults;
}

DeviceFaults SimDevice::Faults() const {
  std::lock_guard lock(mutex_);
  return spec_.Faults;
}

DeviceCounters SimDevice::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

DWORD SimDevice::Connected() const {
  return plugged_ ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}

DWORD SimDevice::Attributes(HIDD_ATTRIBUTES& attributes) const {
  if (DWORD error = Connected()) return error;
  std::lock_guard lock(mutex_);
  if (spec_.Faults.AttributesFail) return kDeviceRefused;
  attributes.Size = sizeof(HIDD_ATTRIBUTES);
  attributes.VendorID = spec_.VendorID;
  attributes.ProductID = spec_.ProductID;
  attributes.VersionNumber = spec_.VersionNumber;
  return ERROR_SUCCESS;
}

DWORD SimDevice::PreparsedData(PHIDP_PREPARSED_DATA& preparsed) const {
  if (DWORD error = Connected()) return error;
  preparsed = hidparse::ClonePreparsedData(preparsed_.get());
  return preparsed ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD SimDevice::GetFeature(void* buffer, ULONG length) const {
  if (DWORD error = Connected()) return error;
  if (DWORD error = devices::CheckReportBuffer(buffer, length, caps_.FeatureReportByteLength))
    return error;
  std::lock_guard lock(mutex_);
  return FindAnswer(spec_.FeatureReports, buffer, caps_.FeatureReportByteLength);
}

DWORD SimDevice::SetFeature(const void* buffer, ULONG length) {
  if (DWORD error = Connected()) return error;
  if (DWORD error = devices::CheckReportBuffer(buffer, length, caps_.FeatureReportByteLength))
    return error;
  const auto report = WholeReport(buffer, caps_.FeatureReportByteLength);
  std::lock_guard lock(mutex_);
  featureWrites_.emplace_back(report.begin(), report.end());
  spec_.FeatureReports[report[0]].assign(report.begin(), report.end());
  return ERROR_SUCCESS;
}

DWORD SimDevice::GetInputReport(void* buffer, ULONG length) const {
  if (DWORD error = Connected()) return error;
  if (DWORD error = devices::CheckReportBuffer(buffer, length, caps_.InputReportByteLength))
    return error;
  std::lock_guard lock(mutex_);
  return FindAnswer(spec_.InputReports, buffer, caps_.InputReportByteLength);
}

DWORD SimDevice::SetOutputReport(const void* buffer, ULONG length) {
  if (DWORD error = Connected()) return error;
  if (DWORD error = devices::CheckReportBuffer(buffer, length, caps_.OutputReportByteLength))
    return error;
  return RecordOutput(WholeReport(buffer, caps_.OutputReportByteLength));
}

DWORD SimDevice::Write(std::span<const BYTE> data, DWORD& written) {
  written = 0;
  if (DWORD error = Connected()) return error;
  if (caps_.OutputReportByteLength == 0) return ERROR_INVALID_FUNCTION;
  if (data.size() < caps_.OutputReportByteLength) return ERROR_INVALID_USER_BUFFER;
  written = caps_.OutputReportByteLength;
  return RecordOutput(data.first(caps_.OutputReportByteLength));
}

DWORD SimDevice::RecordOutput(std::span<const uint8_t> report) {
  std::lock_guard lock(mutex_);
  output_.emplace_back(report.begin(), report.end());
  return ERROR_SUCCESS;
}

DWORD SimDevice::PhysicalDescriptor(void* buffer, ULONG length, DWORD* copied) const {
  if (DWORD error = Connected()) return error;
  std::lock_guard lock(mutex_);
  if (!spec_.PhysicalDescriptor) return kDeviceRefused;
  DWORD error = devices::CopyPhysicalDescriptor(*spec_.PhysicalDescriptor, buffer, length);
  if (copied && error == ERROR_SUCCESS) *copied = static_cast<DWORD>(spec_.PhysicalDescriptor->size());
  return error;
}

DWORD SimDevice::String(StringKind kind, void* buffer, ULONG length) const {
  if (DWORD error = Connected()) return error;
  std::lock_guard lock(mutex_);
  if (spec_.Faults.StringsFail) return kDeviceRefused;
  const std::u16string& text = kind == StringKind::Manufacturer ? spec_.Manufacturer
                               : kind == StringKind::Product    ? spec_.Product
                                                                : spec_.SerialNumber;
  if (text.empty()) return kDeviceRefused;
  return devices::CopyHidString(text, buffer, length);
}

DWORD SimDevice::IndexedString(ULONG index, void* buffer, ULONG length) const {
  if (DWORD error = Connected()) return error;
  if (index > 0xFF) return ERROR_INVALID_PARAMETER;  // a USB string index is one byte
  std::lock_guard lock(mutex_);
  if (spec_.Faults.StringsFail) return kDeviceRefused;
  if (index == 0) {
    if (spec_.LanguageIDs.empty()) return kDeviceRefused;
    return devices::CopyLanguageIds(spec_.LanguageIDs, buffer, length);
  }
  const auto text = spec_.IndexedStrings.find(static_cast<uint8_t>(index));
  if (text == spec_.IndexedStrings.end()) return kDeviceRefused;
  return devices::CopyHidString(text->second, buffer, length);
}

// ---- SimFile ---------------------------------------------------------------------------------------

SimFile::SimFile(std::shared_ptr<SimDevice> device, const winapi::OpenParameters& parameters)
    : device_(std::move(device)),
      share_(devices::ShareAccess::FromParameters(parameters.desiredAccess, parameters.shareMode)),
      queue_(device_->Caps().InputReportByteLength) {}

DWORD SimFile::StartRead(const std::shared_ptr<winapi::IoRequest>& request) {
  return queue_.StartRead(request);
}

DWORD SimFile::StartWrite(const std::shared_ptr<winapi::IoRequest>& request) {
  DWORD written = 0;
  DWORD error = device_->Write(request->WriteData(), written);
  if (error != ERROR_SUCCESS) return error;
  request->CompleteWrite(ERROR_SUCCESS, written);
  return ERROR_SUCCESS;
}

void SimFile::RequestCancelled(const std::shared_ptr<winapi::IoRequest>& request) {
  queue_.Cancelled(request);
}

void SimFile::Closed() { device_->FileClosed(*this); }

}  // namespace sim
