// app/cli/ReportStream.cpp - reading a device's reports, following it through hot-plug.
#include "app/cli/ReportStream.h"

#include <string>

TReportStream::TReportStream(TCliSession& Session, const TDeviceSelector& Selector, std::FILE* Notes,
                             TReportHandler OnReport, TAttachHandler OnAttach)
    : FSession(Session), FSelector(Selector), FNotes(Notes), FOnReport(std::move(OnReport)), FOnAttach(std::move(OnAttach)) {
  Attach(FSession.CheckOut(FSelector));
  FSession.SetOnDeviceChange([this] { DeviceChange(); });
}

TReportStream::~TReportStream() {
  FSession.SetOnDeviceChange({});
  if (FDevice) FSession.CheckIn(FDevice);
}

void TReportStream::Attach(THidDevice& Device) {
  FDevice = &Device;
  if (FOnAttach) FOnAttach(Device);
  Device.SetOnData(MakeEvent<&TReportStream::Data>(this));
}

void TReportStream::DeviceChange() {
  if (FDevice && !FDevice->IsPluggedIn()) {
    std::fprintf(FNotes, "marvik-hid-tester: %s was unplugged; waiting for it to come back (Ctrl-C ends)\n", FSelector.Text.c_str());
    std::fflush(FNotes);
    FSession.CheckIn(FDevice);
  }
  if (FDevice) return;
  try {
    Attach(FSession.CheckOut(FSelector));
    std::fprintf(FNotes, "marvik-hid-tester: %s is back\n", FSelector.Text.c_str());
    std::fflush(FNotes);
  } catch (const ECliError&) {
    // Not (yet) there: the next device change looks again.
  }
}

void TReportStream::Data(THidDevice* HidDev, uint8_t ReportID, const void* Data, uint16_t Size) {
  if (!HidDev) return;
  FReport.assign(1, ReportID);
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  if (Size > 0) FReport.insert(FReport.end(), Bytes, Bytes + Size);
  FOnReport(*HidDev, FReport);
}
