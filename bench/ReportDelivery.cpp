// bench/ReportDelivery.cpp - input reports through the whole read path of a checked-out device.
//
// A simulated vendor-defined device (64-byte input reports) is scanned in, checked out and given an
// OnData handler, so its read thread runs. The bus's report generator sends sequence-numbered,
// time-stamped reports; each goes through the read thread's overlapped read, Synchronize, and the
// handler on this (the main) thread, which runs CheckSynchronize in a loop as a message loop would.
//
// Cases:
//   rate=max   the read path's own ceiling. A generator that simply floods (rate 0) overruns the
//              driver's ring within microseconds and then measures the ring's drop policy, not the
//              reader. So the generator floods in bursts of kBurst reports into a ring of kReadRing,
//              and the next burst starts only when no more than kRefillBelow reports wait: the reader
//              always has work and the ring never overflows. Latency here includes the time a report
//              waits behind the rest of its burst, so it is queueing delay, not the idle-path latency
//              of the paced cases.
//   rate=1000, rate=8000   the generator paced to that many reports per second (absolute deadlines).
//
// Figures of one case (the window runs from the generator's start until the last report has arrived,
// or half a second after sending stopped when some never arrive):
//   delivered_per_s     reports that reached the handler, per second of the window
//   lost                reports sent but never delivered (gaps in the sequence included)
//   p50_us/p99_us/max_us  send time (in the payload) to the handler, microseconds
//   cpu_us_per_report   process CPU time in the window (all threads, the generator's too) / delivered
//   allocs_per_report   heap allocations in the window (all threads, the generator's too) / delivered
// A comment line before each result splits the allocations by thread and gives the main thread's CPU.
//
// Usage: report_delivery [--seconds N] [--sleep-ms N]
//   --seconds    each case's sending time (default 3)
//   --sleep-ms   the read thread's wait slice, ThreadSleepTime (default the controller's). A report
//                must wake the thread at once whatever the slice; a long slice shows any wake-up
//                that is missed as a stall of that length.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/SimBench.h"
#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int32_t kReadRing = 512;       // reports the driver holds for the read thread
constexpr uint64_t kBurst = 256;         // rate=max: reports per generator run
constexpr uint64_t kRefillBelow = 128;   // rate=max: next burst once no more than this many wait
constexpr double kMaxTrackedPerSecond = 2'000'000;  // rate=max: sequence numbers tracked per second
constexpr auto kDrainLimit = 500ms;      // how long to wait for stragglers after sending stops
constexpr size_t kReportLength = 65;     // the device's InputReportByteLength

double CpuSeconds(clockid_t Clock) {
  timespec Time{};
  clock_gettime(Clock, &Time);
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_nsec) * 1e-9;
}

// Takes what the handler receives. Everything it stores goes into buffers sized by Prepare, so the
// handler itself allocates nothing during a case.
class TReceiver {
public:
  // Capacity: sequence numbers tracked (and latencies kept). BurstSize: the generator restarts its
  // sequence at 0 after every BurstSize reports (0: it never restarts).
  void Prepare(size_t Capacity, uint64_t BurstSize) {
    FSeen.assign(Capacity, 0);
    FLatencyNs.clear();
    FLatencyNs.reserve(Capacity);
    FBurst = BurstSize;
    FBase = 0;
    FHaveLast = false;
    FLastSequence = 0;
    Delivered = Undecodable = Duplicates = Untracked = 0;
    LastDelivery = {};
  }

  void Data(THidDevice* /*Dev*/, uint8_t ReportID, const void* Data, uint16_t Size) {
    const Clock::time_point Now = Clock::now();
    ++Delivered;
    LastDelivery = Now;
    std::array<uint8_t, kReportLength> Report{};
    const size_t Length = std::min<size_t>(Size, Report.size() - 1);
    Report[0] = ReportID;
    std::memcpy(Report.data() + 1, Data, Length);
    sim::SequencePayload Payload;
    if (!sim::DecodeSequencePayload(std::span(Report.data(), Length + 1), Payload)) {
      ++Undecodable;
      return;
    }
    // Reports arrive in the order they were sent, so a smaller number starts the next burst.
    if (FBurst != 0 && FHaveLast && Payload.Sequence < FLastSequence) FBase += FBurst;
    FHaveLast = true;
    FLastSequence = Payload.Sequence;
    const uint64_t Global = FBase + Payload.Sequence;
    if (Global < FSeen.size()) {
      if (FSeen[Global]++ != 0) ++Duplicates;
    } else {
      ++Untracked;
    }
    if (FLatencyNs.size() < FLatencyNs.capacity()) {
      const auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Now - Payload.SentAt).count();
      FLatencyNs.push_back(static_cast<uint32_t>(std::clamp<int64_t>(Ns, 0, UINT32_MAX)));
    }
  }

  THidDataEvent OnData() { return THidDataEvent::Bind<&TReceiver::Data>(this); }

  // Sequence numbers below Sent that never arrived.
  uint64_t Missing(uint64_t Sent) const {
    const uint64_t Tracked = std::min<uint64_t>(Sent, FSeen.size());
    return static_cast<uint64_t>(std::count(FSeen.begin(), FSeen.begin() + static_cast<ptrdiff_t>(Tracked), 0));
  }

  std::vector<uint32_t> SortedLatencies() const {
    std::vector<uint32_t> Sorted = FLatencyNs;
    std::sort(Sorted.begin(), Sorted.end());
    return Sorted;
  }

  uint64_t Delivered = 0, Undecodable = 0, Duplicates = 0, Untracked = 0;
  Clock::time_point LastDelivery;

