// app/cli/SimulatedPlayer.cpp - playing a recording on the simulated bus.
#include "app/cli/SimulatedPlayer.h"

#include <algorithm>
#include <cstdio>
#include <map>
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

// "report 5 (E: at 1.250000 s)": the report's place in its device's recording.
std::string ReportPlace(std::size_t Index, uint64_t Microseconds) {
  char Text[64];
  // The index counts from 0, the text from 1. The %06 keeps the zeros of the fraction: 1000050
  // microseconds become 1.000050. With 64-bit values at their largest the text takes 59
  // characters, so it fits the buffer.
  std::snprintf(Text, sizeof Text, "report %zu (E: at %llu.%06llu s)", Index + 1,
                static_cast<unsigned long long>(Microseconds / 1'000'000),
                static_cast<unsigned long long>(Microseconds % 1'000'000));
  return Text;
}

std::string Bytes(std::size_t Count) { return std::to_string(Count) + (Count == 1 ? " byte" : " bytes"); }

}  // namespace

TSimulatedPlayer::TSimulatedPlayer(std::vector<TRecording> Recordings, bool ExactTiming)
    : FExactTiming(ExactTiming) {
  FDevices.resize(Recordings.size());
  for (std::size_t D = 0; D < Recordings.size(); ++D) FDevices[D].Recording = std::move(Recordings[D]);
  try {
    for (TDevice& Device : FDevices) PlugDevice(Device);
  } catch (const std::invalid_argument& E) {
    // The destructor does not run for a constructor that throws, so the devices plugged before the
    // failing one are taken off the bus here.
    Unplug();
    throw Exception(u"the recording's report descriptor cannot be used: " + Utf8ToUtf16(E.what()));
  }
  // Plan needs the interfaces that PlugDevice filled in. The thread starts last, as Play reads the
  // plan and the awaited interfaces without building them itself.
  Plan(ExactTiming);
  FThread = std::thread([this] { Play(); });
}

TSimulatedPlayer::~TSimulatedPlayer() {
  {
    // Set under the lock, so that the change cannot fall between Play's look at FStop and its
    // going to sleep, where the wake-up would be lost.
    const std::lock_guard Guard(FLock);
    FStop = true;
  }
  FWake.notify_all();
  // The thread may still be sending to an interface; only after it has ended do the devices leave
  // the bus.
  FThread.join();
  Unplug();
}

// Every top-level collection a node of its own, as the recorded device's were.
void TSimulatedPlayer::PlugDevice(TDevice& Device) {
  sim::DeviceSpec Spec;
  Spec.VendorID = Device.Recording.VendorID;
  Spec.ProductID = Device.Recording.ProductID;
  Spec.Product = Utf8ToUtf16(Device.Recording.Name);
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = Device.Recording.Descriptor;
  sim::Bus& Bus = sim::Bus::Instance();
  Device.Interfaces = Bus.PlugDevice(Spec);
  // The same exception type as the constructor catches around this call, so such a descriptor ends
  // in the same message and clean-up.
  if (Device.Interfaces.empty()) throw std::invalid_argument("it has no top-level collection");
  for (const sim::DeviceId Interface : Device.Interfaces) {
    Device.Paths.push_back(Bus.DevicePath(Interface));
    RegisterReportDescriptor(Device.Paths.back(), Device.Recording.Descriptor);
  }
}

void TSimulatedPlayer::Unplug() {
  // Also runs after a failed construction: devices that were not reached have empty lists and are
  // passed over.
  for (const TDevice& Device : FDevices) {
    for (const uint32_t Interface : Device.Interfaces) sim::Bus::Instance().Unplug(Interface);
    for (const std::u16string& Path : Device.Paths) ForgetReportDescriptor(Path);
  }
}

