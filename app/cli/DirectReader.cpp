// app/cli/DirectReader.cpp - one thread, one overlapped read pending on every interface.
#include "app/cli/DirectReader.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "app/cli/ErrorText.h"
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
    const bool Same = std::equal(Keyboard.begin(), Keyboard.end(), Path.begin() + static_cast<std::ptrdiff_t>(At),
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
  bool Ended = false;  // a read failed: the interface is read no more
  TClock::time_point Started;  // of the last read
  bool Due = false;            // the next read waits until MinReadInterval after the last one started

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
      Read->File = CreateFileW(winapi::WStr(Path), GENERIC_READ, Share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (Read->File == INVALID_HANDLE_VALUE)
      throw std::runtime_error("cannot open " + Utf16ToUtf8(Interface.Path) + " for reading: " + LastErrorText());
    // Fewer buffers than asked for (an older driver) still read; only the margin is smaller.
    HidD_SetNumInputBuffers(Read->File, NumInputBuffers);
    Read->Overlapped.hEvent = Read.get();
    FReads.push_back(std::move(Read));
  }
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
    Batch.Reports.push_back({Entry.Interface, Entry.At, std::span(FTaken.Bytes).subspan(Entry.Offset, Entry.Size)});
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
  }
  // Every report the driver took before Stop comes too: once the routines of the reads that
  // completed have run, each interface is read once more for what waits in its buffers.
  WaitForReads();
  for (const auto& Read : FReads) Start(*Read, true);
  WaitForReads();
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
    Keep(Read.Index, std::span<const uint8_t>(Read.Buffer).first(std::min<std::size_t>(Bytes, Read.Buffer.size())),
         Read.ReportLength);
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
  for (std::size_t Offset = 0; Offset < Bytes.size(); Offset += Length) {
    const std::span<const uint8_t> Report = Bytes.subspan(Offset, std::min(Length, Bytes.size() - Offset));
    if (FPending.Entries.size() >= MaxQueuedReports) {
      ++FPending.Dropped;
      continue;
    }
    try {
      const std::size_t Stored = FPending.Bytes.size();
      FPending.Bytes.insert(FPending.Bytes.end(), Report.begin(), Report.end());
      FPending.Entries.push_back({Interface, At, Stored, Report.size()});
    } catch (...) {
      ++FPending.Dropped;
    }
  }
}
