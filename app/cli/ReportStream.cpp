// app/cli/ReportStream.cpp - reading a device's reports, following it through hot-plug.
#include "app/cli/ReportStream.h"

#include <algorithm>
#include <string>

#include "app/cli/DeviceOrigin.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"
#include "winapi/Windows.h"

void YieldToReaders() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

TStreamScope ScopeOf(const TDeviceSelector& Selector) {
  // A vendor ID without a path or a usage page selects the whole device; #N alone carries no
  // vendor ID and so stays with one interface.
  const bool NamesDevice = Selector.Path.empty() && Selector.VendorID && !Selector.UsagePage;
  return NamesDevice ? TStreamScope::Device : TStreamScope::Interface;
}

TReportStream::TReportStream(TCliSession& Session, const TDeviceSelector& Selector, TStreamScope Scope,
                             std::FILE* Notes, TReportHandler OnReport, TAttachHandler OnAttach)
    : FSession(Session), FSelector(Selector), FScope(Scope), FNotes(Notes), FOnReport(std::move(OnReport)),
      FOnAttach(std::move(OnAttach)) {
  // The check-out comes before the registration: when it throws, no handler is left behind that
  // would call into a stream that was never built.
  Attach(FSession.CheckOutDevice(FSelector, FScope == TStreamScope::Device));
  FDeviceChangeKey = FSession.AddOnDeviceChange([this] { DeviceChange(); });
}

TReportStream::TReportStream(TCliSession& Session, const TDeviceSelector& Selector, TStreamScope Scope,
                             std::FILE* Notes, TTimedReportHandler OnReport, TAttachHandler OnAttach)
    : FSession(Session), FSelector(Selector), FScope(Scope), FNotes(Notes), FOnTimedReport(std::move(OnReport)),
      FOnAttach(std::move(OnAttach)) {
  Attach(FSession.CheckOutDevice(FSelector, FScope == TStreamScope::Device));
  FDeviceChangeKey = FSession.AddOnDeviceChange([this] { DeviceChange(); });
  FLoopKey = FSession.AddOnLoop([this] { Deliver(); });
}

TReportStream::~TReportStream() {
  // Only the constructor for timed reports registers a loop handler, so FLoopKey has a meaning
  // only with FOnTimedReport set.
  if (FOnTimedReport) FSession.RemoveOnLoop(FLoopKey);
  FSession.RemoveOnDeviceChange(FDeviceChangeKey);
  CheckInAll();
}

void TReportStream::Finish() {
  // After CheckInAll the interface list is empty, which DeviceChange would take for a device that
  // is away and check out again; the flag keeps it from doing so.
  FFinished = true;
  if (FReader) {
    FReader->Stop();
    // The last hand-over needs FInterfaces and FLengths, so it comes before CheckInAll clears
    // them.
    Deliver();
  }
  CheckInAll();
}

void TReportStream::Attach(const TCliSession::TCheckedOutDevice& Taken) {
  FInterfaces = Taken.Interfaces;
  FLengths.clear();
  // FLengths runs parallel to FInterfaces, and Data and Deliver use one index for both. It is
  // filled before any handler is set or the reader starts, so the first report already finds its
  // length.
  for (THidDevice* Device : FInterfaces) FLengths.push_back(DeclaredReportLengths(*Device, HidP_Input));
  // Told once per stream, not again each time the device comes back.
  if (!FToldUnopened) {
    for (const TDeviceEntry& Entry : Taken.Unopened)
      std::fprintf(FNotes, "marvik-hid-tester: the interface %s of the device cannot be read: %s\n",
                   TerminalText(Entry.Path).c_str(), TerminalText(Entry.OpenError).c_str());
    FToldUnopened = true;
  }
  try {
    for (THidDevice* Device : FInterfaces) {
      // OnAttach sees the interface before its data handler is set; with direct reading it has
      // seen all of them before the reader starts.
      if (FOnAttach) FOnAttach(*Device);
      if (!FOnTimedReport) Device->SetOnData(MakeEvent<&TReportStream::Data>(this));
    }
    if (FOnTimedReport) StartReader();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the interfaces are checked in here.
    // After a failed return of the device this also leaves the list empty, which lets the next
    // device change try again.
    CheckInAll();
    throw;
  }
}

