// app/cli/CliSession.h - what every subcommand stands on: the devices, the controller and the loop.
//
// A session makes the device provider first (the simulated scene with --simulate, with the recording
// of --replay playing in it; else the machine's devices), then a HID device controller over it, and
// runs the controller's first scan. Interfaces the controller cannot make a device object for are
// kept aside (the create-error question is answered "handled, no retry") so that list can show them.
// Everything runs on the main thread; the loop serves the controller's device-change messages and
// the read threads' synchronized calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/CliCommand.h"
#include "app/cli/DeviceCatalog.h"
#include "app/cli/Recording.h"
#include "hid/HidControllerClass.h"

class TSimulatedScene;
class TSystemDevices;

// A subcommand that cannot go on; the message is for the user, the code the program's exit code
// (1: the device or the system failed, 2: an argument cannot be used).
class ECliError : public std::runtime_error {
public:
  ECliError(const std::string& Message, int ExitCode = 1) : std::runtime_error(Message), FExitCode(ExitCode) {}
  [[nodiscard]] int ExitCode() const noexcept { return FExitCode; }

private:
  int FExitCode;
};

class TCliSession {
public:
  explicit TCliSession(const TCliCommand& Command);
  ~TCliSession();
  TCliSession(const TCliSession&) = delete;
  TCliSession& operator=(const TCliSession&) = delete;

  [[nodiscard]] THidDeviceController& Controller() { return *FController; }
  [[nodiscard]] bool Simulated() const noexcept { return FScene != nullptr; }

  // Every interface: the device objects, then those that could not be opened.
  [[nodiscard]] std::vector<TDeviceEntry> Devices();

  // Checks out the device the selector names; throws ECliError saying why not. The session checks it
  // in again at its end.
  THidDevice& CheckOut(const TDeviceSelector& Selector);
  // Checks the device in (the session forgets it); a device that was unplugged is freed.
  void CheckIn(THidDevice*& Device);

  // Serves the loop until Done answers true, Seconds have passed (none: no limit) or the user presses
  // Ctrl-C. Returns true when the user interrupted.
  bool Run(std::optional<int> Seconds, const std::function<bool()>& Done);
  // Runs what is waiting now.
  void ProcessMessages();

  // True once every report of the --replay recording was sent (always without one).
  [[nodiscard]] bool ReplayFinished() const;
  // The --replay recording and its interface's path; null and empty without one.
  [[nodiscard]] const TRecording* Replayed() const noexcept { return FReplayed.get(); }
  [[nodiscard]] const std::u16string& ReplayPath() const noexcept { return FReplayPath; }

  // Called on the main thread after each scan that found a change.
  void SetOnDeviceChange(std::function<void()> Handler) { FOnDeviceChange = std::move(Handler); }

private:
  void DeviceCreateError(THidDeviceController* Controller, THidPnPInfo* PnPInfo, bool& Handled, bool& RetryCreate);
  void DeviceChange(TObject* Sender);

  std::unique_ptr<TSimulatedScene> FScene;
  std::unique_ptr<TSystemDevices> FSystemDevices;
  std::unique_ptr<THidDeviceController> FController;
  std::vector<TDeviceEntry> FUnopened;
  std::vector<THidDevice*> FCheckedOut;
  std::unique_ptr<TRecording> FReplayed;
  std::u16string FReplayPath;
  std::function<void()> FOnDeviceChange;
};

// Checks out the device the selector names from Controller, for the window's --device; false when
// none matches or it cannot be checked out.
bool CheckOutSelected(THidDeviceController& Controller, const TDeviceSelector& Selector, THidDevice*& HidDev);

// Reads a recording file (at most MaxInputFileBytes); throws ECliError (exit code 2) naming the file
// and the line when it is not a recording.
TParsedRecording LoadRecording(const std::string& File);
