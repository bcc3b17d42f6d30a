// winapi/sim/SimDevice.cpp - a simulated interface: opening, reports, answers, removal.
#include "winapi/sim/SimDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "winapi/kernel32/LastError.h"

namespace sim {
namespace devices = winapi::devices;
namespace {

// What a device answers when it refuses a request (a stalled control transfer on a real one).
constexpr DWORD kDeviceRefused = ERROR_GEN_FAILURE;
// A report ID the collection does not declare for the report's type: the class driver refuses the
// request before the device is asked.
constexpr DWORD kNotTheCollectionsReport = ERROR_INVALID_PARAMETER;

// The report IDs of the collection's fields of one report type, from its button and value caps.
std::set<uint8_t> DeclaredReportIds(PHIDP_PREPARSED_DATA preparsed, HIDP_REPORT_TYPE type) {
  HIDP_CAPS caps{};
  hidparse::HidP_GetCaps(preparsed, &caps);
  // Both arrays are indexed by HIDP_REPORT_TYPE, so their order must stay input (0), output (1),
  // feature (2).
  const USHORT buttonCount[] = {caps.NumberInputButtonCaps, caps.NumberOutputButtonCaps, caps.NumberFeatureButtonCaps};
  const USHORT valueCount[] = {caps.NumberInputValueCaps, caps.NumberOutputValueCaps, caps.NumberFeatureValueCaps};
  std::set<uint8_t> ids;
  std::vector<HIDP_BUTTON_CAPS> buttons(buttonCount[type]);
  USHORT count = buttonCount[type];
  // count goes in as the array's capacity and comes back as the number of entries filled. The set
  // folds repeats: button caps with IDs 1 and 1 and a value cap with ID 2 give {1, 2}. A
  // collection without report IDs yields {0}, which matches the leading zero byte of its reports.
  if (count && hidparse::HidP_GetButtonCaps(type, buttons.data(), &count, preparsed) == HIDP_STATUS_SUCCESS)
    for (USHORT i = 0; i < count; ++i) ids.insert(buttons[i].ReportID);
  std::vector<HIDP_VALUE_CAPS> values(valueCount[type]);
  // The button call may have changed count, so it is loaded again with the value capacity.
  count = valueCount[type];
  if (count && hidparse::HidP_GetValueCaps(type, values.data(), &count, preparsed) == HIDP_STATUS_SUCCESS)
    for (USHORT i = 0; i < count; ++i) ids.insert(values[i].ReportID);
  return ids;
}

}  // namespace

// One handle's way to the simulated device: answers from the device's spec, writes into its record.
class SimDeviceIo : public devices::HidDeviceIo {
public:
  // The handle shares ownership of the device, so its record and counters outlive an unplug until
  // the last handle closes.
  explicit SimDeviceIo(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}
  ~SimDeviceIo() override {
    // Balances the increment in OpenIo. The lock is released at the end of this body, before
    // device_ is destroyed, so the mutex still exists even when this was the last owner.
    std::lock_guard lock(device_->mutex_);
    --device_->counters_.OpenHandles;
  }

  DWORD Identity(devices::HidIdentity& identity) override {
    std::lock_guard lock(device_->mutex_);
    const DeviceSpec& spec = device_->spec_;
    if (spec.Faults.AttributesFail) return kDeviceRefused;
    identity = {spec.VendorID, spec.ProductID, spec.VersionNumber};
    return ERROR_SUCCESS;
  }

  DWORD GetReport(devices::HidReportType type, std::span<uint8_t> report, size_t& answered) override {
    // An undeclared ID is refused first, so such a request never waits on the unanswered switch.
    // The report must hold at least its ID byte.
    if (!device_->Declares(type, report[0])) return kNotTheCollectionsReport;
    // Must run before the lock below: the wait takes the same mutex itself, and holding it
    // throughout would keep SetFaults from clearing the switch.
    if (DWORD error = WaitWhileUnanswered()) return error;
    std::lock_guard lock(device_->mutex_);
    const auto& answers = type == devices::HidReportType::Feature ? device_->spec_.FeatureReports
                                                                  : device_->spec_.InputReports;
    const auto answer = answers.find(report[0]);
    if (answer == answers.end())
      return winapi::NoteErrorCause(kDeviceRefused, std::string("simulated device: no answer for ") +
                                                        (type == devices::HidReportType::Feature ? "feature" : "input") +
                                                        " report " + std::to_string(report[0]));
    // With an 8-byte buffer, a 3-byte answer is copied, followed by 5 zeros, and answered becomes
    // 3; a 10-byte answer is cut and answered becomes 8.
    const size_t copied = std::min(answer->second.size(), report.size());
    std::copy_n(answer->second.begin(), copied, report.begin());
    std::fill(report.begin() + static_cast<std::ptrdiff_t>(copied), report.end(), uint8_t{0});
    answered = copied;
    return ERROR_SUCCESS;
  }

