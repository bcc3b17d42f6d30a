// app/cli/DirectReader.cpp - one thread, one overlapped read pending on every interface.
#include "app/cli/DirectReader.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <stdexcept>

#include "app/cli/ErrorText.h"
#include "app/cli/ReadArrivals.h"
#include "platform/Hid.h"
#include "rtl/Utf16.h"
#include "winapi/Windows.h"

namespace {

// The wait between looks at the stop flag; completed reads end a wait at once.
constexpr DWORD StopSliceMs = 50;

std::chrono::milliseconds MillisecondsUntil(TDirectReader::TClock::time_point When) {
  return std::chrono::ceil<std::chrono::milliseconds>(When - TDirectReader::TClock::now());
}

// The system names a keyboard's interface with "\kbd" after its path; the file is opened without it.
std::u16string FilePath(std::u16string Path) {
  constexpr std::u16string_view Keyboard = u"\\kbd";
  for (std::size_t At = 0; At + Keyboard.size() <= Path.size(); ++At) {
    const bool Same =
        std::equal(Keyboard.begin(), Keyboard.end(), Path.begin() + static_cast<std::ptrdiff_t>(At),
                   [](char16_t A, char16_t B) { return std::towlower(A) == std::towlower(B); });
    if (Same) return Path.erase(At, Keyboard.size());
  }
  return Path;
}

}  // namespace

// One interface's file and its pending read. The OVERLAPPED record's hEvent, which ReadFileEx leaves
// to the caller, points back here.
struct TDirectReader::TRead {
  TDirectReader* Owner = nullptr;
  std::size_t Index = 0;
  std::u16string Path;
  HANDLE File = INVALID_HANDLE_VALUE;
  OVERLAPPED Overlapped{};
  std::size_t ReportLength = 1;
  std::vector<uint8_t> Buffer;  // ReportsPerRead reports
  bool Pending = false;
  bool Ended = false;          // a read failed: the interface is read no more
  TClock::time_point Started;  // of the last read
  bool Due = false;            // the next read waits until MinReadInterval after the last one started
  uint64_t ReadBelow = 0;      // every report numbered lower was read, as of the last completed read

  ~TRead() {
    if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
  }

  static void WINAPI Done(DWORD Error, DWORD Bytes, LPOVERLAPPED Overlapped) {
    auto* Read = static_cast<TRead*>(Overlapped->hEvent);
    Read->Pending = false;
    Read->Owner->Completed(*Read, Error, Bytes);
  }
};

