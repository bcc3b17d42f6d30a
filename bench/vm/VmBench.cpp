// bench/vm/VmBench.cpp - the bench device, the numbered stream, one trial, and the program.
#include "bench/vm/VmBench.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "uhid/InputStream.h"
#include "winapi/sim/SampleDescriptors.h"

namespace vm_bench {

// Feeds numbered 64-byte reports through a virtual HID device and works out from the numbers what
// a reader received, lost or got out of order. RunTrial resets the reader, polls it while the
// stream runs, then waits for stragglers before it asks for the figures. TSequenceTracker does the
// counting: Reset must come before Take, because it sizes the table that Take checks each number
// against. The program picks the cases by argument and turns an exception into exit code 1.
uhid::DeviceSpec BenchDevice(uint32_t Index) {
  uhid::DeviceSpec Spec;
  Spec.VendorID = 0x04D8;
  Spec.ProductID = 0xFE12;
  Spec.Name = "Test Board";
  Spec.Phys = "usb-bench/input0";
  Spec.Uniq = "SN-" + std::to_string(Index);
  Spec.ReportDescriptor = sim::VendorDescriptor(64);
  return Spec;
}

std::vector<uint8_t> SequencedReport(uint32_t Sequence) {
  std::vector<uint8_t> Report(64);
  std::memcpy(Report.data(), &Sequence, sizeof Sequence);
  // The cast keeps the low byte: report 300 has 304 - 256 = 48 at offset 4.
  for (size_t I = sizeof Sequence; I < Report.size(); ++I) Report[I] = static_cast<uint8_t>(Sequence + I);
  return Report;
}

bool SequenceOf(const uint8_t* Data, size_t Size, uint32_t& Sequence) {
  if (Size < sizeof Sequence) return false;
  std::memcpy(&Sequence, Data, sizeof Sequence);
  return true;
}

void TSequenceTracker::Reset(uint32_t Count) {
  FSeen.assign(Count, false);
  FReceived = FOutOfOrder = 0;
  FHighest = -1;
}

void TSequenceTracker::Take(const uint8_t* Data, size_t Size) {
  uint32_t Sequence = 0;
  // Short data, numbers beyond the stream and duplicates change nothing, not even FLast; the range
  // check also guards the index into FSeen.
  if (!SequenceOf(Data, Size, Sequence) || Sequence >= FSeen.size() || FSeen[Sequence]) return;
  FSeen[Sequence] = true;
  ++FReceived;
  // Arrivals 0, 2, 1 count one out of order: 1 is below the highest, which stays 2.
  if (static_cast<int64_t>(Sequence) < FHighest) ++FOutOfOrder;
  FHighest = std::max<int64_t>(FHighest, Sequence);
  FLast = Clock::now();
}

void TSequenceTracker::Finish(TTrial& Trial, Clock::time_point StreamStart) const {
  Trial.Received = FReceived;
  Trial.Lost = static_cast<uint32_t>(FSeen.size()) - FReceived;
  Trial.OutOfOrder = FOutOfOrder;
  Trial.ReceiveSeconds = FReceived ? std::chrono::duration<double>(FLast - StreamStart).count() : 0;
}

TTrial RunTrial(uhid::Device& Device, TReader& Reader, double Rate, uint32_t Count) {
  // Reset comes before the clock starts, so its cost stays out of ReceiveSeconds.
  Reader.Reset(Count);
  const Clock::time_point Start = Clock::now();
  TTrial Trial;
  Trial.Rate = Rate;
  {
    uhid::InputStream Stream(Device, SequencedReport, Rate, Count, /*OwnClock=*/true);
    while (!Stream.Done()) Reader.Poll();
    Trial.Sent = Stream.Sent();
    Trial.SentSeconds = Stream.Elapsed().count();
  }
  uint32_t Seen = Reader.Received();
  Clock::time_point LastNews = Clock::now();
  // Each new report restarts the 500 ms, so a long backlog can drain while silence ends the wait.
  while (Reader.Received() < Trial.Sent && Clock::now() - LastNews < std::chrono::milliseconds(500)) {
    Reader.Poll();
    if (Reader.Received() != Seen) {
      Seen = Reader.Received();
      LastNews = Clock::now();
    }
  }
  Reader.Finish(Trial, Start);
  return Trial;
}

void PrintTrial(const TReader& Reader, const TTrial& Trial) {
  std::printf("# %s rate=%.0f sent=%u sent_per_s=%.0f received=%u lost=%u out_of_order=%u received_per_s=%.0f\n",
              Reader.Name(), Trial.Rate, Trial.Sent, Trial.SentSeconds > 0 ? Trial.Sent / Trial.SentSeconds : 0,
              Trial.Received, Trial.Lost, Trial.OutOfOrder, Trial.ReceivedPerSecond());
  std::fflush(stdout);
}

}  // namespace vm_bench

int main(int argc, char** argv) {
  const std::string Only = argc > 1 ? argv[1] : "";
  const std::string Readers = argc > 2 ? argv[2] : "";
  try {
    if (Only.empty() || Only == "read") vm_bench::BenchRead(Readers);
    if (Only.empty() || Only == "scan") vm_bench::BenchScan();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "vm_bench: %s\n", E.what());
    return 1;
  }
  return 0;
}
