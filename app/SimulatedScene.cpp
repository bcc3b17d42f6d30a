// app/SimulatedScene.cpp - the devices of --simulate on the simulated HID bus.
#include "app/SimulatedScene.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/cli/DeviceOrigin.h"
#include "app/cli/SimulatedPlayer.h"

#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SampleDevices.h"
#include "winapi/sim/SimBus.h"

namespace {

sim::DeviceSpec WatchedDevice() {
  sim::DeviceSpec Spec = sim::WatchedDeviceSpec();
  Spec.Product = u"Marvik HID Demo Board";
  Spec.SerialNumber = u"SIM-0001";
  // Its one feature report (no report IDs): the ID byte 0 and 64 data bytes, zeros until a feature
  // set changes it; the device answers all of it.
  Spec.FeatureReports[0] = std::vector<uint8_t>(65, 0x00);
  return Spec;
}

sim::DeviceSpec Mouse() {
  sim::DeviceSpec Spec = sim::MouseSpec(0x1209, 0x0001, u"Simulated Mouse");
  Spec.Manufacturer = u"Simulated Peripherals";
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
  std::vector<std::u16string> Paths;  // of the scene's own devices, whose descriptors are on record
  std::vector<std::unique_ptr<TSimulatedPlayer>> Players;
  // Every played device, as RecordingSummary numbers them: its player and its index there.
  std::vector<std::pair<const TSimulatedPlayer*, std::size_t>> Played;
};

namespace {

sim::DeviceId PlugRecorded(const sim::DeviceSpec& Spec, std::vector<std::u16string>& Paths) {
  sim::Bus& Bus = sim::Bus::Instance();
  const sim::DeviceId Id = Bus.Plug(Spec);
  Paths.push_back(Bus.DevicePath(Id));
  RegisterReportDescriptor(Paths.back(), Spec.ReportDescriptor);
  return Id;
}

}  // namespace

bool TSimulatedScene::Available() noexcept { return true; }

TSimulatedScene::TSimulatedScene() : FState(std::make_unique<TState>()) {
  sim::Bus& Bus = sim::Bus::Instance();
  Bus.Reset();
  Bus.Activate();
  const sim::DeviceId Watched = PlugRecorded(WatchedDevice(), FState->Paths);
  PlugRecorded(Mouse(), FState->Paths);
  PlugRecorded(LockedKeyboard(), FState->Paths);
  sim::GeneratorOptions Options;
  Options.Device = Watched;
  Options.RatePerSecond = ReportsPerSecond;
  Options.Payload = sim::GeneratorOptions::PayloadKind::Text;
  Options.Text = "Hello from the simulated bus";
  // Report #0 goes to the program that reads the board, however late it starts.
  Options.FirstWaitsForReader = true;
  FState->Reports.Start(Options);
}

TSimulatedScene::~TSimulatedScene() {
  FState->Players.clear();
  FState->Reports.Stop();
  for (const std::u16string& Path : FState->Paths) ForgetReportDescriptor(Path);
  sim::Bus& Bus = sim::Bus::Instance();
  Bus.Reset();
  Bus.Deactivate();
}

TSimulatedScene::TPlayedRecordings TSimulatedScene::PlayRecordings(std::vector<TRecording> Recordings, bool ExactTiming) {
  FState->Players.push_back(std::make_unique<TSimulatedPlayer>(std::move(Recordings), ExactTiming));
  const TSimulatedPlayer& Player = *FState->Players.back();
  TPlayedRecordings Played;
  Played.Notes = Player.Notes();
  for (std::size_t D = 0; D < Player.DeviceCount(); ++D) {
    Played.Devices.push_back({Player.Path(D), Player.ReportsToSend(D), Player.Notes(D), FState->Played.size()});
    FState->Played.push_back({&Player, D});
  }
  return Played;
}

TSimulatedScene::TPlayedRecording TSimulatedScene::PlayRecording(const TRecording& Recording, bool ExactTiming) {
  TPlayedRecordings Played = PlayRecordings({Recording}, ExactTiming);
  TPlayedRecording Device = std::move(Played.Devices.front());
  Device.Notes.insert(Device.Notes.begin(), Played.Notes.begin(), Played.Notes.end());
  return Device;
}

std::vector<std::string> TSimulatedScene::RecordingSummary(std::size_t Index) const {
  const auto& [Player, Device] = FState->Played.at(Index);
  return Player->Summary(Device);
}

bool TSimulatedScene::RecordingsFinished() const {
  return std::all_of(FState->Players.begin(), FState->Players.end(),
                     [](const std::unique_ptr<TSimulatedPlayer>& Player) { return Player->Finished(); });
}
