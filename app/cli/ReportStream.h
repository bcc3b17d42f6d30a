// app/cli/ReportStream.h - the input reports of the selected device, across unplugging and plugging.
//
// Checks the device out and reads its input reports on its read thread; each reaches OnReport on the
// main thread, report ID first. When the device goes away the stream says so on Notes and waits;
// when a device that the selector names comes (back), the stream checks it out and goes on. OnAttach
// runs on every check-out, the first included.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>

#include "app/cli/CliSession.h"

class TReportStream {
public:
  using TReportHandler = std::function<void(THidDevice& Device, std::span<const uint8_t> Report)>;
  using TAttachHandler = std::function<void(THidDevice& Device)>;

  // Throws ECliError when no device matches now.
  TReportStream(TCliSession& Session, const TDeviceSelector& Selector, std::FILE* Notes, TReportHandler OnReport,
                TAttachHandler OnAttach = {});
  ~TReportStream();
  TReportStream(const TReportStream&) = delete;
  TReportStream& operator=(const TReportStream&) = delete;

  // The device being read; null while it is away.
  [[nodiscard]] THidDevice* Device() const noexcept { return FDevice; }

private:
  void Attach(THidDevice& Device);
  void DeviceChange();
  void Data(THidDevice* HidDev, uint8_t ReportID, const void* Data, uint16_t Size);

  TCliSession& FSession;
  TDeviceSelector FSelector;
  std::FILE* FNotes;
  TReportHandler FOnReport;
  TAttachHandler FOnAttach;
  THidDevice* FDevice = nullptr;
  std::vector<uint8_t> FReport;
};
