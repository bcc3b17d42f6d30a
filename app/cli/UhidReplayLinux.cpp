// app/cli/UhidReplayLinux.cpp - replay --uhid: the recording as devices of the machine's HID stack.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/ConsoleInterrupt.h"
#include "app/cli/CliSession.h"
#include "app/cli/ReplayTiming.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UhidReplay.h"
#include "uhid/UhidDevice.h"

namespace {

// How long the devices stay after the last report, so that readers get that one before they go.
constexpr auto Linger = std::chrono::seconds(1);

// Copies the recording's identity into a device spec and turns a system error into an ECliError,
// adding the hint about access rights only when the error is one of permission.
std::unique_ptr<uhid::Device> MakeDevice(const TRecording& Recording) {
  uhid::DeviceSpec Spec;
  Spec.Bus = Recording.Bus;
  Spec.VendorID = Recording.VendorID;
  Spec.ProductID = Recording.ProductID;
  Spec.Name = Recording.Name;
  Spec.Phys = Recording.Phys;
  Spec.ReportDescriptor = Recording.Descriptor;
  try {
    return std::make_unique<uhid::Device>(Spec);
  } catch (const std::system_error& E) {
    const bool Denied = E.code() == std::errc::permission_denied || E.code() == std::errc::operation_not_permitted;
    throw ECliError(std::string("cannot create the uhid device: ") + E.what() +
                    (Denied ? " (replay --uhid needs write access to /dev/uhid, normally root)" : ""));
  }
}

}  // namespace

// Creates every device first, then sends the merged schedule from the calling thread while a
// second thread waits for Ctrl-C. Refused reports are counted and do not stop the replay.
int RunUhidReplay(const TCliCommand& Command, std::FILE* Notes) {
  const TRecordingToPlay ToPlay = RecordingToPlay(Command.File, Command.ReplayDevice);
  for (const std::string& Notice : ToPlay.Notices)
    std::fprintf(Notes, "marvik-hid-tester: %s\n", Notice.c_str());
  const bool Several = ToPlay.Devices.size() > 1;
  std::vector<std::unique_ptr<uhid::Device>> Devices;
  for (std::size_t D = 0; D < ToPlay.Devices.size(); ++D) {
    const TRecording& Recording = ToPlay.Devices[D];
    // Pushed in the order of ToPlay.Devices, so Due.Device indexes both lists below.
    Devices.push_back(MakeDevice(Recording));
    std::fprintf(Notes, "marvik-hid-tester: %s%s is %s; replaying %zu reports (Ctrl-C ends)\n",
                 Several ? ("D: " + std::to_string(Recording.Number) + ": ").c_str() : "", TerminalText(Recording.Name).c_str(),
                 Devices.back()->HidrawNode().c_str(), Recording.Reports.size());
  }
  // One timeline for every device.
  const TRecordingSchedule Schedule = RecordingSchedule(ToPlay.Devices, Command.ExactTiming);
  if (Schedule.PausesShortened) std::fprintf(Notes, "marvik-hid-tester: %s\n", ShortenedPausesNote);
  // The replay may run for long, so the device nodes must be readable before it starts rather than
  // sit in a buffer.
  std::fflush(Notes);

  // Ctrl-C wakes the player through the condition variable.
  TConsoleInterrupt Interrupt;
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stop = false;
  std::thread Watcher([&] {
    Interrupt.Wait(std::nullopt);
    // Stop changes under the lock, so the wake cannot fall between the player's check of Stop and
    // its going to sleep.
    const std::lock_guard Guard(Lock);
    Stop = true;
    Wake.notify_all();
  });
  // Taken after the devices exist, so the time spent creating them does not eat into the schedule.
  const auto Start = std::chrono::steady_clock::now();
  // True when the deadline came, false when Stop was set. A deadline already past returns at once,
  // so a late report goes out without further delay; Stop still wins then, as the predicate is
  // checked first.
  const auto WaitUntil = [&](std::chrono::steady_clock::time_point Deadline) {
    std::unique_lock Guard(Lock);
    return !Wake.wait_until(Guard, Deadline, [&] { return Stop; });
  };
  std::size_t Refused = 0;
  bool Completed = true;
  for (const TScheduledReport& Due : Schedule.Reports) {
    if (!WaitUntil(ReplayDeadline(Start, Due.Microseconds))) {
      Completed = false;
      break;
    }
    if (!Devices[Due.Device]->SendInput(ToPlay.Devices[Due.Device].Reports[Due.Report].Bytes)) ++Refused;
  }
  // The result is ignored: Ctrl-C here only shortens the linger, and the replay still counts as
  // completed.
  if (Completed) WaitUntil(std::chrono::steady_clock::now() + Linger);
  // Releases the watcher if Ctrl-C never came. It must be joined before Lock, Wake and Stop go out
  // of scope, since it uses them by reference.
  Interrupt.Cancel();
  Watcher.join();
  // Destroyed here, before the closing note says they are gone.
  Devices.clear();
  if (Refused) std::fprintf(Notes, "marvik-hid-tester: the kernel refused %zu reports\n", Refused);
  std::fprintf(Notes, "marvik-hid-tester: %s, the device%s gone\n", Completed ? "replay ended" : "interrupted",
               Several ? "s are" : " is");
  // An interruption alone is no failure; a single refused report is.
  return Refused ? 1 : 0;
}
