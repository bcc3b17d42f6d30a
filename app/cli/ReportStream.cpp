// app/cli/ReportStream.cpp - reading a device's reports, following it through hot-plug.
#include "app/cli/ReportStream.h"

#include <algorithm>
#include <string>

#include "app/cli/TextFormat.h"

TStreamScope ScopeOf(const TDeviceSelector& Selector) {
  const bool NamesDevice = Selector.Path.empty() && Selector.VendorID && !Selector.UsagePage;
  return NamesDevice ? TStreamScope::Device : TStreamScope::Interface;
}

TReportStream::TReportStream(TCliSession& Session, const TDeviceSelector& Selector, TStreamScope Scope,
                             std::FILE* Notes, TReportHandler OnReport, TAttachHandler OnAttach)
    : FSession(Session), FSelector(Selector), FScope(Scope), FNotes(Notes), FOnReport(std::move(OnReport)),
      FOnAttach(std::move(OnAttach)) {
  Attach(FSession.CheckOutDevice(FSelector, FScope == TStreamScope::Device));
  FDeviceChangeKey = FSession.AddOnDeviceChange([this] { DeviceChange(); });
}

TReportStream::~TReportStream() {
  FSession.RemoveOnDeviceChange(FDeviceChangeKey);
  CheckInAll();
}

void TReportStream::Attach(const TCliSession::TCheckedOutDevice& Taken) {
  FInterfaces = Taken.Interfaces;
  if (!FToldUnopened) {
    for (const TDeviceEntry& Entry : Taken.Unopened)
      std::fprintf(FNotes, "marvik-hid-tester: the interface %s of the device cannot be read: %s\n",
                   TerminalText(Entry.Path).c_str(), TerminalText(Entry.OpenError).c_str());
    FToldUnopened = true;
  }
  try {
    for (THidDevice* Device : FInterfaces) {
      if (FOnAttach) FOnAttach(*Device);
      Device->SetOnData(MakeEvent<&TReportStream::Data>(this));
    }
  } catch (...) {
    CheckInAll();
    throw;
  }
}

void TReportStream::CheckInAll() {
  for (THidDevice*& Device : FInterfaces) FSession.CheckIn(Device);
  FInterfaces.clear();
}

void TReportStream::DeviceChange() {
  const bool Unplugged = std::any_of(FInterfaces.begin(), FInterfaces.end(),
                                     [](const THidDevice* Device) { return !Device->IsPluggedIn(); });
  if (Unplugged) {
    std::fprintf(FNotes, "marvik-hid-tester: %s was unplugged; waiting for it to come back (Ctrl-C ends)\n",
                 FSelector.Text.c_str());
    std::fflush(FNotes);
    CheckInAll();
  }
  if (!FInterfaces.empty()) return;
  try {
    Attach(FSession.CheckOutDevice(FSelector, FScope == TStreamScope::Device));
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
