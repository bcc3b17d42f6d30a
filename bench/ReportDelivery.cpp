// bench/ReportDelivery.cpp - input reports through the whole read path of a checked-out device, beside
// the floor of such a hand-over.
//
// A simulated vendor-defined device (64-byte input reports) is scanned in, checked out and given an
// OnData handler, so its read thread runs. The benchmark's generator (bench/ReportGenerator.h) sends
// sequence-numbered, time-stamped reports through the bus's SendInput; each goes through the read
// thread's overlapped read, Synchronize, and the handler on this (the main) thread, which runs
// CheckSynchronize in a loop as a message loop would.
//
// The same generator with the same pacing also feeds the floor (bench/FloorDelivery.h): a
// preallocated ring, a reader thread and a main thread that hand each report over on bare futexes,
// with the read path's contract (the reader stays blocked until the handler has returned) and the
// same handler. What the read path costs beyond the floor is the library's own overhead; ratio_cpu
// compares the two within one run, so it holds on a shared machine where absolute figures wander.
// Each case runs in rounds that take turns between the two paths, each going first in every other
// round: how the scheduler happens to place three threads on a few processors moves the CPU cost of
// a hand-over by a quarter from one second to the next, and turns spread that over both paths.
//
// Cases:
//   rate=max   the read path's own ceiling. A generator that simply floods overruns the driver's ring
//              within microseconds and then measures the ring's drop policy, not the reader. So the
//              generator floods in bursts of kBurst reports into a ring of kReadRing, and the next
//              burst starts only when no more than kRefillBelow reports wait: the reader always has
//              work and the ring never overflows. Latency here includes the time a report waits
//              behind the rest of its burst, so it is queueing delay, not the idle-path latency of the
//              paced cases.
//   rate=1000, rate=8000   the generator paced to that many reports per second (absolute deadlines).
//
// Figures of one case, summed over its rounds (a round's window runs from the generator's start until
// sending stopped or the last report arrived, whichever is later, or half a second after sending
// stopped when some never arrive):
//   delivered_per_s     reports that reached the handler, per second of the window
//   lost                reports sent but never delivered (gaps in the sequence included)
//   p50_us/p99_us/max_us  send time (in the payload) to the handler, microseconds
//   cpu_us_per_report   process CPU time in the window (all threads, the generator's too) / delivered
//   lib_allocs_per_report  heap allocations in the window / delivered, counting only the library:
//                       the generator's own work and the handler run in "not counted" scopes, the
//                       generator's call into the bus (SendInput, the driver side of the read path)
//                       is counted. It replaces a count of every allocation, which mostly measured
//                       the generator's own report buffers; what the scopes kept out is still shown,
//                       as excluded_bench_allocs_per_report on the comment line.
//   floor_delivered_per_s, floor_p99_us, floor_cpu_us_per_report   the same for the floor
//   ratio_cpu           cpu_us_per_report / floor_cpu_us_per_report
// A comment line before each result splits the library's allocations by thread, gives the main
// thread's CPU and the process's context switches per report for both paths, and the floor's losses.
//
// Usage: report_delivery [--seconds N] [--rounds N] [--sleep-ms N]
//   --seconds    each case's sending time, for each path (default 3)
//   --rounds     the turns each case's time is cut into (default 16)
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
#include <sys/resource.h>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/FloorDelivery.h"
#include "bench/ReportGenerator.h"
#include "bench/SimBench.h"
#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int32_t kReadRing = 512;       // reports the driver holds for the read thread
constexpr uint64_t kBurst = 256;         // rate=max: reports per burst
constexpr uint64_t kRefillBelow = 128;   // rate=max: next burst once no more than this many wait
constexpr double kMaxTrackedPerSecond = 2'000'000;  // rate=max: sequence numbers tracked per second
constexpr auto kDrainLimit = 500ms;      // how long to wait for stragglers after sending stops
constexpr size_t kReportLength = 65;     // the device's InputReportByteLength

// Context switches of the whole process so far, voluntary ones (a thread went to sleep) and not.
uint64_t ContextSwitches() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<uint64_t>(Usage.ru_nvcsw) + static_cast<uint64_t>(Usage.ru_nivcsw);
}

double CpuSeconds(clockid_t Clock) {
  timespec Time{};
  clock_gettime(Clock, &Time);
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_nsec) * 1e-9;
}

// Takes what the handler receives. Everything it stores goes into buffers sized by Prepare, and it
// runs as the benchmark's own code, outside the allocation count.
class TReceiver {
public:
  // Capacity: sequence numbers tracked (and latencies kept).
  void Prepare(size_t Capacity) {
    FSeen.assign(Capacity, 0);
    FLatencyNs.clear();
    FLatencyNs.reserve(Capacity);
    Delivered = Undecodable = Duplicates = Untracked = 0;
    LastDelivery = {};
  }