TDirectReader::TDirectReader(const std::vector<TInterface>& Interfaces) {
  for (const TInterface& Interface : Interfaces) {
    auto Read = std::make_unique<TRead>();
    Read->Owner = this;
    Read->Index = FReads.size();
    Read->Path = Interface.Path;
    Read->ReportLength = std::max<std::size_t>(Interface.ReportLength, 1);
    Read->Buffer.resize(Read->ReportLength * ReportsPerRead);
    const std::u16string Path = FilePath(Interface.Path);
    constexpr DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    Read->File = CreateFileW(winapi::WStr(Path), GENERIC_READ | GENERIC_WRITE, Share, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
    if (Read->File == INVALID_HANDLE_VALUE)
      Read->File = CreateFileW(winapi::WStr(Path), GENERIC_READ, Share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
    if (Read->File == INVALID_HANDLE_VALUE)
      throw std::runtime_error("cannot open " + Utf16ToUtf8(Interface.Path) +
                               " for reading: " + LastErrorText());
    // Fewer buffers than asked for (an older driver) still read; only the margin is smaller.
    HidD_SetNumInputBuffers(Read->File, NumInputBuffers);
    Read->Overlapped.hEvent = Read.get();
    FReads.push_back(std::move(Read));
  }
  FOrdered = FReads.size() > 1 && std::all_of(FReads.begin(), FReads.end(),
                                              [](const auto& Read) { return HasArrivalOrder(Read->File); });
  FThread = std::thread([this] { Run(); });
}

TDirectReader::~TDirectReader() { Stop(); }

void TDirectReader::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

void TDirectReader::Take(TBatch& Batch) {
  Batch.Reports.clear();
  Batch.Errors.clear();
  FTaken.Bytes.clear();
  FTaken.Entries.clear();
  FTaken.Errors.clear();
  FTaken.Dropped = 0;
  {
    std::lock_guard Lock(FLock);
    std::swap(FTaken, FPending);
  }
  for (const TPending::TEntry& Entry : FTaken.Entries)
    Batch.Reports.push_back(
        {Entry.Interface, Entry.At, std::span(FTaken.Bytes).subspan(Entry.Offset, Entry.Size)});
  Batch.Errors = std::move(FTaken.Errors);
  Batch.Dropped = FTaken.Dropped;
}

// The thread: nothing in it may throw (a report that cannot be kept for want of memory is dropped
// and counted).
void TDirectReader::Run() {
  for (const auto& Read : FReads) Start(*Read);
  while (!FStop) {
    std::chrono::milliseconds Wait{StopSliceMs};
    for (const auto& Read : FReads)
      if (Read->Due) Wait = std::min(Wait, MillisecondsUntil(Read->Started + MinReadInterval));
    if (Wait.count() > 0) SleepEx(static_cast<DWORD>(Wait.count()), TRUE);
    for (const auto& Read : FReads)
      if (Read->Due && TClock::now() >= Read->Started + MinReadInterval) Start(*Read);
    // Reads pending again may let held reports go.
    Release();
  }
  // Every report the driver took before Stop comes too: once the routines of the reads that
  // completed have run, each interface is read once more for what waits in its buffers.
  WaitForReads();
  for (const auto& Read : FReads) Start(*Read, true);
  WaitForReads();
  Release(true);
}

// Cancels the reads still pending and runs the completion routines of all.
void TDirectReader::WaitForReads() {
  const auto AnyPending = [this] {
    return std::any_of(FReads.begin(), FReads.end(), [](const auto& Read) { return Read->Pending; });
  };
  while (AnyPending()) {
    for (const auto& Read : FReads)
      if (Read->Pending) CancelIo(Read->File);
    SleepEx(StopSliceMs, TRUE);
  }
}

void TDirectReader::Start(TRead& Read, bool Last) {
  if ((FStop && !Last) || Read.Ended) return;
  Read.Due = false;
  Read.Started = TClock::now();
  Read.Overlapped.Internal = 0;
  Read.Overlapped.InternalHigh = 0;
  Read.Overlapped.Offset = 0;
  Read.Overlapped.OffsetHigh = 0;
  if (ReadFileEx(Read.File, Read.Buffer.data(), static_cast<DWORD>(Read.Buffer.size()), &Read.Overlapped,
                 &TRead::Done)) {
    Read.Pending = true;
    return;
  }
  Completed(Read, GetLastError(), 0);
}

void TDirectReader::Completed(TRead& Read, unsigned long Error, unsigned long Bytes) {
  if (Error == ERROR_SUCCESS) {
    const auto Reports =
        std::span<const uint8_t>(Read.Buffer).first(std::min<std::size_t>(Bytes, Read.Buffer.size()));
    if (FOrdered)
      Hold(Read, Reports);
    else
      Keep(Read.Index, Reports, Read.ReportLength);
    if (TClock::now() >= Read.Started + MinReadInterval)
      Start(Read);
    else
      Read.Due = true;  // reports come fast: they gather in the driver's buffers meanwhile
    return;
  }
  if (Error == ERROR_OPERATION_ABORTED && FStop) return;
  Read.Ended = true;
  try {
    std::lock_guard Lock(FLock);
    FPending.Errors.push_back("reading " + Utf16ToUtf8(Read.Path) + " failed: " + ErrorText(Error));
  } catch (...) {
    // Without memory for the message the interface still ends; the loss of its reports shows.
  }
}

void TDirectReader::Keep(std::size_t Interface, std::span<const uint8_t> Bytes, std::size_t Length) {
  const TClock::time_point At = TClock::now();
  std::lock_guard Lock(FLock);
  for (std::size_t Offset = 0; Offset < Bytes.size(); Offset += Length)
    Append(Interface, At, Bytes.subspan(Offset, std::min(Length, Bytes.size() - Offset)));
}

void TDirectReader::Append(std::size_t Interface, TClock::time_point At, std::span<const uint8_t> Report) {
  if (FPending.Entries.size() >= MaxQueuedReports) {
    ++FPending.Dropped;
    return;
  }
  try {
    const std::size_t Stored = FPending.Bytes.size();
    FPending.Bytes.insert(FPending.Bytes.end(), Report.begin(), Report.end());
    FPending.Entries.push_back({Interface, At, Stored, Report.size()});
  } catch (...) {
    ++FPending.Dropped;
  }
}

void TDirectReader::Hold(TRead& Read, std::span<const uint8_t> Bytes) {
  const std::size_t Length = Read.ReportLength;
  const std::size_t Count = (Bytes.size() + Length - 1) / Length;
  uint64_t ReadBelow = 0;
  if (!LastReadArrivals(Read.File, FArrivals, ReadBelow) || FArrivals.size() != Count) {
    // The numbers are gone (the handle is no HID file any more): what was held goes first, then every
    // report as read.
    Release(true);
    FOrdered = false;
    Keep(Read.Index, Bytes, Length);
    return;
  }
  Read.ReadBelow = ReadBelow;
  const TClock::time_point At = TClock::now();
  const std::size_t Before = FHeld.Entries.size();
  std::size_t Held = 0;
  try {
    for (; Held < Count; ++Held) {
      const std::size_t Offset = Held * Length;
      const std::span<const uint8_t> Report = Bytes.subspan(Offset, std::min(Length, Bytes.size() - Offset));
      const std::size_t Stored = FHeld.Bytes.size();
      FHeld.Bytes.insert(FHeld.Bytes.end(), Report.begin(), Report.end());
      FHeld.Entries.push_back({FArrivals[Held], Read.Index, At, Stored, Report.size()});
    }
  } catch (...) {
    std::lock_guard Lock(FLock);
    FPending.Dropped += Count - Held;
  }
  // One read's reports are in order already: merged with those held before.
  const auto ByArrival = [](const THeld::TEntry& A, const THeld::TEntry& B) { return A.Arrival < B.Arrival; };
  std::inplace_merge(FHeld.Entries.begin(), FHeld.Entries.begin() + static_cast<std::ptrdiff_t>(Before),
                     FHeld.Entries.end(), ByArrival);
  Release();
}

// A report may go once no interface can still give one that arrived before it: each interface still
// reading has read everything below its ReadBelow, or, while its read waits in the driver with no
// report to take, everything delivered so far.
void TDirectReader::Release(bool Everything) {
  if (!FOrdered || FHeld.Entries.empty()) return;
  uint64_t Below = std::numeric_limits<uint64_t>::max();
  if (!Everything) {
    for (const auto& Read : FReads) {
      if (Read->Ended) continue;
      uint64_t ReadBelow = Read->ReadBelow;
      if (Read->Pending)
        if (const std::optional<uint64_t> Waiting = WaitingReadBelow(Read->File)) ReadBelow = *Waiting;
      Below = std::min(Below, ReadBelow);
    }
  }
  std::vector<THeld::TEntry>& Entries = FHeld.Entries;
  const auto Ready = std::partition_point(
      Entries.begin(), Entries.end(), [Below](const THeld::TEntry& Entry) { return Entry.Arrival < Below; });
  if (Ready == Entries.begin()) return;
  // A report came no later than any report sent after it was read: the times do not go back.
  for (std::size_t I = Entries.size() - 1; I-- > 0;)
    Entries[I].At = std::min(Entries[I].At, Entries[I + 1].At);
  {
    std::lock_guard Lock(FLock);
    for (auto Entry = Entries.begin(); Entry != Ready; ++Entry)
      Append(Entry->Interface, Entry->At, std::span(FHeld.Bytes).subspan(Entry->Offset, Entry->Size));
  }
  // The rest, to the front of the scratch space, which takes their place.
  FKept.Bytes.clear();
  FKept.Entries.clear();
  std::size_t Lost = 0;
  for (auto Entry = Ready; Entry != Entries.end(); ++Entry) {
    try {
      const std::size_t Stored = FKept.Bytes.size();
      const auto Report = std::span(FHeld.Bytes).subspan(Entry->Offset, Entry->Size);
      FKept.Bytes.insert(FKept.Bytes.end(), Report.begin(), Report.end());
      FKept.Entries.push_back({Entry->Arrival, Entry->Interface, Entry->At, Stored, Entry->Size});
    } catch (...) {
      ++Lost;
    }
  }
  std::swap(FHeld, FKept);
  if (Lost > 0) {
    std::lock_guard Lock(FLock);
    FPending.Dropped += Lost;
  }
}
