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
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "app/cli/CliSession.h"

// Whether a stream reads the interface its selector names or every interface of its device.
enum class TStreamScope { Interface, Device };

// Device for a selector that names a device by its IDs alone, Interface for the others.
TStreamScope ScopeOf(const TDeviceSelector& Selector);

class TReportStream {
public:
  using TReportHandler = std::function<void(THidDevice& Device, std::span<const uint8_t> Report)>;
  using TAttachHandler = std::function<void(THidDevice& Device)>;

  // Throws ECliError when no device matches now.
  TReportStream(TCliSession& Session, const TDeviceSelector& Selector, TStreamScope Scope, std::FILE* Notes,
                TReportHandler OnReport, TAttachHandler OnAttach = {});
  // Checks the interfaces in: no report reaches OnReport from then on.
  ~TReportStream();
  TReportStream(const TReportStream&) = delete;
  TReportStream& operator=(const TReportStream&) = delete;

private:
  void Attach(const TCliSession::TCheckedOutDevice& Taken);
  void CheckInAll();
  void DeviceChange();
  void Data(THidDevice* HidDev, uint8_t ReportID, const void* Data, uint16_t Size);

  TCliSession& FSession;
  TDeviceSelector FSelector;
  TStreamScope FScope;
  std::FILE* FNotes;
  TReportHandler FOnReport;
  TAttachHandler FOnAttach;
  std::vector<THidDevice*> FInterfaces;  // empty while the device is away
  bool FToldUnopened = false;
  std::size_t FDeviceChangeKey = 0;
  std::vector<uint8_t> FReport;
};
