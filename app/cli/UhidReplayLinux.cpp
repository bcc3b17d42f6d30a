// app/cli/UhidReplayLinux.cpp - replay --uhid: the recording as a device of the machine's HID stack.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/ConsoleInterrupt.h"
#include "app/cli/CliSession.h"
#include "app/cli/UhidReplay.h"
#include "uhid/UhidDevice.h"

namespace {

// How long the device stays after its last report, so that readers get that one before it goes.
constexpr auto Linger = std::chrono::seconds(1);

}  // namespace

int RunUhidReplay(const TRecording& Recording, std::FILE* Notes) {
  uhid::DeviceSpec Spec;
  Spec.Bus = Recording.Bus;
  Spec.VendorID = Recording.VendorID;
  Spec.ProductID = Recording.ProductID;
  Spec.Name = Recording.Name;
  Spec.Phys = Recording.Phys;
  Spec.ReportDescriptor = Recording.Descriptor;
  std::unique_ptr<uhid::Device> Device;
  try {
    Device = std::make_unique<uhid::Device>(Spec);
  } catch (const std::system_error& E) {
    const bool Denied = E.code() == std::errc::permission_denied || E.code() == std::errc::operation_not_permitted;
    throw ECliError(std::string("cannot create the uhid device: ") + E.what() +
                    (Denied ? " (replay --uhid needs write access to /dev/uhid, normally root)" : ""));
  }
  std::fprintf(Notes, "marvik-hid-tester: %s is %s; replaying %zu reports (Ctrl-C ends)\n", Recording.Name.c_str(),
               Device->HidrawNode().c_str(), Recording.Reports.size());
  std::fflush(Notes);

  // Ctrl-C wakes the player through the condition variable.
  TConsoleInterrupt Interrupt;
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stop = false;
  std::thread Watcher([&] {
    Interrupt.Wait(std::nullopt);
    const std::lock_guard Guard(Lock);
    Stop = true;
    Wake.notify_all();
  });
  const auto Start = std::chrono::steady_clock::now();
  const auto WaitUntil = [&](std::chrono::steady_clock::time_point Deadline) {
    std::unique_lock Guard(Lock);
    return !Wake.wait_until(Guard, Deadline, [&] { return Stop; });
  };
  std::size_t Refused = 0;
  bool Completed = true;
  for (const TRecordedReport& Report : Recording.Reports) {
    if (!WaitUntil(Start + std::chrono::microseconds(Report.Microseconds))) {
      Completed = false;
      break;
    }
    if (!Device->SendInput(Report.Bytes)) ++Refused;
  }
  if (Completed) WaitUntil(std::chrono::steady_clock::now() + Linger);
  Interrupt.Cancel();
  Watcher.join();
  Device.reset();
  if (Refused) std::fprintf(Notes, "marvik-hid-tester: the kernel refused %zu reports\n", Refused);
  std::fprintf(Notes, "marvik-hid-tester: %s, the device is gone\n", Completed ? "replay ended" : "interrupted");
  return Refused ? 1 : 0;
}