private:
  std::vector<uint8_t> FSeen;
  std::vector<uint32_t> FLatencyNs;
  uint64_t FBurst = 0, FBase = 0;
  bool FHaveLast = false;
  uint32_t FLastSequence = 0;
};

// Nearest-rank percentile of sorted latencies, in microseconds.
double PercentileUs(const std::vector<uint32_t>& Sorted, double P) {
  if (Sorted.empty()) return 0;
  const auto Rank = static_cast<size_t>(std::ceil(P * static_cast<double>(Sorted.size())));
  return Sorted[std::clamp<size_t>(Rank, 1, Sorted.size()) - 1] / 1000.0;
}

// Allocation slots of the threads that are already running when a case starts.
struct TThreadSlots {
  int Main = 0;
  int ReadFirst = 0, ReadLast = 0;  // the read thread's slot(s)
};

void RunCase(sim::DeviceId Id, TReceiver& R, const TThreadSlots& Slots, double Rate, double Seconds) {
  const bool Max = Rate <= 0;
  const auto Capacity = static_cast<size_t>(Max ? Seconds * kMaxTrackedPerSecond : Rate * Seconds * 1.05 + 1024);
  R.Prepare(Capacity, Max ? kBurst : 0);
  sim::ReportGenerator Generator;
  const std::string Name = Max ? "max" : std::to_string(static_cast<long>(Rate));
  const int GeneratorFirstSlot = bench::SlotsUsed();

  const double Cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double MainCpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const Clock::time_point Start = Clock::now();
  const Clock::time_point End = Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
  bench::StartCounting();

  uint64_t Sent = 0;
  if (Max) {
    uint64_t Finished = 0;  // sent by the bursts before the current one
    bool Started = false;
    while (Clock::now() < End) {
      if (!Generator.Running()) {
        const uint64_t SentSoFar = Finished + (Started ? Generator.Sent() : 0);
        if (SentSoFar <= R.Delivered + kRefillBelow) {
          Finished = SentSoFar;
          Generator.Start({.Device = Id, .RatePerSecond = 0, .Count = kBurst});
          Started = true;
        }
      }
      CheckSynchronize(1);
    }
    Generator.Stop();
    Sent = Finished + Generator.Sent();
  } else {
    Generator.Start({.Device = Id, .RatePerSecond = Rate, .Count = 0});
    while (Clock::now() < End) CheckSynchronize(10);
    Generator.Stop();
    Sent = Generator.Sent();
  }
  const Clock::time_point DrainEnd = Clock::now() + kDrainLimit;
  while (R.Delivered < Sent && Clock::now() < DrainEnd) CheckSynchronize(10);

  bench::StopCounting();
  const double Cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - Cpu0;
  const double MainCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - MainCpu0;
  const Clock::time_point WindowEnd = R.Delivered > 0 ? R.LastDelivery : Clock::now();
  const double Window = std::chrono::duration<double>(WindowEnd - Start).count();

  const uint64_t Total = bench::CountedAllocations(0, bench::kAllocationSlots);
  const uint64_t MainAllocs = bench::CountedAllocations(Slots.Main, Slots.Main + 1);
  const uint64_t ReadAllocs = bench::CountedAllocations(Slots.ReadFirst, Slots.ReadLast);
  const uint64_t GeneratorAllocs = bench::CountedAllocations(GeneratorFirstSlot, bench::kAllocationSlots);
  const uint64_t OtherAllocs = Total - MainAllocs - ReadAllocs - GeneratorAllocs;

  const uint64_t Delivered = R.Delivered;
  const uint64_t Lost = Sent > Delivered - R.Duplicates ? Sent - (Delivered - R.Duplicates) : 0;
  const std::vector<uint32_t> Sorted = R.SortedLatencies();
  const double PerReport = Delivered > 0 ? 1.0 / static_cast<double>(Delivered) : 0;

  std::printf("# rate=%s: sent=%llu delivered=%llu gaps=%llu duplicates=%llu undecodable=%llu untracked=%llu "
              "window_s=%.3f main_thread_cpu_us_per_report=%.2f allocs_per_report: main_thread=%.3f "
              "read_thread=%.3f generator=%.3f other=%.3f\n",
              Name.c_str(), static_cast<unsigned long long>(Sent), static_cast<unsigned long long>(Delivered),
              static_cast<unsigned long long>(R.Missing(Sent)), static_cast<unsigned long long>(R.Duplicates),
              static_cast<unsigned long long>(R.Undecodable), static_cast<unsigned long long>(R.Untracked), Window,
              MainCpu * 1e6 * PerReport, static_cast<double>(MainAllocs) * PerReport,
              static_cast<double>(ReadAllocs) * PerReport, static_cast<double>(GeneratorAllocs) * PerReport,
              static_cast<double>(OtherAllocs) * PerReport);
  std::printf("report_delivery: rate=%s delivered_per_s=%.1f lost=%llu p50_us=%.1f p99_us=%.1f max_us=%.1f "
              "cpu_us_per_report=%.2f allocs_per_report=%.3f\n",
              Name.c_str(), Window > 0 ? static_cast<double>(Delivered) / Window : 0.0,
              static_cast<unsigned long long>(Lost), PercentileUs(Sorted, 0.50), PercentileUs(Sorted, 0.99),
              Sorted.empty() ? 0.0 : Sorted.back() / 1000.0, Cpu * 1e6 * PerReport,
              static_cast<double>(Total) * PerReport);
  std::fflush(stdout);
}

