// bench/vm/ReadBench.cpp - our read path (read thread, Synchronize, OnData on the main thread, through
// THidDeviceController and THidDevice) and the program's record subcommand (which reads the device's
// file directly and writes every report as a line of the recording) beside a plain read loop on
// hidapi, on one uhid generator.
//
// The readers take turns on the same device: ours reads only during its trials (the device is
// checked in for the others'), the record process runs only during its own, and the peer's file is
// open only during its own.
#include "bench/vm/VmBench.h"

#include <dirent.h>
#include <fcntl.h>
#include <hidapi.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "hid/HidControllerClass.h"
#include "rtl/MainThread.h"
#include "winapi/hidraw/Hidraw.h"

namespace vm_bench {
namespace {

// Rates tried, lowest first, for the highest one each reader carries without a loss.
constexpr double kLadder[] = {250, 500, 1000, 2000, 3000, 4000, 5000, 7500, 10000, 15000, 20000, 30000, 50000};
constexpr double kTrialSeconds = 2;
constexpr uint32_t kFixedRateCount = 10000;
constexpr uint32_t kFloodCount = 30000;

void PumpOnce(int TimeoutMs) {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
  CheckSynchronize(TimeoutMs);
}

class TOurReader final : public TReader {
public:
  TOurReader() {
    hidraw::Provider::Instance().Activate();
    FCtl = std::make_unique<THidDeviceController>(nullptr);
    PumpOnce(0);
    if (!FCtl->CheckOutByID(FDev, 0x04D8, 0xFE12)) throw std::runtime_error("ours: the bench device cannot be checked out");
    FDev->SetOnData(THidDataEvent::Bind<&TOurReader::Data>(this));
    const Clock::time_point Deadline = Clock::now() + std::chrono::seconds(10);
    while (FDev->HidOverlappedRead() == INVALID_HANDLE_VALUE) {
      if (Clock::now() > Deadline) throw std::runtime_error("ours: the read thread did not open the device");
      PumpOnce(5);
    }
  }
  ~TOurReader() override {
    FCtl->CheckIn(FDev);
    FCtl.reset();
    hidraw::Provider::Instance().Deactivate();
  }

  const char* Name() const override { return "ours"; }
  void Reset(uint32_t Count) override { FTracker.Reset(Count); }
  void Poll() override { PumpOnce(2); }
  uint32_t Received() const override { return FTracker.Received(); }
  void Finish(TTrial& Trial, Clock::time_point Start) const override { FTracker.Finish(Trial, Start); }

private:
  void Data(THidDevice*, uint8_t, const void* Data, uint16_t Size) {
    FTracker.Take(static_cast<const uint8_t*>(Data), Size);
  }

  std::unique_ptr<THidDeviceController> FCtl;
  THidDevice* FDev = nullptr;
  TSequenceTracker FTracker;
};

// A reader whose reports arrive on a thread of its own: the trial's main loop only looks.
class TThreadedReader : public TReader {
public:
  void Reset(uint32_t Count) override {
    std::lock_guard Lock(FLock);
    FTracker.Reset(Count);
  }
  void Poll() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
  uint32_t Received() const override {
    std::lock_guard Lock(FLock);
    return FTracker.Received();
  }
  void Finish(TTrial& Trial, Clock::time_point Start) const override {
    std::lock_guard Lock(FLock);
    FTracker.Finish(Trial, Start);
  }

protected:
  void Take(const uint8_t* Report, size_t Size) {
    std::lock_guard Lock(FLock);
    FTracker.Take(Report, Size);
  }

private:
  mutable std::mutex FLock;
  TSequenceTracker FTracker;
};

// The plain program a hidapi user writes: open the path, read in a loop on a thread.
class TPeerReader final : public TThreadedReader {
public:
  explicit TPeerReader(const std::string& Node) {
    FDevice = hid_open_path(Node.c_str());
    if (!FDevice) throw std::runtime_error("peer: hid_open_path failed for " + Node);
    FThread = std::thread([this] { ReadLoop(); });
  }
  ~TPeerReader() override {
    FStop = true;
    FThread.join();
    hid_close(FDevice);
  }

  const char* Name() const override { return "peer"; }

private:
  void ReadLoop() {
    unsigned char Buffer[65];
    while (!FStop) {
      const int Read = hid_read_timeout(FDevice, Buffer, sizeof Buffer, 50);
      if (Read < 0) return;
      if (Read == 0) continue;
      Take(Buffer, static_cast<size_t>(Read));
    }
  }

