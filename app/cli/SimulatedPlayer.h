// app/cli/SimulatedPlayer.h - a recorded device on the simulated bus, sending its recorded reports.
//
// Plugs a device with the recording's IDs, name and report descriptor into the simulated bus, one
// interface per top-level collection on one device node, as the system presents such a device, and
// sends its reports from a thread of its own, each at its recorded time after a program first reads
// the device (a report sent before that would reach nobody), to
// the interface whose collection declares the report's ID. Reports of a device without report IDs are
// recorded without the ID byte; the bus takes them with the 0 byte first. Destruction stops the
// thread and unplugs the device. Linux build only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <vector>
#include <mutex>
#include <string>
#include <thread>

#include "app/cli/Recording.h"

class TSimulatedPlayer {
public:
  // Throws Exception when the bus refuses the device (a descriptor it cannot parse).
  explicit TSimulatedPlayer(TRecording Recording);
  ~TSimulatedPlayer();
  TSimulatedPlayer(const TSimulatedPlayer&) = delete;
  TSimulatedPlayer& operator=(const TSimulatedPlayer&) = delete;

  // The device path of the first top-level collection's interface.
  [[nodiscard]] const std::u16string& Path() const noexcept { return FPaths.front(); }
  // True once every report was sent.
  [[nodiscard]] bool Finished() const noexcept { return FFinished; }

private:
  void Play();
  void Unplug();

  TRecording FRecording;
  bool FUsesReportIds = false;
  std::map<uint8_t, std::size_t> FReportCollections;
  std::vector<uint32_t> FDevices;  // by top-level collection
  std::vector<std::u16string> FPaths;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;  // guarded by FLock
  std::atomic<bool> FFinished{false};
  bool AnyoneReading() const;
  std::thread FThread;
};
