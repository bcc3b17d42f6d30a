// watch-devices: prints every HID device interface as it arrives and as it leaves.
//
//   watch-devices [--simulate] [--seconds N]
//
// The controller's first scan takes in the devices present at the start (each one "arrives"); every
// later device-change broadcast rescans, and the handlers run on the main thread inside the loop.
// With --simulate (Linux) the program plugs two simulated devices in and out itself.
#include <cstdio>
#include <memory>
#include <vector>

#include "ExampleSupport.h"

#ifndef _WIN32
#include "winapi/sim/SampleDevices.h"
#endif

namespace {

class TWatcher {
public:
  // The handlers may open the device for the call (its strings are read then).
  void Arrival(THidDevice* HidDev) {
    std::printf("arrived: %s\n", example::Describe(*HidDev).c_str());
    ++Arrivals;
  }
  void Removal(THidDevice* HidDev) {
    std::printf("removed: %s\n", example::Describe(*HidDev).c_str());
    ++Removals;
  }
  // After a scan that changed anything.
  void DeviceChange(TObject*) { std::fflush(stdout); }

  int Arrivals = 0;
  int Removals = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const example::TArguments Args = example::ParseArguments(argc, argv, "[--simulate] [--seconds N]");
  example::TDevices Devices(Args.Simulate);

  TWatcher Watcher;
  THidDeviceController Controller(nullptr);
  Controller.SetOnArrival(MakeEvent<&TWatcher::Arrival>(&Watcher));
  Controller.SetOnRemoval(MakeEvent<&TWatcher::Removal>(&Watcher));
  Controller.SetOnDeviceChange(MakeEvent<&TWatcher::DeviceChange>(&Watcher));

  if (!Devices.Simulated()) {
    std::printf("watching HID devices%s (Ctrl-C ends)\n", Args.Seconds > 0 ? " for a while" : "");
    std::fflush(stdout);
    example::RunLoop(Args.Seconds);
    return 0;
  }

#ifndef _WIN32
  // A mouse is there from the start; the demo board comes and goes, then the mouse goes too. Each
  // Plug and Unplug broadcasts the change, as the system does when a device node comes or goes.
  sim::Bus& Bus = sim::Bus::Instance();
  const sim::DeviceId Mouse = Bus.Plug(sim::MouseSpec(0x1209, 0x0001, u"Simulated Mouse"));
  example::RunLoop(0.3);
  const sim::DeviceId Board = Bus.Plug(sim::WatchedDeviceSpec());
  example::RunLoop(0.3);
  Bus.Unplug(Board);
  example::RunLoop(0.3);
  Bus.Unplug(Mouse);
  example::RunLoop(0.3);
  std::printf("%d arrived, %d removed\n", Watcher.Arrivals, Watcher.Removals);
  return Watcher.Arrivals == 2 && Watcher.Removals == 2 ? 0 : 1;
#else
  return 0;
#endif
}