  hid_device* FDevice = nullptr;
  std::thread FThread;
  std::atomic<bool> FStop{false};
};

// "marvik-hid-tester record 04D8:FE12 -": the recording comes through a pipe, and each E: line's
// first four data bytes give the report's number. The process starts before the first trial, once it
// has written the recording's header, and is interrupted (as Ctrl-C would) after the last.
class TRecordReader final : public TThreadedReader {
public:
  TRecordReader() {
    int Pipe[2];
    if (pipe(Pipe) != 0) throw std::runtime_error("record: no pipe");
    FChild = fork();
    if (FChild < 0) throw std::runtime_error("record: fork failed");
    if (FChild == 0) {
      // Its notes (the running count among them) go to a file, shown when it fails.
      const int Notes = open(NotesPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (Notes >= 0) dup2(Notes, STDERR_FILENO);
      dup2(Pipe[1], STDOUT_FILENO);
      close(Pipe[0]);
      close(Pipe[1]);
      execl(MARVIK_TESTER_PATH, MARVIK_TESTER_PATH, "record", "04D8:FE12", "-", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Pipe[1]);
    FPipe = Pipe[0];
    FThread = std::thread([this] { ReadLoop(); });
    const Clock::time_point Deadline = Clock::now() + std::chrono::seconds(20);
    while (!FStarted) {
      if (FEnded || Clock::now() > Deadline) {
        End();
        throw std::runtime_error("record: the process wrote no recording header");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Its reader starts right after the header.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~TRecordReader() override { End(); }

  const char* Name() const override { return "record"; }
  int Process() const override { return FChild; }

  // Interrupts the process and waits for it; its exit status (128 + N for signal N).
  int End() {
    if (FChild > 0) {
      kill(FChild, SIGINT);
      int Status = 0;
      waitpid(FChild, &Status, 0);
      FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
      FChild = -1;
      if (FStatus != 0) {
        std::fprintf(stderr, "vm_bench: record ended with status %d; its notes:\n", FStatus);
        if (std::FILE* Notes = std::fopen(NotesPath, "r")) {
          char Line[512];
          while (std::fgets(Line, sizeof Line, Notes)) std::fputs(Line, stderr);
          std::fclose(Notes);
        }
      }
    }
    if (FThread.joinable()) FThread.join();
    if (FPipe >= 0) close(FPipe);
    FPipe = -1;
    return FStatus;
  }

private:
  static int Hex(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  }

  // "E: 1.234567 64 00 01 02 03 ...": the time, the length, then the bytes.
  void Line(std::string_view Text) {
    if (Text.starts_with("R: ")) FStarted = true;
    if (!Text.starts_with("E: ")) return;
    std::size_t At = Text.find(' ', 3);
    if (At != std::string_view::npos) At = Text.find(' ', At + 1);
    uint8_t Data[4];
    for (uint8_t& Byte : Data) {
      if (At == std::string_view::npos || At + 2 >= Text.size()) return;
      const int High = Hex(Text[At + 1]), Low = Hex(Text[At + 2]);
      if (High < 0 || Low < 0) return;
      Byte = static_cast<uint8_t>(High * 16 + Low);
      At += 3;
    }
    Take(Data, sizeof Data);
  }

  // Lines are parsed where they lie in the buffer; only a line cut by the end of a read is moved.
  void ReadLoop() {
    std::vector<char> Buffer(1 << 16);
    std::size_t Kept = 0;
    for (;;) {
      if (Kept == Buffer.size()) Kept = 0;  // a line longer than the buffer is no report line
      const ssize_t Read = read(FPipe, Buffer.data() + Kept, Buffer.size() - Kept);
      if (Read <= 0) break;
      const char* Start = Buffer.data();
      const char* const End = Buffer.data() + Kept + Read;
      while (const char* Newline = static_cast<const char*>(std::memchr(Start, '\n', static_cast<std::size_t>(End - Start)))) {
        Line(std::string_view(Start, static_cast<std::size_t>(Newline - Start)));
        Start = Newline + 1;
      }
      Kept = static_cast<std::size_t>(End - Start);
      std::memmove(Buffer.data(), Start, Kept);
    }
    FEnded = true;
  }

  static constexpr const char* NotesPath = "/tmp/vm_bench_record_notes.txt";

  pid_t FChild = -1;
  int FPipe = -1;
  int FStatus = -1;
  std::thread FThread;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FEnded{false};
};

struct TFigures {
  // The highest rate carried without a loss, as sent: the generator shares the guest's processor
  // with the reader, so a reader that takes much of it slows the stream below the rate asked for.
  double Lossless = 0;
  TTrial At2000, At5000, Flood;
};

// The processor time and switches of every thread of a process, from /proc: where a reader's time
// goes, shown for its flood.
struct TThreadTimes {
  std::string Name;
  long Ticks = 0;  // user and system, in clock ticks
  long Sleeps = 0;       // voluntary switches: the thread waited
  long Preemptions = 0;  // involuntary ones: another thread took the processor
};

std::map<std::string, TThreadTimes> ThreadTimes(const std::string& Process) {
  std::map<std::string, TThreadTimes> Times;
  const std::string Tasks = "/proc/" + Process + "/task";
  DIR* Dir = opendir(Tasks.c_str());
  if (!Dir) return Times;
  while (const dirent* Entry = readdir(Dir)) {
    if (Entry->d_name[0] == '.') continue;
    const std::string Task = Tasks + "/" + Entry->d_name;
    TThreadTimes& Thread = Times[Entry->d_name];
    if (std::FILE* Stat = std::fopen((Task + "/stat").c_str(), "r")) {
      char Line[1024] = {};
      const std::size_t Got = std::fread(Line, 1, sizeof Line - 1, Stat);
      std::fclose(Stat);
      const std::string_view Text(Line, Got);
      const std::size_t Open = Text.find('('), Close = Text.rfind(')');
      if (Open != std::string_view::npos && Close != std::string_view::npos) {
        Thread.Name = std::string(Text.substr(Open + 1, Close - Open - 1));
        long User = 0, System = 0;
        // After the name: state, then fields 4..13, then utime (14) and stime (15).
        if (std::sscanf(Line + Close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &User, &System) == 2)
          Thread.Ticks = User + System;
      }
    }
    if (std::FILE* Status = std::fopen((Task + "/status").c_str(), "r")) {
      char Line[256];
      while (std::fgets(Line, sizeof Line, Status))
        if (std::sscanf(Line, "voluntary_ctxt_switches: %ld", &Thread.Sleeps) != 1)
          std::sscanf(Line, "nonvoluntary_ctxt_switches: %ld", &Thread.Preemptions);
      std::fclose(Status);
    }
  }
  closedir(Dir);
  return Times;
}

void PrintThreadTimes(const char* Reader, const std::string& Process, const std::map<std::string, TThreadTimes>& Before,
                      const std::map<std::string, TThreadTimes>& After) {
  const long TicksPerSecond = sysconf(_SC_CLK_TCK);
  for (const auto& [Id, Thread] : After) {
    const auto Old = Before.find(Id);
    const long Ticks = Thread.Ticks - (Old != Before.end() ? Old->second.Ticks : 0);
    const long Sleeps = Thread.Sleeps - (Old != Before.end() ? Old->second.Sleeps : 0);
    const long Preemptions = Thread.Preemptions - (Old != Before.end() ? Old->second.Preemptions : 0);
    if (Ticks == 0 && Sleeps + Preemptions < 10) continue;
    std::printf("# %s flood: process %s thread %s (%s) cpu_ms=%ld sleeps=%ld preemptions=%ld\n", Reader, Process.c_str(),
                Id.c_str(), Thread.Name.c_str(), Ticks * 1000 / TicksPerSecond, Sleeps, Preemptions);
  }
}

TFigures Measure(uhid::Device& Device, TReader& Reader) {
  TFigures Figures;
  for (const double Rate : kLadder) {
    const TTrial Trial = RunTrial(Device, Reader, Rate, static_cast<uint32_t>(Rate * kTrialSeconds));
    PrintTrial(Reader, Trial);
    if (Trial.Lost > 0 || Trial.Sent == 0) break;
    Figures.Lossless = std::max(Figures.Lossless, Trial.Sent / Trial.SentSeconds);
  }
  Figures.At2000 = RunTrial(Device, Reader, 2000, kFixedRateCount);
  PrintTrial(Reader, Figures.At2000);
  Figures.At5000 = RunTrial(Device, Reader, 5000, kFixedRateCount);
  PrintTrial(Reader, Figures.At5000);
  std::vector<std::string> Processes = {"self"};
  if (const int Child = Reader.Process(); Child > 0) Processes.push_back(std::to_string(Child));
  std::vector<std::map<std::string, TThreadTimes>> Before;
  for (const std::string& Process : Processes) Before.push_back(ThreadTimes(Process));
  Figures.Flood = RunTrial(Device, Reader, 0, kFloodCount);
  PrintTrial(Reader, Figures.Flood);
  for (std::size_t I = 0; I < Processes.size(); ++I)
    PrintThreadTimes(Reader.Name(), Processes[I], Before[I], ThreadTimes(Processes[I]));
  return Figures;
}

// Reads every file this process maps, and the record program, once: the guest takes them from the
// host's shared folders, and a page first run in the middle of a trial would stall its reader while
// the host answers (the guest's clock runs on meanwhile, the generator with it). The readers' code
// then comes from the guest's page cache, as from a local disk's.
void ReadProgramsIntoMemory() {
  std::vector<std::string> Files = {MARVIK_TESTER_PATH};
  if (std::FILE* Maps = std::fopen("/proc/self/maps", "r")) {
    char Line[4096];
    while (std::fgets(Line, sizeof Line, Maps)) {
      const char* Path = std::strchr(Line, '/');
      if (!Path) continue;
      std::string File(Path);
      while (!File.empty() && File.back() == '\n') File.pop_back();
      if (std::find(Files.begin(), Files.end(), File) == Files.end()) Files.push_back(File);
    }
    std::fclose(Maps);
  }
  std::vector<char> Buffer(1 << 20);
  for (const std::string& File : Files) {
    const int Fd = open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) continue;
    while (read(Fd, Buffer.data(), Buffer.size()) > 0) {
    }
    close(Fd);
  }
}

}  // namespace

void BenchRead(const std::string& Readers) {
  ReadProgramsIntoMemory();
  if (hid_init() != 0) throw std::runtime_error("hid_init failed");
  uhid::Device Device(BenchDevice());
  TFigures Ours, Record, Peer;
  if (Readers.empty() || Readers == "ours") {
    TOurReader Reader;
    Ours = Measure(Device, Reader);
  }
  int RecordStatus = -1;
  if (Readers.empty() || Readers == "record") {
    TRecordReader Reader;
    // A stream first that is not counted: the program's code comes into memory from the shared build
    // folder as it first runs, which stalls a new process for a while.
    std::printf("# record: warming up\n");
    PrintTrial(Reader, RunTrial(Device, Reader, 2000, 4000));
    Record = Measure(Device, Reader);
    RecordStatus = Reader.End();
  }
  if (Readers.empty() || Readers == "peer") {
    TPeerReader Reader(Device.HidrawNode());
    Peer = Measure(Device, Reader);
  }
  hid_exit();

  const auto Ratio = [](double Ours, double Peer) { return Peer > 0 ? Ours / Peer : 0.0; };
  std::printf("vm_read: lossless ours_per_s=%.0f peer_per_s=%.0f ratio=%.2f\n", Ours.Lossless, Peer.Lossless,
              Ratio(Ours.Lossless, Peer.Lossless));
  for (const auto& [Rate, Our, Their] : {std::tuple{2000, Ours.At2000, Peer.At2000}, std::tuple{5000, Ours.At5000, Peer.At5000}})
    std::printf("vm_read: rate=%d sent=%u ours_lost=%u peer_lost=%u\n", Rate, Our.Sent, Our.Lost, Their.Lost);
  std::printf("vm_read: flood sent=%u sent_per_s=%.0f ours_per_s=%.0f peer_per_s=%.0f ours_lost=%u peer_lost=%u\n",
              Ours.Flood.Sent, Ours.Flood.SentSeconds > 0 ? Ours.Flood.Sent / Ours.Flood.SentSeconds : 0,
              Ours.Flood.ReceivedPerSecond(), Peer.Flood.ReceivedPerSecond(), Ours.Flood.Lost, Peer.Flood.Lost);
  // record: the subcommand through its whole path (reading, formatting, writing to a pipe).
  std::printf("vm_record: lossless record_per_s=%.0f peer_per_s=%.0f ratio=%.2f\n", Record.Lossless, Peer.Lossless,
              Ratio(Record.Lossless, Peer.Lossless));
  for (const auto& [Rate, Our, Their] : {std::tuple{2000, Record.At2000, Peer.At2000}, std::tuple{5000, Record.At5000, Peer.At5000}})
    std::printf("vm_record: rate=%d sent=%u record_lost=%u peer_lost=%u\n", Rate, Our.Sent, Our.Lost, Their.Lost);
  std::printf("vm_record: flood sent=%u sent_per_s=%.0f record_per_s=%.0f peer_per_s=%.0f ratio=%.2f record_lost=%u "
              "peer_lost=%u exit_status=%d\n",
              Record.Flood.Sent, Record.Flood.SentSeconds > 0 ? Record.Flood.Sent / Record.Flood.SentSeconds : 0,
              Record.Flood.ReceivedPerSecond(), Peer.Flood.ReceivedPerSecond(),
              Ratio(Record.Flood.ReceivedPerSecond(), Peer.Flood.ReceivedPerSecond()), Record.Flood.Lost,
              Peer.Flood.Lost, RecordStatus);
  std::fflush(stdout);
}

}  // namespace vm_bench
