// winapi/sim/ReportGenerator.cpp - a thread that feeds one simulated device with input reports.
#include <algorithm>
#include <cstring>
#include <string>

#include "winapi/sim/SimBus.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Feeds input reports to one simulated device from a background thread, at a fixed rate or as fast
// as the bus takes them. Start launches Run, which builds each report with MakeReport and hands it
// to the bus until the count is reached or Stop is called. The flag stop_ is shared under mutex_,
// and wake_ cuts a wait short. A receiver reads sequence payloads back with DecodeSequencePayload.
constexpr size_t kSequenceOffset = 1;
constexpr size_t kTimeOffset = 5;
// The report ID is byte 0, the sequence bytes 1 to 4 and the time bytes 5 to 12, so a whole
// payload needs 13 bytes.
constexpr size_t kSequencePayloadEnd = 13;

// Bytes that would fall past the end are dropped: in a 3-byte report only the low two bytes of the
// sequence fit.
void PutLittleEndian(std::vector<uint8_t>& report, size_t offset, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes && offset + i < report.size(); ++i)
    report[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Does no bounds check, so the caller must make sure that offset + bytes lies within the report.
uint64_t GetLittleEndian(std::span<const uint8_t> report, size_t offset, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(report[offset + i]) << (8 * i);
  return value;
}

std::vector<uint8_t> MakeReport(const GeneratorOptions& options, size_t length, uint64_t sequence) {
  // At least one byte, because the report ID is written unconditionally.
  std::vector<uint8_t> report(std::max<size_t>(length, 1), 0);
  report[0] = options.ReportID;
  if (options.Payload == GeneratorOptions::PayloadKind::Sequence) {
    // Only the low 32 bits are sent, so the number a receiver sees wraps after 4294967295.
    PutLittleEndian(report, kSequenceOffset, sequence, 4);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    PutLittleEndian(report, kTimeOffset, static_cast<uint64_t>(now.count()), 8);
    return report;
  }
  const std::string text = options.Text + " #" + std::to_string(sequence);
  // The text is cut to the room after the ID and the rest stays zero. With length 5, "Hi #12"
  // arrives as "Hi #".
  std::copy_n(text.begin(), std::min(text.size(), report.size() - 1), report.begin() + 1);
  return report;
}

// A device that is gone has no reader to wait for, whether or not the bus still keeps its record.
bool ReaderWaiting(DeviceId device) {
  const Bus& bus = Bus::Instance();
  return !bus.IsPlugged(device) || bus.PendingReads(device) > 0;
}

}  // namespace

bool DecodeSequencePayload(std::span<const uint8_t> report, SequencePayload& out) {
  // A short report leaves out untouched.
  if (report.size() < kSequencePayloadEnd) return false;
  out.Sequence = static_cast<uint32_t>(GetLittleEndian(report, kSequenceOffset, 4));
  const auto nanoseconds = static_cast<int64_t>(GetLittleEndian(report, kTimeOffset, 8));
  out.SentAt = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
  return true;
}

ReportGenerator::~ReportGenerator() { Stop(); }

void ReportGenerator::Start(const GeneratorOptions& options) {
  // The old thread must be joined first: assigning to a joinable std::thread terminates the
  // process, and clearing stop_ early could let the old run carry on.
  Stop();
  // Read before the thread starts, so that a device that is not plugged in fails here.
  const size_t length = Bus::Instance().InputReportByteLength(options.Device);
  sent_ = 0;
  running_ = true;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this, options, length] { Run(options, length); });
}

void ReportGenerator::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that Run cannot test the flag, miss the notification and then sleep
    // on.
    stop_ = true;
  }
  wake_.notify_all();
  // A thread that ended by itself after its last report is still joinable, so it is joined here
  // too.
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void ReportGenerator::Run(GeneratorOptions options, size_t length) {
  const bool paced = options.RatePerSecond > 0;
  const auto interval = paced ? std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(1.0 / options.RatePerSecond))
                              : Clock::duration::zero();
  if (options.FirstWaitsForReader) {
    std::unique_lock lock(mutex_);
    while (!stop_ && !ReaderWaiting(options.Device)) wake_.wait_for(lock, std::chrono::milliseconds(1));
  }
  // Taken after the wait for a reader, so the first report goes out at once.
  auto deadline = Clock::now();
  for (uint64_t sequence = 0; options.Count == 0 || sequence < options.Count; ++sequence) {
    {
      std::unique_lock lock(mutex_);
      // The lock is released at the end of this block, so Stop is not held up by a SendInput in
      // progress.
      if (paced) wake_.wait_until(lock, deadline, [this] { return stop_; });
      if (stop_) break;
    }
    Bus::Instance().SendInput(options.Device, MakeReport(options, length, sequence));
    ++sent_;
    // Steps from the previous deadline and not from now, so a late report is followed by quicker
    // ones and the average rate holds. At 1000 per second each step is 1 ms.
    deadline += interval;
  }
  running_ = false;
}

}  // namespace sim