// Interfaces without input reports are not read.
void TReportStream::StartReader() {
  std::vector<TDirectReader::TInterface> Files;
  // Skipped interfaces make the reader's numbering differ from that of FInterfaces. With input
  // lengths 8, 0 and 64 the reader gets two files and this becomes {0, 2}: its interface 1 is
  // FInterfaces[2].
  FReaderInterfaces.clear();
  for (std::size_t I = 0; I < FInterfaces.size(); ++I) {
    const std::size_t Length = FInterfaces[I]->Caps().InputReportByteLength;
    if (Length == 0) continue;
    Files.push_back({FInterfaces[I]->PnPInfo()->DevicePath(), Length});
    FReaderInterfaces.push_back(I);
  }
  try {
    FReader = std::make_unique<TDirectReader>(Files);
  } catch (const std::runtime_error& E) {
    // As an ECliError the failure ends the constructor like a missing device does, while
    // DeviceChange catches it and goes on waiting.
    throw ECliError("cannot read " + FSelector.Text + ": " + E.what());
  }
}

// The reports in the order read, after the notes of what went wrong meanwhile.
void TReportStream::Deliver() {
  // The session's loop keeps calling while the device is away, when there is no reader.
  if (!FReader) return;
  FReader->Take(FBatch);
  for (const std::string& Error : FBatch.Errors)
    std::fprintf(FNotes, "marvik-hid-tester: %s\n", TerminalText(Error).c_str());
  if (FBatch.Dropped > 0) {
    FDropped += FBatch.Dropped;
    std::fprintf(FNotes, "marvik-hid-tester: %llu reports read from %s were dropped: the output did not keep up\n",
                 static_cast<unsigned long long>(FBatch.Dropped), FSelector.Text.c_str());
  }
  if (!FBatch.Errors.empty() || FBatch.Dropped > 0) std::fflush(FNotes);
  for (const TDirectReader::TReport& Report : FBatch.Reports) {
    const std::size_t Interface = FReaderInterfaces[Report.Interface];
    FOnTimedReport(*FInterfaces[Interface], FLengths[Interface].Declared(Report.Bytes), Report.At);
  }
}

void TReportStream::CheckInAll() {
  // The reader goes first, as its reports are matched to FInterfaces by index. Reports not yet
  // taken go with it, which is why Finish and DeviceChange deliver before they come here.
  FReader.reset();
  for (THidDevice*& Device : FInterfaces) FSession.CheckIn(Device);
  FInterfaces.clear();
  FLengths.clear();
}

void TReportStream::DeviceChange() {
  if (FFinished) return;
  // One missing interface is enough to give up all of them. While the device is away the list is
  // empty and any_of yields false, so the note is not repeated at every change.
  const bool Unplugged = std::any_of(FInterfaces.begin(), FInterfaces.end(),
                                     [](const THidDevice* Device) { return !Device->IsPluggedIn(); });
  if (Unplugged) {
    // What was read before the device went comes first.
    if (FReader) {
      FReader->Stop();
      Deliver();
    }
    std::fprintf(FNotes, "marvik-hid-tester: %s was unplugged; waiting for it to come back (Ctrl-C ends)\n",
                 FSelector.Text.c_str());
    std::fflush(FNotes);
    CheckInAll();
  }
  // Interfaces still held mean that the change concerned another device. After an unplugging the
  // list is empty and the search starts at once, in the same call.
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
  // The ID goes in front of the data because Declared looks it up in the first byte. The buffer is
  // reused for each report, so the span that OnReport gets holds only during the call.
  FReport.assign(1, ReportID);
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  if (Size > 0) FReport.insert(FReport.end(), Bytes, Bytes + Size);
  // The system's buffer holds the collection's longest report; this one is as long as its ID says.
  const auto Found = std::find(FInterfaces.begin(), FInterfaces.end(), HidDev);
  // An interface that is not in the list has no lengths to look up; its report goes on uncut.
  const std::span<const uint8_t> Report =
      Found == FInterfaces.end() ? std::span<const uint8_t>(FReport) : FLengths[Found - FInterfaces.begin()].Declared(FReport);
  FOnReport(*HidDev, Report);
}