  void Received(uint8_t ReportID, const void* Data, uint16_t Size) {
    bench::TNotCounted Own;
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
    if (Payload.Sequence < FSeen.size()) {
      if (FSeen[Payload.Sequence]++ != 0) ++Duplicates;
    } else {
      ++Untracked;
    }
    if (FLatencyNs.size() < FLatencyNs.capacity()) {
      const auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Now - Payload.SentAt).count();
      FLatencyNs.push_back(static_cast<uint32_t>(std::clamp<int64_t>(Ns, 0, UINT32_MAX)));
    }
  }

  void Data(THidDevice* /*Dev*/, uint8_t ReportID, const void* Data, uint16_t Size) {
    Received(ReportID, Data, Size);
  }

  THidDataEvent OnData() { return THidDataEvent::Bind<&TReceiver::Data>(this); }

  // Sequence numbers below Sent that never arrived.
  uint64_t Missing(uint64_t Sent) const {
    const uint64_t Tracked = std::min<uint64_t>(Sent, FSeen.size());
    return static_cast<uint64_t>(std::count(FSeen.begin(), FSeen.begin() + static_cast<ptrdiff_t>(Tracked), 0));
  }

  const std::vector<uint32_t>& Latencies() const { return FLatencyNs; }

  uint64_t Delivered = 0, Undecodable = 0, Duplicates = 0, Untracked = 0;
  Clock::time_point LastDelivery;

private:
  std::vector<uint8_t> FSeen;
  std::vector<uint32_t> FLatencyNs;
};

// Nearest-rank percentile of sorted latencies, in microseconds.
double SortedPercentileUs(const std::vector<uint32_t>& Sorted, double P) {
  if (Sorted.empty()) return 0;
  const auto Rank = static_cast<size_t>(std::ceil(P * static_cast<double>(Sorted.size())));
  return Sorted[std::clamp<size_t>(Rank, 1, Sorted.size()) - 1] / 1000.0;
}

// Allocation slots of the threads that are already running when a case starts.
struct TThreadSlots {
  int Main = 0;
  int ReadFirst = 0, ReadLast = 0;  // the read thread's slot(s)
};

// One way from the generator to the handler: where the generator puts reports, and what the main
// thread calls to wait for and run the handler (for at most TimeoutMs when nothing comes).
struct TDeliveryPath {
  bench::TReportGenerator::TSink Sink;
  std::function<void(int TimeoutMs)> Pump;
};

// What one path did in a case: sums over its rounds, and the figures made from them.
struct TCaseResult {
  uint64_t Sent = 0, Delivered = 0, Lost = 0, Gaps = 0, Duplicates = 0, Undecodable = 0, Untracked = 0;
  uint64_t Switches = 0;
  double WindowS = 0, CpuS = 0, MainCpuS = 0;
  // Library allocations by slot, and the benchmark's own that were kept out.
  uint64_t LibAllocs = 0, MainAllocs = 0, ReadAllocs = 0, GeneratorAllocs = 0, ExcludedAllocs = 0;
  uint64_t FloorDropped = 0;        // the floor's ring overflows
  std::vector<uint32_t> LatencyNs;  // of every round, sorted by Finish

  void Add(TCaseResult Round) {
    Sent += Round.Sent, Delivered += Round.Delivered, Lost += Round.Lost, Gaps += Round.Gaps;
    Duplicates += Round.Duplicates, Undecodable += Round.Undecodable, Untracked += Round.Untracked;
    Switches += Round.Switches, WindowS += Round.WindowS, CpuS += Round.CpuS, MainCpuS += Round.MainCpuS;
    LibAllocs += Round.LibAllocs, MainAllocs += Round.MainAllocs, ReadAllocs += Round.ReadAllocs;
    GeneratorAllocs += Round.GeneratorAllocs, ExcludedAllocs += Round.ExcludedAllocs;
    FloorDropped += Round.FloorDropped;
    LatencyNs.insert(LatencyNs.end(), Round.LatencyNs.begin(), Round.LatencyNs.end());
  }
  void Finish() { std::sort(LatencyNs.begin(), LatencyNs.end()); }