  DWORD SetReport(devices::HidReportType type, std::span<const uint8_t> report) override {
    std::lock_guard lock(device_->mutex_);
    if (type == devices::HidReportType::Output) {
      device_->output_.emplace_back(report.begin(), report.end());
      return ERROR_SUCCESS;
    }
    // Declares is called with mutex_ held here and without it in GetReport, so it must not lock.
    if (!device_->Declares(type, report[0])) return kNotTheCollectionsReport;
    device_->featureWrites_.emplace_back(report.begin(), report.end());
    // The write becomes the next GetReport answer, at its own length. It also creates a missing
    // entry, so a declared ID that was refused before answers from now on.
    device_->spec_.FeatureReports[report[0]].assign(report.begin(), report.end());
    return ERROR_SUCCESS;
  }

  DWORD WriteReport(std::span<const uint8_t> report) override {
    return SetReport(devices::HidReportType::Output, report);
  }

  DWORD GetString(devices::HidStringKind kind, uint32_t index, std::u16string& text) override {
    std::lock_guard lock(device_->mutex_);
    const DeviceSpec& spec = device_->spec_;
    if (spec.Faults.StringsFail) return kDeviceRefused;
    switch (kind) {
      case devices::HidStringKind::Manufacturer: text = spec.Manufacturer; break;
      case devices::HidStringKind::Product: text = spec.Product; break;
      case devices::HidStringKind::SerialNumber: text = spec.SerialNumber; break;
      case devices::HidStringKind::Indexed:
        if (index == 0) {
          // Each 16-bit language ID becomes one UTF-16 code unit of the result.
          text.assign(spec.LanguageIDs.begin(), spec.LanguageIDs.end());
          break;
        }
        // An index without a string leaves text untouched, so the caller must pass it in empty to
        // get the refusal below.
        if (const auto found = spec.IndexedStrings.find(static_cast<uint8_t>(index));
            found != spec.IndexedStrings.end())
          text = found->second;
        break;
    }
    // An empty string counts as one the device does not have.
    return text.empty() ? kDeviceRefused : ERROR_SUCCESS;
  }

  DWORD GetPhysicalDescriptor(std::vector<uint8_t>& descriptor) override {
    std::lock_guard lock(device_->mutex_);
    // Only an absent descriptor is refused; one that is present but empty succeeds with no bytes.
    if (!device_->spec_.PhysicalDescriptor) return kDeviceRefused;
    descriptor = *device_->spec_.PhysicalDescriptor;
    return ERROR_SUCCESS;
  }

private:
  // A device that does not answer: the request waits until the switch is cleared (then it answers)
  // or the device is unplugged (then it fails as one that left).
  DWORD WaitWhileUnanswered() {
    // The wait polls, so a cleared switch or an unplug is noticed at the next look, about 5 ms
    // later at the soonest pace of the sleep.
    constexpr auto kLook = std::chrono::milliseconds(5);
    bool counted = false;
    for (;;) {
      {
        std::lock_guard lock(device_->mutex_);
        const bool waits = device_->spec_.Faults.ReportRequestsUnanswered && device_->IsPlugged();
        // counted remembers whether this request is in UnansweredRequests. The first waiting round
        // adds one, further rounds change nothing, and the round that ends the wait takes it off
        // again. The loop is left only with waits false, so the count stays balanced.
        if (waits != counted) {
          counted ? --device_->counters_.UnansweredRequests : ++device_->counters_.UnansweredRequests;
          counted = waits;
        }
        if (!waits) break;
      }
      // Sleeps outside the locked block, so other threads can reach the device between looks.
      std::this_thread::sleep_for(kLook);
    }
    // Also fails a request on an unplugged device when the switch was never set.
    return device_->IsPlugged() ? DWORD{ERROR_SUCCESS} : DWORD{ERROR_DEVICE_NOT_CONNECTED};
  }

