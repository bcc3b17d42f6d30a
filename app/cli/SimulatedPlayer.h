// app/cli/SimulatedPlayer.h - a recorded device on the simulated bus, sending its recorded reports.
//
// Plugs a device with the recording's IDs, name and report descriptor into the simulated bus, one
// interface per top-level collection on one device node, as the system presents such a device, and
// sends its reports from a thread of its own, each report's bytes as recorded, to the interface whose
// collection has input, output or feature items with the report's ID. The clock starts when a program
// first reads the device (a report sent before that would reach nobody); the schedule is
// ReplaySchedule's. Reports of a device without report IDs are recorded without the ID byte; the bus
// takes them with the 0 byte first.
//
// What cannot go as recorded is said in Notes before the replay starts, once per report ID: a report
// whose ID no collection declares is not sent; one whose length differs from its report ID's declared
// length is cut or padded with zeros to it (the bus hands out whole reports, as the system's class
// driver does, and readers take each at its ID's length). Summary counts them at the end. Destruction stops the thread and unplugs the device. Linux
// build only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/Recording.h"

class TSimulatedPlayer {
public:
  // Throws Exception when the bus refuses the device (a descriptor it cannot parse).
  TSimulatedPlayer(TRecording Recording, bool ExactTiming);
  ~TSimulatedPlayer();
  TSimulatedPlayer(const TSimulatedPlayer&) = delete;
  TSimulatedPlayer& operator=(const TSimulatedPlayer&) = delete;

  // The device path of the first top-level collection's interface.
  [[nodiscard]] const std::u16string& Path() const noexcept { return FPaths.front(); }
  [[nodiscard]] const TRecording& Recording() const noexcept { return FRecording; }
  // How many reports it sends: those whose ID a collection declares.
  [[nodiscard]] std::size_t ReportsToSend() const noexcept { return FToSend; }
  // True once every report was sent.
  [[nodiscard]] bool Finished() const noexcept { return FFinished; }
  // Said before the replay: reports that are not sent or not sent as recorded, shortened pauses.
  [[nodiscard]] const std::vector<std::string>& Notes() const noexcept { return FNotes; }
  // Said at the end: how many of the reports played so far were not sent, cut or padded.
  [[nodiscard]] std::vector<std::string> Summary() const;

private:
  // A report as the bus takes it, ID byte first.
  struct TPlannedReport {
    std::size_t Collection = 0;  // NotSent: no collection declares its ID
    std::vector<uint8_t> Bytes;
    uint64_t At = 0;              // microseconds after the start
    std::size_t DeliveredLength = 0;  // what readers get: its report ID's declared length
  };
  static constexpr std::size_t NotSent = SIZE_MAX;

  void Plan(bool ExactTiming);
  void Play();
  void WaitForReaders(std::unique_lock<std::mutex>& Guard);
  void Unplug();

  TRecording FRecording;
  std::vector<uint32_t> FDevices;  // by top-level collection
  std::vector<std::u16string> FPaths;
  std::vector<TPlannedReport> FPlan;
  std::size_t FToSend = 0;
  std::vector<std::string> FNotes;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;  // guarded by FLock
  std::atomic<std::size_t> FPlayed{0};  // reports of FPlan behind the player
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};