// Runs synchronized calls until Done holds or the deadline passes; returns Done().
template <class TDone>
bool PumpUntil(TDone Done, std::chrono::milliseconds Deadline = 10s) {
  const Clock::time_point End = Clock::now() + Deadline;
  while (!Done()) {
    if (Clock::now() > End) return false;
    CheckSynchronize(10);
  }
  return true;
}

int Usage(const char* Program) {
  std::fprintf(stderr, "usage: %s [--seconds N] [--sleep-ms N]\n", Program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double Seconds = 3;
  long SleepMs = 0;  // 0: the controller's default
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--seconds" && I + 1 < argc) {
      char* Rest = nullptr;
      Seconds = std::strtod(argv[++I], &Rest);
      if (*Rest != '\0' || !(Seconds > 0) || Seconds > 3600) return Usage(argv[0]);
    } else if (Arg == "--sleep-ms" && I + 1 < argc) {
      char* Rest = nullptr;
      SleepMs = std::strtol(argv[++I], &Rest, 10);
      if (*Rest != '\0' || SleepMs < 10 || SleepMs > 10000) return Usage(argv[0]);
    } else {
      return Usage(argv[0]);
    }
  }

  bench::TSimBench Sim;
  const sim::DeviceId Id = Sim.Bus().Plug(bench::Vendor64Device());
  THidDeviceController Ctl(nullptr);
  Ctl.DeviceChange();
  THidDevice* Dev = nullptr;
  if (!Ctl.CheckOutByID(Dev, 0x04D8, 0xFE12) || !Dev) {
    std::fprintf(stderr, "report_delivery: the simulated device could not be checked out\n");
    return 1;
  }

  if (SleepMs != 0) Dev->SetThreadSleepTime(static_cast<int32_t>(SleepMs));

  TReceiver R;
  TThreadSlots Slots;
  Slots.Main = bench::CurrentSlot();
  // The read thread allocates first when it opens its handle: its slot appears meanwhile.
  Slots.ReadFirst = bench::SlotsUsed();
  Dev->SetOnData(R.OnData());
  if (!PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; })) {
    std::fprintf(stderr, "report_delivery: the read thread did not open the device\n");
    return 1;
  }
  Slots.ReadLast = bench::SlotsUsed();
  Dev->SetNumOverlappedBuffers(kReadRing);
  if (Dev->NumOverlappedBuffers() != kReadRing) {
    std::fprintf(stderr, "report_delivery: the read ring holds %d reports, not %d\n", Dev->NumOverlappedBuffers(),
                 kReadRing);
    return 1;
  }

  for (const double Rate : {0.0, 1000.0, 8000.0}) RunCase(Id, R, Slots, Rate, Seconds);

  Dev->SetOnData(nullptr);
  Ctl.CheckIn(Dev);
  return 0;
}
