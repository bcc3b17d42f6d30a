// app/cli/DirectReader.h - input reports read straight from the device files, on one thread.
//
// The controller reads a device on a thread of its own and hands every report to the main thread,
// which waits for each in turn: right for a window, too slow for a recorder of a device that sends
// thousands of reports a second. This reader opens each interface's device path for overlapped
// reading itself, asks the driver for NumInputBuffers input buffers on it, and keeps one read pending
// on every interface from a single thread, which does nothing else. Each read's buffer holds
// ReportsPerRead whole reports: the class driver completes a read with as many of the reports
// waiting for the handle as fit, so a reader that is behind (or waits, see MinReadInterval) takes
// them a buffer at a time instead of a report at a time. The reports of one read are stamped with
// the time it completed and appended to a batch that the main thread takes whenever it comes round
// (Take). The reports of one interface stay in the order read. Those of several interfaces (a device
// with several top-level collections) come in the order the device sent them where the device layer
// numbers its reports (ReadArrivals.h: Linux): a report waits here while an earlier one may still
// be in another interface's buffers, at most until that interface's next read (MinReadInterval), and
// its time is then no later than that of any report sent after it. On Windows, which keeps no such
// order, they come in the order their reads completed.
//
// Nothing is lost here without a word: a report that does not fit the batch (MaxQueuedReports are
// waiting, the main thread has fallen far behind) is counted in Dropped, and a read that fails ends
// that interface's reading with its error in Errors. Reports the driver itself dropped before they
// were read (its buffers were full) cannot be seen through the HID API.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class TDirectReader {
public:
  using TClock = std::chrono::steady_clock;

  // The driver's largest buffer count (HidD_SetNumInputBuffers takes 2 to 512).
  static constexpr unsigned long NumInputBuffers = 512;
  // Reports one read may take: all that the driver's buffers hold. A read still completes as soon as
  // one report is there.
  static constexpr std::size_t ReportsPerRead = NumInputBuffers;
  // The least time between the starts of two reads of one interface. A device that sends reports
  // faster than this would otherwise cost this thread (and the driver's) a wake-up for every report;
  // its reports gather in the driver's buffers meanwhile (at 50,000 a second, 50 of the 512) and
  // come in one read, stamped with the time it completed. Slower devices find a read waiting for
  // every report.
  static constexpr std::chrono::milliseconds MinReadInterval{1};
  // About 64 MB of 64-byte reports.
  static constexpr std::size_t MaxQueuedReports = 1u << 20;

  struct TInterface {
    std::u16string Path;
    std::size_t ReportLength = 0;  // InputReportByteLength: the report ID byte and the data
  };

  struct TReport {
    std::size_t Interface = 0;       // index into the interfaces given to the constructor
    TClock::time_point At;           // when its read completed (or a later report's, if earlier)
    std::span<const uint8_t> Bytes;  // report ID first; valid until the next Take
  };

  struct TBatch {
    std::vector<TReport> Reports;
    std::vector<std::string> Errors;  // "reading PATH failed: ..."
    uint64_t Dropped = 0;             // reports read but not kept since the last Take
  };

  // Opens every interface (read and write access, else read access alone) and starts the thread.
  // Throws std::runtime_error naming the path and the system's reason when one cannot be opened.
  explicit TDirectReader(const std::vector<TInterface>& Interfaces);
  // Stops the thread, as Stop does; what was not taken is dropped.
  ~TDirectReader();
  TDirectReader(const TDirectReader&) = delete;
  TDirectReader& operator=(const TDirectReader&) = delete;

  // Ends the reading: cancels the pending reads, takes what waits in the driver's buffers and waits
  // for the thread. Every report the driver had before the call stays for Take.
  void Stop();
  // Moves what was read since the last Take into Batch (emptied first).
  void Take(TBatch& Batch);

private:
  struct TRead;

  void Run();
  void WaitForReads();
  // Starts the interface's next read; Last: once more after Stop, for what the driver holds.
  void Start(TRead& Read, bool Last = false);
  void Completed(TRead& Read, unsigned long Error, unsigned long Bytes);
  // Keeps the reports of one completed read: whole reports of Length bytes (a shorter rest, which the
  // class driver does not give, is kept as one report of its own).
  void Keep(std::size_t Interface, std::span<const uint8_t> Bytes, std::size_t Length);
  // Adds one report to the pending batch, or counts it dropped; under FLock.
  void Append(std::size_t Interface, TClock::time_point At, std::span<const uint8_t> Report);
  // Keep, for a reader of several interfaces whose reports are numbered: holds them among the others
  // in the order they arrived, then releases what no interface can precede any more.
  void Hold(TRead& Read, std::span<const uint8_t> Bytes);
  // Passes the held reports numbered below what every interface still reading has read, all of
  // them with Everything.
  void Release(bool Everything = false);

  std::vector<std::unique_ptr<TRead>> FReads;
  std::atomic<bool> FStop{false};
  std::mutex FLock;  // guards the pending batch below
  struct TPending {
    std::vector<uint8_t> Bytes;
    struct TEntry {
      std::size_t Interface;
      TClock::time_point At;
      std::size_t Offset;
      std::size_t Size;
    };
    std::vector<TEntry> Entries;
    std::vector<std::string> Errors;
    uint64_t Dropped = 0;
  };
  TPending FPending;
  TPending FTaken;  // the main thread's: the bytes the last batch's reports point into
  // The reader thread's: reports numbered in order of arrival, held until Release passes them on.
  bool FOrdered = false;
  struct THeld {
    std::vector<uint8_t> Bytes;
    struct TEntry {
      uint64_t Arrival;
      std::size_t Interface;
      TClock::time_point At;
      std::size_t Offset;
      std::size_t Size;
    };
    std::vector<TEntry> Entries;  // in order of arrival
  };
  THeld FHeld;
  THeld FKept;                      // Release's scratch
  std::vector<uint64_t> FArrivals;  // Hold's scratch
  std::thread FThread;
};
