// app/SimulatedScene.h - the devices of --simulate: a small machine's HID devices without hardware.
//
// While a scene exists the simulated HID bus is the program's device provider and holds three
// devices, plugged in in this order:
//   - the watched device (vendor 1240, product 65042) with manufacturer, product and serial strings
//     and a 64-byte input report, sending a line of readable text a few times a second once a
//     program reads it (its first report, #0, waits for the first read);
//   - a mouse, another HID device that "3. Enumerate" lists;
//   - a keyboard that the system holds for itself, so it cannot be opened: the controller asks the
//     create-error question for it and "1. Create" logs the create-error block.
// Make the scene before the controller and free it after: it takes the devices away again.
//
// PlayRecordings adds a recording's devices beside these, playing their reports with their recorded
// timing.
//
// Only where winapi/ provides the simulated bus: the Windows build talks to the system's devices.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TRecording;

class TSimulatedScene {
public:
  // Whether this build has the simulated bus.
  [[nodiscard]] static bool Available() noexcept;
  // Why it has not, for the user.
  static constexpr std::string_view UnavailableText =
      "--simulate is not available in the Windows build: it talks to this machine's HID devices "
      "only. Run it without --simulate, or use the Linux build to try the tester on the simulated bus.";

  // Activates the bus, plugs the devices in and starts the watched device's reports. Throws Exception
  // where the bus is not available.
  TSimulatedScene();
  // Stops the reports, unplugs the devices and gives the system's devices back.
  ~TSimulatedScene();
  TSimulatedScene(const TSimulatedScene&) = delete;
  TSimulatedScene& operator=(const TSimulatedScene&) = delete;

  // A recorded device that plays: its first interface's path, how many reports it sends, what it
  // says before it plays (app/cli/SimulatedPlayer.h) and its number for RecordingSummary.
  struct TPlayedRecording {
    std::u16string Path;
    std::size_t ReportsToSend = 0;
    std::vector<std::string> Notes;
    std::size_t Index = 0;
  };
  struct TPlayedRecordings {
    std::vector<TPlayedRecording> Devices;  // in the recording's order
    std::vector<std::string> Notes;         // of the whole recording (its pauses shortened)
  };
  // Plugs in a device for each of the recording's devices, with its IDs, name and descriptor, and
  // sends their reports on the replay's one schedule (app/cli/ReplayTiming.h), from one thread.
  // Throws Exception when a descriptor cannot be used.
  TPlayedRecordings PlayRecordings(std::vector<TRecording> Recordings, bool ExactTiming = false);
  // The same for a recording of one device; the recording's notes come first among the device's.
  TPlayedRecording PlayRecording(const TRecording& Recording, bool ExactTiming = false);
  // What the recording played so far did not send as recorded.
  [[nodiscard]] std::vector<std::string> RecordingSummary(std::size_t Index) const;
  // True when every played recording has sent its last report.
  [[nodiscard]] bool RecordingsFinished() const;

  // Reports the watched device sends per second.
  static constexpr double ReportsPerSecond = 4;

private:
  struct TState;
  std::unique_ptr<TState> FState;
};