  double DeliveredPerS() const { return WindowS > 0 ? static_cast<double>(Delivered) / WindowS : 0.0; }
  double PerDelivered(double Count) const { return Delivered > 0 ? Count / static_cast<double>(Delivered) : 0.0; }
  double CpuUsPerReport() const { return PerDelivered(CpuS * 1e6); }
  double MainCpuUsPerReport() const { return PerDelivered(MainCpuS * 1e6); }
  double PercentileUs(double P) const { return SortedPercentileUs(LatencyNs, P); }
  double MaxUs() const { return LatencyNs.empty() ? 0.0 : LatencyNs.back() / 1000.0; }
};

// One round of one path: the generator runs for Seconds, then the stragglers are waited for.
TCaseResult RunRound(const TDeliveryPath& Path, TReceiver& R, const TThreadSlots& Slots, double Rate,
                     double Seconds) {
  const bool Max = Rate <= 0;
  const auto Capacity = static_cast<size_t>(Max ? Seconds * kMaxTrackedPerSecond : Rate * Seconds * 1.05 + 1024);
  R.Prepare(Capacity);
  bench::TReportGenerator Generator({.ReportLength = kReportLength, .RatePerSecond = Rate, .BurstSize = kBurst},
                                    Path.Sink);
  const int GeneratorFirstSlot = bench::SlotsUsed();

  const double Cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double MainCpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const uint64_t Switches0 = ContextSwitches();
  const Clock::time_point Start = Clock::now();
  const Clock::time_point End = Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
  bench::StartCounting();

  Generator.Start();
  if (Max) {
    while (Clock::now() < End) {
      if (!Generator.BurstPending() && Generator.Sent() <= R.Delivered + kRefillBelow) Generator.RequestBurst();
      Path.Pump(1);
    }
  } else {
    while (Clock::now() < End) Path.Pump(10);
  }
  Generator.Stop();
  const uint64_t Sent = Generator.Sent();
  const Clock::time_point DrainEnd = Clock::now() + kDrainLimit;
  while (R.Delivered < Sent && Clock::now() < DrainEnd) Path.Pump(10);

  bench::StopCounting();
  TCaseResult Result;
  Result.CpuS = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - Cpu0;
  Result.MainCpuS = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - MainCpu0;
  Result.Switches = ContextSwitches() - Switches0;
  const Clock::time_point WindowEnd = R.Delivered > 0 ? std::max(R.LastDelivery, End) : Clock::now();
  Result.WindowS = std::chrono::duration<double>(WindowEnd - Start).count();

  Result.LibAllocs = bench::CountedAllocations(0, bench::kAllocationSlots);
  Result.MainAllocs = bench::CountedAllocations(Slots.Main, Slots.Main + 1);
  Result.ReadAllocs = bench::CountedAllocations(Slots.ReadFirst, Slots.ReadLast);
  Result.GeneratorAllocs = bench::CountedAllocations(GeneratorFirstSlot, bench::kAllocationSlots);
  Result.ExcludedAllocs = bench::ExcludedAllocations();

  Result.Sent = Sent;
  Result.Delivered = R.Delivered;
  Result.Duplicates = R.Duplicates;
  Result.Undecodable = R.Undecodable;
  Result.Untracked = R.Untracked;
  Result.Gaps = R.Missing(Sent);
  Result.Lost = Sent > R.Delivered - R.Duplicates ? Sent - (R.Delivered - R.Duplicates) : 0;
  Result.LatencyNs = R.Latencies();
  return Result;
}

// One round of the floor: a fresh ring and reader, started before the round's window opens.
TCaseResult RunFloorRound(TReceiver& R, const TThreadSlots& Slots, double Rate, double Seconds) {
  bench::TFloorDelivery Floor(kReportLength, kReadRing);
  Floor.Start([&R](uint8_t ReportID, const uint8_t* Data, uint16_t Size) { R.Received(ReportID, Data, Size); });
  const TDeliveryPath Path{[&Floor](std::span<const uint8_t> Report) { Floor.Put(Report); },
                           [&Floor](int TimeoutMs) { Floor.Serve(TimeoutMs); }};
  TCaseResult Result = RunRound(Path, R, Slots, Rate, Seconds);
  Result.FloorDropped = Floor.Dropped();
  return Result;
}

