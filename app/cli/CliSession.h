// app/cli/CliSession.h - what every subcommand stands on: the devices, the controller and the loop.
//
// A session makes the device provider first (the simulated scene with --simulate, with the recording
// of --replay playing in it; else the machine's devices), then a HID device controller over it, and
// runs the controller's first scan. Interfaces the controller cannot make a device object for are
// kept aside (the create-error question is answered "handled, no retry") so that list can show them;
// each scan brings them up to date.
// Everything runs on the main thread; the loop serves the controller's device-change messages and
// the read threads' synchronized calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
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
  // The same among Entries, which Devices() gave.
  THidDevice& CheckOut(const TDeviceSelector& Selector, const std::vector<TDeviceEntry>& Entries);

  struct TCheckedOutDevice {
    std::vector<THidDevice*> Interfaces;  // in the controller's order
    std::vector<TDeviceEntry> Unopened;   // interfaces of the same device that cannot be opened
  };
  // Checks out the interface the selector names and, with WholeDevice, every other interface of its
  // device (one per top-level collection, as the system presents a device); throws ECliError when
  // the named one cannot be had, checking in what it took.
  TCheckedOutDevice CheckOutDevice(const TDeviceSelector& Selector, bool WholeDevice);
  // Checks the device in (the session forgets it); a device that was unplugged is freed.
  void CheckIn(THidDevice*& Device);

  // Serves the loop until Done answers true, Seconds have passed (none: no limit) or the user presses
  // Ctrl-C. Returns true when the user interrupted.
  bool Run(std::optional<int> Seconds, const std::function<bool()>& Done);
  // Runs what is waiting now.
  void ProcessMessages();

  // True once every report of the --replay recording was sent (always without one).
  [[nodiscard]] bool ReplayFinished() const;
  // The devices of the --replay recording that play (every one, or the one --replay-device names),
  // in the recording's order; empty without one.
  struct TReplayedDevice {
    int Number = 0;  // of its "D:" line; 0 in a recording of one device
    std::string Name;
    std::u16string Path;  // of its first interface
    std::size_t ReportsToSend = 0;
    std::vector<std::string> Notes;
    std::size_t SceneIndex = 0;
  };
  [[nodiscard]] const std::vector<TReplayedDevice>& Replayed() const noexcept { return FReplayed; }
  // What the recording and its players say before the replay and, at its end, what was not sent as
  // recorded; each line on Notes.
  void PrintReplayNotes(std::FILE* Notes) const;
  void PrintReplaySummary(std::FILE* Notes) const;

  // Handlers called on the main thread after each scan that found a change; the key removes one.
  std::size_t AddOnDeviceChange(std::function<void()> Handler);
  void RemoveOnDeviceChange(std::size_t Key);
  // Handlers called on the main thread at every round of Run's loop (at least every loop slice).
  std::size_t AddOnLoop(std::function<void()> Handler);
  void RemoveOnLoop(std::size_t Key);

private:
  void PlayRecording(const TCliCommand& Command);
  void DeviceCreateError(THidDeviceController* Controller, THidPnPInfo* PnPInfo, bool& Handled, bool& RetryCreate);
  void DeviceChange(TObject* Sender);
  void RaiseDeviceChange();
  void DispatchMessages();

  std::unique_ptr<TSimulatedScene> FScene;
  std::unique_ptr<TSystemDevices> FSystemDevices;
  std::unique_ptr<THidDeviceController> FController;
  std::vector<TDeviceEntry> FUnopened;
  // While a device-change message is dispatched: the interfaces its scan could not open.
  std::optional<std::vector<TDeviceEntry>> FScanUnopened;
  bool FChangeRaised = false;  // the device-change event ran during the dispatch
  std::vector<THidDevice*> FCheckedOut;
  std::vector<TReplayedDevice> FReplayed;
  std::vector<std::string> FReplayNotices;  // the recording's own, from reading it
  std::map<std::size_t, std::function<void()>> FOnDeviceChange;
  std::map<std::size_t, std::function<void()>> FOnLoop;
  std::size_t FNextHandlerKey = 0;
};

// Checks out the device the selector names from Controller, for the window's --device; false when
// none matches or it cannot be checked out.
bool CheckOutSelected(THidDeviceController& Controller, const TDeviceSelector& Selector, THidDevice*& HidDev);

// Reads a recording file (at most MaxInputFileBytes); throws ECliError (exit code 2) naming the file
// and the line when it is not a recording.
TParsedRecording LoadRecording(const std::string& File);

// The devices of a recording file that a replay plays: every one, or the one whose "D:" line has
// DeviceNumber; with what reading the file noticed. Throws ECliError (exit code 2) when the file
// cannot be read or has no such device.
struct TRecordingToPlay {
  std::vector<TRecording> Devices;
  std::vector<std::string> Notices;  // "FILE: line 12: ...", safe to print on a terminal
};
TRecordingToPlay RecordingToPlay(const std::string& File, std::optional<int> DeviceNumber);
