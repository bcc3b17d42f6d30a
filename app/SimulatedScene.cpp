// app/SimulatedScene.cpp - the devices of --simulate on the simulated HID bus.
#include "app/SimulatedScene.h"

#include <cstdint>
#include <vector>

#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SimBus.h"

namespace {

sim::DeviceSpec WatchedDevice() {
  sim::DeviceSpec Spec;
  Spec.VendorID = 1240;
  Spec.ProductID = 65042;
  Spec.VersionNumber = 0x0100;
  Spec.Manufacturer = u"Marvik Labs";
  Spec.Product = u"Marvik HID Demo Board";
  Spec.SerialNumber = u"SIM-0001";
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = sim::VendorDescriptor();
  return Spec;
}

sim::DeviceSpec Mouse() {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x0001;
  Spec.Manufacturer = u"Simulated Peripherals";
  Spec.Product = u"Simulated Mouse";
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = sim::MouseDescriptor();
  return Spec;
}

// Held by the system, as keyboards are: every open is refused with access denied.
sim::DeviceSpec LockedKeyboard() {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x0002;
  Spec.Manufacturer = u"Simulated Peripherals";
  Spec.Product = u"Simulated Keyboard";
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = sim::KeyboardDescriptor();
  Spec.Faults.OpenFails = true;
  return Spec;
}

}  // namespace

struct TSimulatedScene::TState {
  sim::ReportGenerator Reports;
};

bool TSimulatedScene::Available() noexcept { return true; }

TSimulatedScene::TSimulatedScene() : FState(std::make_unique<TState>()) {
  sim::Bus& Bus = sim::Bus::Instance();
  Bus.Reset();
  Bus.Activate();
  const sim::DeviceId Watched = Bus.Plug(WatchedDevice());
  Bus.Plug(Mouse());
  Bus.Plug(LockedKeyboard());
  sim::GeneratorOptions Options;
  Options.Device = Watched;
  Options.RatePerSecond = ReportsPerSecond;
  Options.Payload = sim::GeneratorOptions::PayloadKind::Text;
  Options.Text = "Hello from the simulated bus";
  FState->Reports.Start(Options);
}

TSimulatedScene::~TSimulatedScene() {
  FState->Reports.Stop();
  sim::Bus& Bus = sim::Bus::Instance();
  Bus.Reset();
  Bus.Deactivate();
}
