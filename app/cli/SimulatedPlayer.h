// app/cli/SimulatedPlayer.h - the devices of a recording on the simulated bus, sending their
// recorded reports.
//
// Plugs a device for each of the recording's devices, with its IDs, name and report descriptor, into
// the simulated bus, one interface per top-level collection on one device node, as the system
// presents such a device, and sends every device's reports from one thread, on the recording's one
// timeline (RecordingSchedule), each report's bytes as recorded, to the interface whose collection
// has input, output or feature items with the report's ID. Reports of a device without report IDs
// are recorded without the ID byte; the bus takes them with the 0 byte first.
//
// The clock starts when a program first reads one of the interfaces that get reports (a report sent
// before that would reach nobody). The others are waited for too, so that a first report due at once
// reaches its reader, until each is read or none has started reading for ReadersGrace (a program
// reads some devices of a recording, or some collections, and not the others). The wait comes
// before the timeline: by default the first report goes when it ends; with exact timing, where the
// times count from the first read, it ends by the first report's time at the latest. Interfaces that
// get no reports (no input report, or none recorded) are not waited for.
//
// What cannot go as recorded is said in Notes before the replay starts, once per device and report
// ID: a report whose ID no collection declares is not sent; one whose length differs from its report
// ID's declared length is cut or padded with zeros to it (the bus hands out whole reports, as the
// system's class driver does, and readers take each at its ID's length). Summary counts them at the end. Destruction stops the thread and unplugs
// the devices. Linux build only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/Recording.h"

class TSimulatedPlayer {
public:
  // How long the player waits for another interface to start reading, once one has.
  static constexpr std::chrono::milliseconds ReadersGrace{500};

  // Throws Exception when the bus refuses a device (a descriptor it cannot parse).
  TSimulatedPlayer(std::vector<TRecording> Recordings, bool ExactTiming);
  ~TSimulatedPlayer();
  TSimulatedPlayer(const TSimulatedPlayer&) = delete;
  TSimulatedPlayer& operator=(const TSimulatedPlayer&) = delete;

  [[nodiscard]] std::size_t DeviceCount() const noexcept { return FDevices.size(); }
  // The device path of the device's first top-level collection's interface.
  [[nodiscard]] const std::u16string& Path(std::size_t Device) const {
    return FDevices.at(Device).Paths.front();
  }
  [[nodiscard]] const TRecording& Recording(std::size_t Device) const {
    return FDevices.at(Device).Recording;
  }
  // How many of the device's reports it sends: those whose ID a collection declares.
  [[nodiscard]] std::size_t ReportsToSend(std::size_t Device) const { return FDevices.at(Device).ToSend; }
  // True once every report was sent.
  [[nodiscard]] bool Finished() const noexcept { return FFinished; }
  // Said before the replay: the device's reports that are not sent or not sent as recorded.
  [[nodiscard]] const std::vector<std::string>& Notes(std::size_t Device) const {
    return FDevices.at(Device).Notes;
  }
  // Said before the replay, of the whole recording: shortened pauses.
  [[nodiscard]] const std::vector<std::string>& Notes() const noexcept { return FNotes; }
  // Said at the end: how many of the device's reports played so far were not sent, cut or padded.
  [[nodiscard]] std::vector<std::string> Summary(std::size_t Device) const;

private:
  static constexpr std::size_t NotSent = SIZE_MAX;

  struct TDevice {
    TRecording Recording;
    bool UsesReportIds = false;
    std::vector<uint32_t> Interfaces;  // by top-level collection
    std::vector<std::u16string> Paths;
    std::size_t ToSend = 0;
    std::vector<std::string> Notes;
  };
  // A report as the bus takes it, ID byte first.
  struct TPlannedReport {
    std::size_t Device = 0;
    std::size_t Collection = 0;  // NotSent: no collection declares its ID
    std::vector<uint8_t> Bytes;
    uint64_t At = 0;                  // microseconds after the start
    std::size_t DeliveredLength = 0;  // what readers get: its report ID's declared length
  };

  void PlugDevice(TDevice& Device);
  void Plan(bool ExactTiming);
  void Play();
  // Waits for the first reader, then for the others; false when stopped.
  bool WaitForReaders(std::unique_lock<std::mutex>& Guard, std::chrono::steady_clock::time_point& FirstRead);
  void Unplug();

  std::vector<TDevice> FDevices;
  std::vector<TPlannedReport> FPlan;
  std::vector<uint32_t> FAwaited;  // the interfaces that get reports
  std::vector<std::string> FNotes;
  bool FExactTiming = false;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;                   // guarded by FLock
  std::atomic<std::size_t> FPlayed{0};  // reports of FPlan behind the player
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};
