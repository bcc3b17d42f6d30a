// bench/vm/VmBench.h - the benchmarks on the real kernel HID stack: our read path and scan beside a
// plain program on Debian's hidapi, on the same uhid devices, in one VM run.
//
// Runs as root inside tools/vm (scripts/bench-vm). Every case prints one line with our figure and the
// peer's (peer=hidapi) beside it; lines starting with '#' give the details of each trial.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "uhid/UhidDevice.h"

namespace vm_bench {

using Clock = std::chrono::steady_clock;

// The generator's device: 04D8:FE12, 64-byte input reports without report IDs. Index makes the
// unique ID (the serial number) differ between devices.
uhid::DeviceSpec BenchDevice(uint32_t Index = 0);

// Report number Sequence: its number in the first four bytes (little-endian), then a pattern.
std::vector<uint8_t> SequencedReport(uint32_t Sequence);
// The number of a received report's data (after the report-ID byte); false when it is too short.
bool SequenceOf(const uint8_t* Data, size_t Size, uint32_t& Sequence);

// What one reader made of one stream of Count reports.
struct TTrial {
  double Rate = 0;  // asked for; 0: as fast as the kernel takes them
  uint32_t Sent = 0;
  uint32_t Received = 0;  // distinct numbers of the stream received
  uint32_t Lost = 0;
  uint32_t OutOfOrder = 0;
  double SentSeconds = 0;
  double ReceiveSeconds = 0;  // from the stream's start to the last report received
  [[nodiscard]] double ReceivedPerSecond() const { return ReceiveSeconds > 0 ? Received / ReceiveSeconds : 0; }
};

// The numbers a reader has received of one stream: each counted once, and how many came after a
// higher one.
class TSequenceTracker {
public:
  void Reset(uint32_t Count);
  void Take(const uint8_t* Data, size_t Size);
  [[nodiscard]] uint32_t Received() const noexcept { return FReceived; }
  void Finish(TTrial& Trial, Clock::time_point StreamStart) const;

private:
  std::vector<bool> FSeen;
  uint32_t FReceived = 0;
  uint32_t FOutOfOrder = 0;
  int64_t FHighest = -1;
  Clock::time_point FLast;
};

// A reader of the bench device: started before a stream, asked how far it got while the stream runs.
class TReader {
public:
  virtual ~TReader() = default;
  virtual const char* Name() const = 0;
  // Forgets what it has received; the next stream has Count reports.
  virtual void Reset(uint32_t Count) = 0;
  // Runs the reader's side for a moment (the main thread's loop, where the reader needs one).
  virtual void Poll() = 0;
  virtual uint32_t Received() const = 0;
  // Fills the received figures of a finished stream.
  virtual void Finish(TTrial& Trial, Clock::time_point StreamStart) const = 0;
  // The process of its own that it reads in, where it has one (0: it reads in this one).
  virtual int Process() const { return 0; }
};

// Sends Count reports at Rate through the device and lets Reader take them: the trial ends when every
// report arrived or nothing more came for half a second after the stream.
TTrial RunTrial(uhid::Device& Device, TReader& Reader, double Rate, uint32_t Count);

void PrintTrial(const TReader& Reader, const TTrial& Trial);

// The read cases (lossless rate, losses at 2000/s and 5000/s, flood) and the scan cases.
// Readers: "ours", "peer", or empty for both.
void BenchRead(const std::string& Readers);
void BenchScan();

}  // namespace vm_bench