// Each report's collection, bytes and time, and the notes on what cannot go as recorded.
void TSimulatedPlayer::Plan(bool ExactTiming) {
  std::vector<TDecodedDescriptor> Decoded;
  std::vector<TReportLengths> Lengths;
  // The report IDs already noted, per device. Both kinds of note share the set, so a thousand
  // reports with one faulty ID give a single note, about the first of them.
  std::vector<std::set<int>> Told(FDevices.size());
  // The schedule needs only the times; the reports' bytes stay with their devices.
  std::vector<TRecording> Times(FDevices.size());
  for (std::size_t D = 0; D < FDevices.size(); ++D) {
    Decoded.push_back(DecodeReportDescriptor(FDevices[D].Recording.Descriptor));
    Lengths.push_back(TReportLengths::FromDescriptor(FDevices[D].Recording.Descriptor, HidP_Input));
    FDevices[D].UsesReportIds = Decoded.back().UsesReportIds;
    // Each report keeps its place in the list, so that the schedule's report index also fits the
    // device's own recording.
    for (const TRecordedReport& Report : FDevices[D].Recording.Reports)
      Times[D].Reports.push_back({Report.Microseconds, {}});
  }
  const TRecordingSchedule Schedule = RecordingSchedule(Times, ExactTiming);
  if (Schedule.PausesShortened) FNotes.push_back(ShortenedPausesNote);
  std::set<uint32_t> Awaited;
  FPlan.reserve(Schedule.Reports.size());
  for (const TScheduledReport& Scheduled : Schedule.Reports) {
    TDevice& Device = FDevices[Scheduled.Device];
    const TRecordedReport& Recorded = Device.Recording.Reports[Scheduled.Report];
    const bool UsesReportIds = Device.UsesReportIds;
    // A device without report IDs sends the bus the 0 byte first, which the recording does not have.
    const std::size_t IdBytes = UsesReportIds ? 0 : 1;
    TPlannedReport Planned;
    Planned.Device = Scheduled.Device;
    Planned.At = Scheduled.Microseconds;
    if (!UsesReportIds) Planned.Bytes.push_back(0);
    Planned.Bytes.insert(Planned.Bytes.end(), Recorded.Bytes.begin(), Recorded.Bytes.end());
    const std::string Place = ReportPlace(Scheduled.Report, Recorded.Microseconds);
    // Only a device with report IDs can get here, as the others have just received their 0 byte.
    // The report still enters the plan, so that Summary can count it.
    if (Planned.Bytes.empty()) {
      Planned.Collection = NotSent;
      Device.Notes.push_back(
          Place + " is empty, without the report ID the descriptor's reports start with: not sent");
      FPlan.push_back(std::move(Planned));
      continue;
    }
    const uint8_t Id = Planned.Bytes[0];
    if (UsesReportIds) {
      // The collection's number becomes an index into Interfaces, so one beyond the interfaces
      // that the bus made counts as not sent.
      const std::map<uint8_t, std::size_t>& Collections = Decoded[Scheduled.Device].ReportCollections;
      const auto Found = Collections.find(Id);
      Planned.Collection =
          Found == Collections.end() || Found->second >= Device.Interfaces.size() ? NotSent : Found->second;
    }
    // The bus pads every report to its collection's longest; readers get it back at its ID's length.
    if (Planned.Collection != NotSent &&
        sim::Bus::Instance().InputReportByteLength(Device.Interfaces[Planned.Collection]) > 0)
      Planned.DeliveredLength = Lengths[Scheduled.Device].Length(Id);
    std::set<int>& ToldIds = Told[Scheduled.Device];
    // A length of 0 means that the collection takes no input reports or that the ID has no
    // declared length; either way there is nothing to send.
    if (Planned.Collection == NotSent || Planned.DeliveredLength == 0) {
      if (ToldIds.insert(Id).second)
        Device.Notes.push_back(
            Place + " has report ID " + std::to_string(Id) +
            ", for which the descriptor declares no input report: " + "reports with this ID are not sent");
      Planned.Collection = NotSent;
    } else if (Planned.Bytes.size() != Planned.DeliveredLength && ToldIds.insert(Id).second) {
      // The numbers told are the recording's, without the added 0 byte. For a device without
      // report IDs and a delivered length of 9, a recorded report of 7 bytes is planned with 8,
      // and the note says 7 bytes where the descriptor has 8.
      const std::size_t Declared = Planned.DeliveredLength - IdBytes;
      const bool Short = Planned.Bytes.size() < Planned.DeliveredLength;
      Device.Notes.push_back(
          Place + (UsesReportIds ? " with report ID " + std::to_string(Id) : std::string()) + " has " +
          Bytes(Recorded.Bytes.size()) + " where the descriptor's input report has " +
          std::to_string(Declared) + ": the simulated bus " +
          (Short ? "pads such reports with zeros to " : "cuts such reports to ") + Bytes(Declared) +
          ", as the system hands out whole reports");
    }
    if (Planned.Collection != NotSent) {
      ++Device.ToSend;
      // Only interfaces that will get a report are waited for, each once however many reports it
      // gets.
      Awaited.insert(Device.Interfaces[Planned.Collection]);
    }
    FPlan.push_back(std::move(Planned));
  }
  FAwaited.assign(Awaited.begin(), Awaited.end());
}

