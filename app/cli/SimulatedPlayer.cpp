// app/cli/SimulatedPlayer.cpp - playing a recording on the simulated bus.
#include "app/cli/SimulatedPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "app/cli/DeviceOrigin.h"
#include "app/cli/ReplayTiming.h"
#include "app/cli/ReportDescriptor.h"
#include "app/cli/ReportLengths.h"
#include "rtl/Exception.h"
#include "rtl/Utf16.h"
#include "winapi/sim/SimBus.h"

namespace {

// "report 5 (E: at 1.250000 s)": the report's place in the recording.
std::string ReportPlace(std::size_t Index, uint64_t Microseconds) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "report %zu (E: at %llu.%06llu s)", Index + 1,
                static_cast<unsigned long long>(Microseconds / 1'000'000),
                static_cast<unsigned long long>(Microseconds % 1'000'000));
  return Text;
}

std::string Bytes(std::size_t Count) { return std::to_string(Count) + (Count == 1 ? " byte" : " bytes"); }

// How long the player waits for the readers of the other collections once one reads; a program
// that reads one collection alone starts the replay this much later.
constexpr auto ReadersGrace = std::chrono::milliseconds(500);

}  // namespace

TSimulatedPlayer::TSimulatedPlayer(TRecording Recording, bool ExactTiming) : FRecording(std::move(Recording)) {
  sim::DeviceSpec Spec;
  Spec.VendorID = FRecording.VendorID;
  Spec.ProductID = FRecording.ProductID;
  Spec.Product = Utf8ToUtf16(FRecording.Name);
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = FRecording.Descriptor;
  sim::Bus& Bus = sim::Bus::Instance();
  try {
    // Every top-level collection a node of its own, as the recorded device's were.
    FDevices = Bus.PlugDevice(Spec);
    if (FDevices.empty()) throw std::invalid_argument("it has no top-level collection");
    for (const sim::DeviceId Device : FDevices) {
      FPaths.push_back(Bus.DevicePath(Device));
      RegisterReportDescriptor(FPaths.back(), FRecording.Descriptor);
    }
  } catch (const std::invalid_argument& E) {
    Unplug();
    throw Exception(u"the recording's report descriptor cannot be used: " + Utf8ToUtf16(E.what()));
  }
  Plan(ExactTiming);
  FThread = std::thread([this] { Play(); });
}