void Print(const std::string& Name, int Rounds, const TCaseResult& Ours, const TCaseResult& Floor) {
  const auto U = [](uint64_t Value) { return static_cast<unsigned long long>(Value); };
  const auto D = [](uint64_t Value) { return static_cast<double>(Value); };
  const uint64_t OtherAllocs = Ours.LibAllocs - Ours.MainAllocs - Ours.ReadAllocs - Ours.GeneratorAllocs;
  std::printf("# rate=%s: rounds=%d sent=%llu delivered=%llu gaps=%llu duplicates=%llu undecodable=%llu "
              "untracked=%llu window_s=%.3f main_thread_cpu_us_per_report=%.2f switches_per_report=%.2f "
              "lib_allocs_per_report: main_thread=%.3f read_thread=%.3f generator_thread=%.3f other=%.3f "
              "excluded_bench_allocs_per_report=%.3f; floor: sent=%llu delivered=%llu lost=%llu dropped=%llu "
              "main_thread_cpu_us_per_report=%.2f switches_per_report=%.2f allocs_per_report=%.3f\n",
              Name.c_str(), Rounds, U(Ours.Sent), U(Ours.Delivered), U(Ours.Gaps), U(Ours.Duplicates),
              U(Ours.Undecodable), U(Ours.Untracked), Ours.WindowS, Ours.MainCpuUsPerReport(),
              Ours.PerDelivered(D(Ours.Switches)), Ours.PerDelivered(D(Ours.MainAllocs)),
              Ours.PerDelivered(D(Ours.ReadAllocs)), Ours.PerDelivered(D(Ours.GeneratorAllocs)),
              Ours.PerDelivered(D(OtherAllocs)), Ours.PerDelivered(D(Ours.ExcludedAllocs)), U(Floor.Sent),
              U(Floor.Delivered), U(Floor.Lost), U(Floor.FloorDropped), Floor.MainCpuUsPerReport(),
              Floor.PerDelivered(D(Floor.Switches)), Floor.PerDelivered(D(Floor.LibAllocs)));
  std::printf("report_delivery: rate=%s delivered_per_s=%.1f lost=%llu p50_us=%.1f p99_us=%.1f max_us=%.1f "
              "cpu_us_per_report=%.2f lib_allocs_per_report=%.3f floor_delivered_per_s=%.1f floor_p99_us=%.1f "
              "floor_cpu_us_per_report=%.2f ratio_cpu=%.2f\n",
              Name.c_str(), Ours.DeliveredPerS(), U(Ours.Lost), Ours.PercentileUs(0.50), Ours.PercentileUs(0.99),
              Ours.MaxUs(), Ours.CpuUsPerReport(), Ours.PerDelivered(D(Ours.LibAllocs)), Floor.DeliveredPerS(),
              Floor.PercentileUs(0.99), Floor.CpuUsPerReport(),
              Floor.CpuUsPerReport() > 0 ? Ours.CpuUsPerReport() / Floor.CpuUsPerReport() : 0.0);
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
  std::fprintf(stderr, "usage: %s [--seconds N] [--rounds N] [--sleep-ms N]\n", Program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double Seconds = 3;
  int Rounds = 16;
  long SleepMs = 0;  // 0: the controller's default
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--seconds" && I + 1 < argc) {
      char* Rest = nullptr;
      Seconds = std::strtod(argv[++I], &Rest);
      if (*Rest != '\0' || !(Seconds > 0) || Seconds > 3600) return Usage(argv[0]);
    } else if (Arg == "--rounds" && I + 1 < argc) {
      char* Rest = nullptr;
      const long Value = std::strtol(argv[++I], &Rest, 10);
      if (*Rest != '\0' || Value < 1 || Value > 100) return Usage(argv[0]);
      Rounds = static_cast<int>(Value);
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
  if (Sim.Bus().InputReportByteLength(Id) != kReportLength) {
    std::fprintf(stderr, "report_delivery: the simulated device's reports are not %zu bytes\n", kReportLength);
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

  const TDeliveryPath ReadPath{[Id](std::span<const uint8_t> Report) { sim::Bus::Instance().SendInput(Id, Report); },
                               [](int TimeoutMs) { CheckSynchronize(TimeoutMs); }};
  const double RoundSeconds = Seconds / Rounds;
  for (const double Rate : {0.0, 1000.0, 8000.0}) {
    TCaseResult Ours, Floor;
    for (int Round = 0; Round < Rounds; ++Round) {
      // Each path goes first in every other round, so that neither always meets the machine as the
      // other left it.
      if (Round % 2 == 0) Ours.Add(RunRound(ReadPath, R, Slots, Rate, RoundSeconds));
      Floor.Add(RunFloorRound(R, Slots, Rate, RoundSeconds));
      if (Round % 2 == 1) Ours.Add(RunRound(ReadPath, R, Slots, Rate, RoundSeconds));
    }
    Ours.Finish();
    Floor.Finish();
    Print(Rate <= 0 ? "max" : std::to_string(static_cast<long>(Rate)), Rounds, Ours, Floor);
  }

  Dev->SetOnData(nullptr);
  Ctl.CheckIn(Dev);
  return 0;
}