std::vector<std::string> TSimulatedPlayer::Summary(std::size_t Index) const {
  // An index beyond the devices throws std::out_of_range.
  const TDevice& Device = FDevices.at(Index);
  struct TCounts {
    std::size_t NotSent = 0, Cut = 0, Padded = 0, Length = 0;
  };
  // The key is an int so that -1 can stand for empty reports, apart from the IDs 0 to 255. Reports
  // of a device without IDs all fall under their leading 0 byte.
  std::map<int, TCounts> ById;
  // The plan is complete before the thread starts and does not change afterwards, so it is read
  // without the lock; the atomic count tells how much of it has been played.
  const std::size_t Played = std::min(FPlayed.load(), FPlan.size());
  for (std::size_t I = 0; I < Played; ++I) {
    const TPlannedReport& Planned = FPlan[I];
    if (Planned.Device != Index) continue;
    TCounts& Counts = ById[Planned.Bytes.empty() ? -1 : Planned.Bytes[0]];
    if (Planned.Collection == NotSent) {
      ++Counts.NotSent;
    } else if (Planned.Bytes.size() != Planned.DeliveredLength) {
      ++(Planned.Bytes.size() > Planned.DeliveredLength ? Counts.Cut : Counts.Padded);
      // Overwriting is harmless: the delivered length depends only on the device and the ID, so it
      // is the same for every report counted here.
      Counts.Length = Planned.DeliveredLength - (Device.UsesReportIds ? 0 : 1);
    }
  }
  std::vector<std::string> Lines;
  for (const auto& [Id, Counts] : ById) {
    const std::string Which = Id < 0                 ? " empty"
                              : Device.UsesReportIds ? " with report ID " + std::to_string(Id)
                                                     : std::string();
    const auto Reports = [](std::size_t N) { return std::to_string(N) + (N == 1 ? " report" : " reports"); };
    if (Counts.NotSent) Lines.push_back(Reports(Counts.NotSent) + Which + " not sent");
    if (Counts.Cut) Lines.push_back(Reports(Counts.Cut) + Which + " cut to " + Bytes(Counts.Length));
    if (Counts.Padded)
      Lines.push_back(Reports(Counts.Padded) + Which + " padded with zeros to " + Bytes(Counts.Length));
  }
  return Lines;
}

bool TSimulatedPlayer::WaitForReaders(std::unique_lock<std::mutex>& Guard,
                                      std::chrono::steady_clock::time_point& FirstRead) {
  using Clock = std::chrono::steady_clock;
  sim::Bus& Bus = sim::Bus::Instance();
  // Interfaces found reading are not asked again.
  std::vector<uint32_t> Unread = FAwaited;
  // Yields how many interfaces left the list in this pass; 0 means that no further one has started
  // reading.
  const auto Look = [&] {
    return std::erase_if(Unread, [&Bus](uint32_t Interface) {
      try {
        return Bus.PendingReads(Interface) > 0;
      } catch (const std::out_of_range&) {
        return true;  // gone from the bus: nobody to wait for
      }
    });
  };
  while (!FStop && Look() == 0) FWake.wait_for(Guard, std::chrono::milliseconds(1));
  // The loop above polls every millisecond, and wait_for releases the lock meanwhile, so that the
  // destructor can set FStop.
  FirstRead = Clock::now();
  // A program that reads many devices starts reading them one after the other: the wait goes on
  // while more start, and ends once none has for ReadersGrace.
  const auto FirstSent = std::find_if(FPlan.begin(), FPlan.end(),
                                      [](const TPlannedReport& P) { return P.Collection != NotSent; });
  // FirstSent is a valid position because Play calls this only with awaited interfaces, and those
  // come from reports that are sent. With exact timing the replay's clock runs from FirstRead, so
  // the wait for further readers must not outlast the first report's due time.
  const Clock::time_point Latest =
      FExactTiming ? ReplayDeadline(FirstRead, FirstSent->At) : Clock::time_point::max();
  Clock::time_point Quiet = FirstRead + ReadersGrace;
  while (!FStop && !Unread.empty()) {
    const Clock::time_point Now = Clock::now();
    if (Now >= Quiet || Now >= Latest) break;
    FWake.wait_for(Guard, std::chrono::milliseconds(1));
    // Each further reader starts the grace period anew.
    if (Look() > 0) Quiet = Clock::now() + ReadersGrace;
  }
  return !FStop;
}

void TSimulatedPlayer::Play() {
  sim::Bus& Bus = sim::Bus::Instance();
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
  // With nothing to send there is no reader to wait for; the loop below then merely counts the
  // plan through.
  if (!FAwaited.empty()) {
    std::unique_lock Guard(FLock);
    std::chrono::steady_clock::time_point FirstRead;
    if (!WaitForReaders(Guard, FirstRead)) return;
    // Exact timing counts from the first read, time spent waiting included. Otherwise the clock
    // starts after the wait, or the reports that fell due during it would go out in one burst.
    Start = FExactTiming ? FirstRead : std::chrono::steady_clock::now();
  }
  for (const TPlannedReport& Planned : FPlan) {
    if (Planned.Collection != NotSent) {
      // The wait yields true only when FStop is set; at the deadline it yields false and the
      // report goes out. The lock is released before sending, so the destructor is not held up by
      // the bus.
      std::unique_lock Guard(FLock);
      // Absolute deadlines: a late report does not delay the ones after it.
      if (FWake.wait_until(Guard, ReplayDeadline(Start, Planned.At), [this] { return FStop; })) return;
      Guard.unlock();
      Bus.SendInput(FDevices[Planned.Device].Interfaces[Planned.Collection], Planned.Bytes);
    }
    // Counts reports that are not sent as well, since Summary uses the number as a position in the
    // plan.
    ++FPlayed;
  }
  // Reached only when the whole plan was gone through; a stop returns earlier and leaves the flag
  // alone.
  FFinished = true;
}
