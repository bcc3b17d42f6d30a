// app/cli/ReportStream.h - the input reports of the selected device, across unplugging and plugging.
//
// Checks the device out and reads its input reports on its read threads; each reaches OnReport on
// the main thread, report ID first, in the order they arrive. A device with several top-level
// collections is several interfaces of one device node: a selector that names the device
// (VID:PID[#N]) reads every one of them in one stream, as a reader of the device node does; one that
// names a collection (VID:PID:USAGEPAGE:USAGE, #N, a path) reads that interface alone. When the
// device goes away the stream says so on Notes and waits; when a device that the selector names comes
// (back), the stream checks it out and goes on. OnAttach runs for every interface at every check-out,
// the first included.
//
// Reports come one of two ways. With a TReportHandler through the controller: each device's read
// thread hands every report to the main thread and waits for it. With a TTimedReportHandler straight
// from the device files: a TDirectReader reads every interface on a thread of its own, and the
// session's loop hands its reports over in batches (at least every loop slice), each with the time
// it was read; reports the reader had to drop and reads that failed are told on Notes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/cli/CliSession.h"
#include "app/cli/DirectReader.h"
#include "app/cli/ReportLengths.h"

// Whether a stream reads the interface its selector names or every interface of its device.
enum class TStreamScope { Interface, Device };

// Device for a selector that names a device by its IDs alone, Interface for the others.
TStreamScope ScopeOf(const TDeviceSelector& Selector);

// Lowers the calling thread, which writes what a stream's readers took, below the threads that read.
// A report they do not take in time is lost for good, one not written yet only waits. For good: where
// priorities are nice values (Linux), a user may not raise one again, and the threads it starts later
// start as low. Best effort.
void YieldToReaders();

class TReportStream {
public:
  using TReportHandler = std::function<void(THidDevice& Device, std::span<const uint8_t> Report)>;
  using TTimedReportHandler = std::function<void(THidDevice& Device, std::span<const uint8_t> Report,
                                                 std::chrono::steady_clock::time_point ReadAt)>;
  using TAttachHandler = std::function<void(THidDevice& Device)>;

  // Throws ECliError when no device matches now, or (direct reading) its files cannot be opened.
  TReportStream(TCliSession& Session, const TDeviceSelector& Selector, TStreamScope Scope, std::FILE* Notes,
                TReportHandler OnReport, TAttachHandler OnAttach = {});
  TReportStream(TCliSession& Session, const TDeviceSelector& Selector, TStreamScope Scope, std::FILE* Notes,
                TTimedReportHandler OnReport, TAttachHandler OnAttach = {});
  // Checks the interfaces in. A report a read thread already holds still reaches OnReport during the
  // check-in; none comes after.
  ~TReportStream();

  // Checks the interfaces in; with direct reading, first stops the reader and hands over every report
  // it has read. Nothing comes after, even when the device comes back.
  void Finish();
  // Reports read from the files but dropped as the program did not keep up (direct reading).
  [[nodiscard]] uint64_t Dropped() const noexcept { return FDropped; }
  TReportStream(const TReportStream&) = delete;
  TReportStream& operator=(const TReportStream&) = delete;

private:
  void Attach(const TCliSession::TCheckedOutDevice& Taken);
  void CheckInAll();
  void DeviceChange();
  void Data(THidDevice* HidDev, uint8_t ReportID, const void* Data, uint16_t Size);
  void StartReader();
  void Deliver();

  TCliSession& FSession;
  TDeviceSelector FSelector;
  TStreamScope FScope;
  std::FILE* FNotes;
  TReportHandler FOnReport;
  TTimedReportHandler FOnTimedReport;  // set: direct reading
  TAttachHandler FOnAttach;
  std::vector<THidDevice*> FInterfaces;  // empty while the device is away
  std::vector<TReportLengths> FLengths;  // each interface's input reports, by report ID
  bool FToldUnopened = false;
  std::size_t FDeviceChangeKey = 0;
  std::size_t FLoopKey = 0;
  std::vector<uint8_t> FReport;
  std::unique_ptr<TDirectReader> FReader;
  std::vector<std::size_t> FReaderInterfaces;  // FInterfaces' index of each of the reader's interfaces
  TDirectReader::TBatch FBatch;
  uint64_t FDropped = 0;
  bool FFinished = false;
};
