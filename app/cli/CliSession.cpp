// app/cli/CliSession.cpp - the devices, the controller and the loop of a subcommand.
#include "app/cli/CliSession.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "app/ConsoleInterrupt.h"
#include "app/QorWin32.h"
#include "app/SimulatedScene.h"
#include "app/SystemDevices.h"
#include "app/cli/BoundedFile.h"
#include "app/cli/Recording.h"
#include "rtl/MainThread.h"
#include "rtl/Utf16.h"
#include "winapi/Windows.h"

namespace {

// How long the loop waits for a synchronized call before it looks at the message queue again.
constexpr int LoopSliceMs = 10;

void DispatchMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

std::string TrimmedHelpMsg(DWORD Error) {
  std::string Text = Utf16ToUtf8(GetHelpMsg(static_cast<int>(Error)));
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) Text.pop_back();
  return Text;
}

}  // namespace

TCliSession::TCliSession(const TCliCommand& Command) {
  if (Command.Simulate) {
    if (!TSimulatedScene::Available()) throw ECliError(std::string(TSimulatedScene::UnavailableText), 2);
    FScene = std::make_unique<TSimulatedScene>();
    if (!Command.ReplayFile.empty()) {
      FReplayed = std::make_unique<TRecording>(LoadRecording(Command.ReplayFile).Devices.front());
      try {
        FReplayPath = FScene->PlayRecording(*FReplayed);
      } catch (const Exception& E) {
        throw ECliError(Command.ReplayFile + ": " + Utf16ToUtf8(E.Message()), 2);
      }
    }
  } else {
    FSystemDevices = std::make_unique<TSystemDevices>();
  }
  FController = std::make_unique<THidDeviceController>(
      nullptr, MakeEvent<&TCliSession::DeviceCreateError>(this), TNotifyEvent());
  // The first scan runs when the loop dispatches the controller's first message.
  ProcessMessages();
  FController->SetOnDeviceChange(MakeEvent<&TCliSession::DeviceChange>(this));
}

TCliSession::~TCliSession() {
  for (THidDevice* Device : FCheckedOut) FController->CheckIn(Device);
  FController.reset();
  FScene.reset();
  FSystemDevices.reset();
}

std::vector<TDeviceEntry> TCliSession::Devices() {
  std::vector<TDeviceEntry> Entries = CatalogDevices(*FController);
  Entries.insert(Entries.end(), FUnopened.begin(), FUnopened.end());
  return Entries;
}

THidDevice& TCliSession::CheckOut(const TDeviceSelector& Selector) {
  const std::vector<TDeviceEntry> Entries = Devices();
  const TSelection Selection = SelectDevice(Selector, Entries);
  if (!Selection.Entry) throw ECliError(Selection.Error);
  THidDevice* Device = nullptr;
  if (!FController->CheckOutByIndex(Device, Selection.Entry->Index) || !Device)
    throw ECliError("the HID device " + Selector.Text + " is in use");
  FCheckedOut.push_back(Device);
  return *Device;
}

void TCliSession::CheckIn(THidDevice*& Device) {
  std::erase(FCheckedOut, Device);
  FController->CheckIn(Device);
}

void TCliSession::ProcessMessages() {
  CheckSynchronize();
  DispatchMessages();
  CheckSynchronize();
}

bool TCliSession::Run(std::optional<int> Seconds, const std::function<bool()>& Done) {
  TConsoleInterrupt Interrupt;
  std::atomic<bool> Stop{false};
  bool Interrupted = false;
  std::thread Watcher([&] {
    Interrupted = Interrupt.Wait(Seconds);
    Stop = true;
  });
  while (!Stop && !(Done && Done())) {
    CheckSynchronize(LoopSliceMs);
    DispatchMessages();
  }
  Interrupt.Cancel();
  Watcher.join();
  return Interrupted;
}

bool TCliSession::ReplayFinished() const { return !FScene || FScene->RecordingsFinished(); }

void TCliSession::DeviceCreateError(THidDeviceController*, THidPnPInfo* PnPInfo, bool& Handled, bool& RetryCreate) {
  const std::string Error = TrimmedHelpMsg(GetLastError());
  TDeviceEntry Entry = UnopenedInterface(*PnPInfo, Error);
  const auto Known = std::find_if(FUnopened.begin(), FUnopened.end(),
                                  [&Entry](const TDeviceEntry& Other) { return Other.Path == Entry.Path; });
  if (Known == FUnopened.end()) FUnopened.push_back(std::move(Entry));
  Handled = true;
  RetryCreate = false;
}

void TCliSession::DeviceChange(TObject*) {
  if (FOnDeviceChange) FOnDeviceChange();
}

bool CheckOutSelected(THidDeviceController& Controller, const TDeviceSelector& Selector, THidDevice*& HidDev) {
  HidDev = nullptr;
  const std::vector<TDeviceEntry> Entries = CatalogDevices(Controller);
  const TSelection Selection = SelectDevice(Selector, Entries);
  return Selection.Entry && Controller.CheckOutByIndex(HidDev, Selection.Entry->Index);
}

TParsedRecording LoadRecording(const std::string& File) {
  try {
    TBoundedFile Text = ReadBoundedFile(File, MaxInputFileBytes, "recording");
    if (!Text.Error.empty()) throw ECliError(Text.Error, 2);
    TParsedRecording Parsed = ParseRecording(Text.Bytes);
    if (!Parsed.Error.empty()) throw ECliError(File + ": " + Parsed.Error, 2);
    return Parsed;
  } catch (const std::bad_alloc&) {
    throw ECliError("not enough memory to read the recording " + File, 2);
  }
}