TSimulatedPlayer::~TSimulatedPlayer() {
  {
    const std::lock_guard Guard(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  Unplug();
}

void TSimulatedPlayer::Unplug() {
  for (const uint32_t Device : FDevices) sim::Bus::Instance().Unplug(Device);
  for (const std::u16string& Path : FPaths) ForgetReportDescriptor(Path);
}

// Each report's collection, bytes and time, and the notes on what cannot go as recorded.
void TSimulatedPlayer::Plan(bool ExactTiming) {
  const TDecodedDescriptor Decoded = DecodeReportDescriptor(FRecording.Descriptor);
  const bool UsesReportIds = Decoded.UsesReportIds;
  // A device without report IDs sends the bus the 0 byte first, which the recording does not have.
  const std::size_t IdBytes = UsesReportIds ? 0 : 1;
  const TReportLengths Lengths = TReportLengths::FromDescriptor(FRecording.Descriptor, HidP_Input);
  const TReplaySchedule Schedule = ReplaySchedule(FRecording.Reports, ExactTiming);
  if (Schedule.PausesShortened) FNotes.push_back(ShortenedPausesNote);
  std::set<int> Told;
  for (std::size_t I = 0; I < FRecording.Reports.size(); ++I) {
    const TRecordedReport& Recorded = FRecording.Reports[I];
    TPlannedReport Planned;
    Planned.At = Schedule.Microseconds[I];
    if (!UsesReportIds) Planned.Bytes.push_back(0);
    Planned.Bytes.insert(Planned.Bytes.end(), Recorded.Bytes.begin(), Recorded.Bytes.end());
    const std::string Place = ReportPlace(I, Recorded.Microseconds);
    if (Planned.Bytes.empty()) {
      Planned.Collection = NotSent;
      FNotes.push_back(Place + " is empty, without the report ID the descriptor's reports start with: not sent");
      FPlan.push_back(std::move(Planned));
      continue;
    }
    const uint8_t Id = Planned.Bytes[0];
    if (UsesReportIds) {
      const auto Found = Decoded.ReportCollections.find(Id);
      Planned.Collection = Found == Decoded.ReportCollections.end() || Found->second >= FDevices.size() ? NotSent : Found->second;
    }
    // The bus pads every report to its collection's longest; readers get it back at its ID's length.
    if (Planned.Collection != NotSent && sim::Bus::Instance().InputReportByteLength(FDevices[Planned.Collection]) > 0)
      Planned.DeliveredLength = Lengths.Length(Id);
    if (Planned.Collection == NotSent || Planned.DeliveredLength == 0) {
      if (Told.insert(Id).second)
        FNotes.push_back(Place + " has report ID " + std::to_string(Id) + ", for which the descriptor declares no input report: " +
                         "reports with this ID are not sent");
      Planned.Collection = NotSent;
    } else if (Planned.Bytes.size() != Planned.DeliveredLength && Told.insert(Id).second) {
      const std::size_t Declared = Planned.DeliveredLength - IdBytes;
      const bool Short = Planned.Bytes.size() < Planned.DeliveredLength;
      FNotes.push_back(Place + (UsesReportIds ? " with report ID " + std::to_string(Id) : std::string()) + " has " +
                       Bytes(Recorded.Bytes.size()) + " where the descriptor's input report has " + std::to_string(Declared) +
                       ": the simulated bus " + (Short ? "pads such reports with zeros to " : "cuts such reports to ") +
                       Bytes(Declared) + ", as the system hands out whole reports");
    }
    if (Planned.Collection != NotSent) ++FToSend;
    FPlan.push_back(std::move(Planned));
  }
}

std::vector<std::string> TSimulatedPlayer::Summary() const {
  const bool UsesReportIds = DecodeReportDescriptor(FRecording.Descriptor).UsesReportIds;
  struct TCounts {
    std::size_t NotSent = 0, Cut = 0, Padded = 0, Length = 0;
  };
  std::map<int, TCounts> ById;
  const std::size_t Played = std::min(FPlayed.load(), FPlan.size());
  for (std::size_t I = 0; I < Played; ++I) {
    const TPlannedReport& Planned = FPlan[I];
    TCounts& Counts = ById[Planned.Bytes.empty() ? -1 : Planned.Bytes[0]];
    if (Planned.Collection == NotSent) {
      ++Counts.NotSent;
    } else if (Planned.Bytes.size() != Planned.DeliveredLength) {
      ++(Planned.Bytes.size() > Planned.DeliveredLength ? Counts.Cut : Counts.Padded);
      Counts.Length = Planned.DeliveredLength - (UsesReportIds ? 0 : 1);
    }
  }
  std::vector<std::string> Lines;
  for (const auto& [Id, Counts] : ById) {
    const std::string Which = Id < 0 ? " empty" : UsesReportIds ? " with report ID " + std::to_string(Id) : std::string();
    const auto Reports = [](std::size_t N) { return std::to_string(N) + (N == 1 ? " report" : " reports"); };
    if (Counts.NotSent) Lines.push_back(Reports(Counts.NotSent) + Which + " not sent");
    if (Counts.Cut) Lines.push_back(Reports(Counts.Cut) + Which + " cut to " + Bytes(Counts.Length));
    if (Counts.Padded) Lines.push_back(Reports(Counts.Padded) + Which + " padded with zeros to " + Bytes(Counts.Length));
  }
  return Lines;
}

// Once one collection is read, the others get a moment to start their reads too, so that a first
// report due at once reaches the collection it goes to.
void TSimulatedPlayer::WaitForReaders(std::unique_lock<std::mutex>& Guard) {
  sim::Bus& Bus = sim::Bus::Instance();
  const auto AnyReading = [&] {
    return std::any_of(FDevices.begin(), FDevices.end(), [&](uint32_t Device) { return Bus.PendingReads(Device) > 0; });
  };
  const auto AllReading = [&] {
    return std::all_of(FDevices.begin(), FDevices.end(), [&](uint32_t Device) { return Bus.PendingReads(Device) > 0; });
  };
  while (!FStop && !AnyReading()) FWake.wait_for(Guard, std::chrono::milliseconds(1));
  const auto Until = std::chrono::steady_clock::now() + ReadersGrace;
  while (!FStop && !AllReading() && std::chrono::steady_clock::now() < Until)
    FWake.wait_for(Guard, std::chrono::milliseconds(1));
}

void TSimulatedPlayer::Play() {
  sim::Bus& Bus = sim::Bus::Instance();
  {
    std::unique_lock Guard(FLock);
    WaitForReaders(Guard);
    if (FStop) return;
  }
  const auto Start = std::chrono::steady_clock::now();
  for (const TPlannedReport& Planned : FPlan) {
    if (Planned.Collection != NotSent) {
      std::unique_lock Guard(FLock);
      // Absolute deadlines: a late report does not delay the ones after it.
      if (FWake.wait_until(Guard, ReplayDeadline(Start, Planned.At), [this] { return FStop; })) return;
      Guard.unlock();
      Bus.SendInput(FDevices[Planned.Collection], Planned.Bytes);
    }
    ++FPlayed;
  }
  FFinished = true;
}