  const std::shared_ptr<SimDevice> device_;
};

std::shared_ptr<SimDevice> SimDevice::Make(DeviceId id, DeviceSpec spec, hidparse::PreparsedDataPtr preparsed,
                                           std::u16string path) {
  auto device = std::make_shared<SimDevice>(id, std::move(spec));
  // Done after make_shared because weak_from_this is empty inside the constructor. The device owns
  // the collection, so the collection gets only a weak reference; a shared one would form a cycle.
  device->collection_ = std::make_shared<devices::HidCollection>(std::move(path), std::move(preparsed),
                                                                 device->weak_from_this());
  // preparsed has been moved away, so the data is read back from the collection. The ID sets are
  // filled before the device is handed out, which lets Declares read them without a lock.
  const PHIDP_PREPARSED_DATA parsed = device->collection_->PreparsedData();
  device->inputReportIds_ = DeclaredReportIds(parsed, HidP_Input);
  device->featureReportIds_ = DeclaredReportIds(parsed, HidP_Feature);
  return device;
}

SimDevice::SimDevice(DeviceId id, DeviceSpec spec) : id_(id), spec_(std::move(spec)) {}

winapi::PathOpenResult SimDevice::Open(const winapi::OpenParameters& parameters) {
  if (!IsPlugged()) return winapi::PathOpenResult::NotMine();
  {
    std::lock_guard lock(mutex_);
    // Counted before the outcome is known, so failed opens are included. The lock ends before the
    // collection is asked.
    ++counters_.CreateFileCalls;
  }
  return collection_->Open(parameters);
}

DWORD SimDevice::OpenIo(const devices::ShareAccess::Open& access, std::unique_ptr<devices::HidDeviceIo>& io) {
  std::lock_guard lock(mutex_);
  // Checked before the access is looked at, so this switch also stops query-only opens and its
  // error wins over ReadWriteOpenFails.
  if (spec_.Faults.OpenFails) return spec_.Faults.OpenError;
  const bool readWrite = access.read || access.write;
  if (readWrite && spec_.Faults.ReadWriteOpenFails) return ERROR_ACCESS_DENIED;
  // Reached only once no switch refuses, so refused opens leave these counters alone. An open with
  // both read and write access counts once in ReadWriteOpens.
  ++counters_.OpenHandles;
  ++(readWrite ? counters_.ReadWriteOpens : counters_.QueryOnlyOpens);
  io = std::make_unique<SimDeviceIo>(shared_from_this());
  return ERROR_SUCCESS;
}

bool SimDevice::Declares(devices::HidReportType type, uint8_t reportId) const {
  switch (type) {
    case devices::HidReportType::Input: return inputReportIds_.count(reportId) > 0;
    case devices::HidReportType::Feature: return featureReportIds_.count(reportId) > 0;
    case devices::HidReportType::Output: return true;  // written as given; see SimBus.h
  }
  return false;
}

bool SimDevice::SendInput(std::span<const uint8_t> report) {
  if (!IsPlugged() || Caps().InputReportByteLength == 0) return false;
  // Leaves spec_.InputReports alone, so sending a report does not change what GetReport answers
  // for that ID.
  collection_->Deliver(report);
  return true;
}

std::vector<std::vector<uint8_t>> SimDevice::TakeOutput() {
  std::lock_guard lock(mutex_);
  // Taking and clearing happen under one lock, so a report written meanwhile is neither lost nor
  // returned twice.
  return std::exchange(output_, {});
}

std::vector<std::vector<uint8_t>> SimDevice::TakeFeatureWrites() {
  std::lock_guard lock(mutex_);
  return std::exchange(featureWrites_, {});
}

void SimDevice::SetFeatureReport(std::span<const uint8_t> report) {
  // Without a first byte there is no ID to file the answer under.
  if (report.empty()) return;
  std::lock_guard lock(mutex_);
  // Stored at the length given, and not recorded in featureWrites_. An undeclared ID is accepted
  // here, but GetReport refuses it before looking.
  spec_.FeatureReports[report[0]].assign(report.begin(), report.end());
}

void SimDevice::SetInputReport(std::span<const uint8_t> report) {
  if (report.empty()) return;
  std::lock_guard lock(mutex_);
  spec_.InputReports[report[0]].assign(report.begin(), report.end());
}

void SimDevice::SetFaults(const DeviceFaults& faults) {
  std::lock_guard lock(mutex_);
  // Replaces every switch at once; to change just one, start from the value Faults returns.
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

}  // namespace sim
