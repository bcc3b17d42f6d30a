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
#include "app/cli/ErrorText.h"
#include "app/cli/Recording.h"
#include "app/cli/TextFormat.h"
#include "rtl/MainThread.h"
#include "rtl/Utf16.h"
#include "winapi/Windows.h"

namespace {

// How long the loop waits for a synchronized call before it looks at the message queue again.
constexpr int LoopSliceMs = 10;

// The order counts as well as the paths: {a, b} against {b, a} is a change, and so is a list of
// another length, because the four-iterator std::equal compares the lengths too. Only Path is
// compared, so an interface that fails with another error text than before does not count as a
// change.
bool SamePaths(const std::vector<TDeviceEntry>& A, const std::vector<TDeviceEntry>& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](const TDeviceEntry& X, const TDeviceEntry& Y) { return X.Path == Y.Path; });
}

}  // namespace

// A device-change message posted to the controller's window (the session's only one) makes the
// controller scan while it is dispatched, and every interface it cannot open is asked about during
// that scan: the ones asked about then are the ones there now. The handlers run once they are known,
// also after a scan that changed only them (the controller's own event tells only of its list).
void TCliSession::DispatchMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    // Messages other than a devnodes change are dispatched plainly. So is a devnodes change that
    // arrives while FScanUnopened is set, that is, when a dispatch runs inside another one: its
    // create errors join the list the outer dispatch is collecting, and the outer one tells the
    // handlers.
    if (Msg.message != WM_DEVICECHANGE || Msg.wParam != DBT_DEVNODES_CHANGED || FScanUnopened) {
      DispatchMessageW(&Msg);
      continue;
    }
    // The engaged optional is the signal to the two event methods: DeviceCreateError then collects
    // here instead of in FUnopened, and DeviceChange only sets FChangeRaised. It starts empty, so
    // an interface that has gone or can now be opened drops out of the list.
    FScanUnopened.emplace();
    FChangeRaised = false;
    DispatchMessageW(&Msg);
    std::vector<TDeviceEntry> Unopened = std::move(*FScanUnopened);
    // The reset comes before the handlers run. A handler that serves messages itself then starts a
    // collection of its own, and Devices() already answers with the new FUnopened.
    FScanUnopened.reset();
    const bool UnopenedChanged = !SamePaths(Unopened, FUnopened);
    if (UnopenedChanged) FUnopened = std::move(Unopened);
    // One call covers both reasons, so a scan that changed the controller's list and the unopened
    // interfaces tells each handler once.
    if (FChangeRaised || UnopenedChanged) RaiseDeviceChange();
  }
}

TCliSession::TCliSession(const TCliCommand& Command) {
  if (Command.Simulate) {
    if (!TSimulatedScene::Available()) throw ECliError(std::string(TSimulatedScene::UnavailableText), 2);
    FScene = std::make_unique<TSimulatedScene>();
    // The recording is set up in the scene before the controller exists, so its devices are there
    // for the first scan. A file that cannot be used throws here, before there is a controller.
    if (!Command.ReplayFile.empty()) PlayRecording(Command);
  } else {
    FSystemDevices = std::make_unique<TSystemDevices>();
  }
  // The create-error event is given to the constructor so that it is in place for the first scan.
  // The device-change event stays empty until that scan is over, so the scan itself does not raise
  // it.
  FController = std::make_unique<THidDeviceController>(
      nullptr, MakeEvent<&TCliSession::DeviceCreateError>(this), TNotifyEvent());
  // The first scan runs when the loop dispatches the controller's first message.
  ProcessMessages();
  FController->SetOnDeviceChange(MakeEvent<&TCliSession::DeviceChange>(this));
}

void TCliSession::PlayRecording(const TCliCommand& Command) {
  TRecordingToPlay ToPlay = RecordingToPlay(Command.ReplayFile, Command.ReplayDevice);
  FReplayNotices = std::move(ToPlay.Notices);
  std::vector<TRecording>& Devices = ToPlay.Devices;
  std::vector<std::pair<int, std::string>> Names;
  // The numbers and names are copied now because the recordings are moved into the scene below.
  for (const TRecording& Device : Devices) Names.emplace_back(Device.Number, Device.Name);
  try {
    TSimulatedScene::TPlayedRecordings Played = FScene->PlayRecordings(std::move(Devices), Command.ExactTiming);
    FReplayNotices.insert(FReplayNotices.end(), Played.Notes.begin(), Played.Notes.end());
    // Names is indexed by the position in Played.Devices, so this relies on the scene giving back
    // the played recordings in the order it was handed them. With recordings D: 1 and D: 4,
    // Names[1] holds the 4 that goes with Played.Devices[1].
    for (std::size_t D = 0; D < Played.Devices.size(); ++D) {
      TSimulatedScene::TPlayedRecording& Device = Played.Devices[D];
      FReplayed.push_back({Names[D].first, Names[D].second, Device.Path, Device.ReportsToSend, std::move(Device.Notes),
                           Device.Index});
    }
  } catch (const Exception& E) {
    // The scene reports failure with the run-time library's Exception, whose message is UTF-16. It
    // becomes an ECliError with the file's name in front and exit code 2, since the --replay
    // argument is what cannot be used.
    throw ECliError(Command.ReplayFile + ": " + Utf16ToUtf8(E.Message()), 2);
  }
}

namespace {

// "marvik-hid-tester: " and, when several devices play, the device's D: number.
std::string NotePrefix(const std::vector<TCliSession::TReplayedDevice>& Replayed, int Number) {
  return "marvik-hid-tester: " + (Replayed.size() > 1 ? "D: " + std::to_string(Number) + ": " : std::string());
}

}  // namespace

void TCliSession::PrintReplayNotes(std::FILE* Notes) const {
  // The notices are printed as they are because RecordingToPlay has already made the file name fit
  // for a terminal. The devices' notes below have not been through TerminalText yet.
  for (const std::string& Notice : FReplayNotices)
    std::fprintf(Notes, "marvik-hid-tester: %s\n", Notice.c_str());
  for (const TReplayedDevice& Device : FReplayed)
    for (const std::string& Note : Device.Notes)
      std::fprintf(Notes, "%s%s\n", NotePrefix(FReplayed, Device.Number).c_str(), TerminalText(Note).c_str());
  std::fflush(Notes);
}

void TCliSession::PrintReplaySummary(std::FILE* Notes) const {
  // Without a recording FReplayed is empty, so FScene, which is null on the machine's own devices,
  // is not touched. SceneIndex is the scene's own index for the player, not the position in
  // FReplayed.
  for (const TReplayedDevice& Device : FReplayed)
    for (const std::string& Line : FScene->RecordingSummary(Device.SceneIndex))
      std::fprintf(Notes, "%s%s\n", NotePrefix(FReplayed, Device.Number).c_str(), TerminalText(Line).c_str());
  std::fflush(Notes);
}

std::size_t TCliSession::AddOnDeviceChange(std::function<void()> Handler) {
  // Both handler maps draw on one counter that only goes up, so a removed handler's key is not
  // given out again. The map is walked in key order, which makes handlers run in the order they
  // were added.
  FOnDeviceChange.emplace(FNextHandlerKey, std::move(Handler));
  return FNextHandlerKey++;
}

void TCliSession::RemoveOnDeviceChange(std::size_t Key) { FOnDeviceChange.erase(Key); }

std::size_t TCliSession::AddOnLoop(std::function<void()> Handler) {
  FOnLoop.emplace(FNextHandlerKey, std::move(Handler));
  return FNextHandlerKey++;
}

void TCliSession::RemoveOnLoop(std::size_t Key) { FOnLoop.erase(Key); }

TCliSession::~TCliSession() {
  // The order of the teardown matters: devices go back while the controller still exists, and the
  // controller goes before the scene or system devices it works over. The loop variable is a copy
  // of the pointer, so checking in leaves the vector alone while it is walked.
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

THidDevice& TCliSession::CheckOut(const TDeviceSelector& Selector) { return CheckOut(Selector, Devices()); }

THidDevice& TCliSession::CheckOut(const TDeviceSelector& Selector, const std::vector<TDeviceEntry>& Entries) {
  // Selection.Entry points into Entries, so the list has to outlive the selection. The overload
  // above may pass a temporary because it lives until the whole call has returned, and the result
  // refers to the controller's device, not to an entry.
  const TSelection Selection = SelectDevice(Selector, Entries);
  if (!Selection.Entry) throw ECliError(Selection.Error);
  THidDevice* Device = nullptr;
  if (!FController->CheckOutByIndex(Device, Selection.Entry->Index) || !Device)
    throw ECliError("the HID device " + Selector.Text + " is in use");
  FCheckedOut.push_back(Device);
  return *Device;
}

TCliSession::TCheckedOutDevice TCliSession::CheckOutDevice(const TDeviceSelector& Selector, bool WholeDevice) {
  const std::vector<TDeviceEntry> Entries = Devices();
  const TSelection Selection = SelectDevice(Selector, Entries);
  if (!Selection.Entry) throw ECliError(Selection.Error);
  TCheckedOutDevice Taken;
  for (const TDeviceEntry& Entry : Entries) {
    // The named interface is recognised by its address in Entries. The others are taken by an
    // equal DeviceKey, and only with WholeDevice.
    const bool Wanted = &Entry == Selection.Entry || (WholeDevice && Entry.DeviceKey == Selection.Entry->DeviceKey);
    if (!Wanted) continue;
    // A negative index marks an interface without a device object; there is nothing to check out,
    // so it is only reported to the caller.
    if (Entry.Index < 0) {
      Taken.Unopened.push_back(Entry);
      continue;
    }
    THidDevice* Device = nullptr;
    if (!FController->CheckOutByIndex(Device, Entry.Index) || !Device) {
      // All or nothing: when one interface is in use, those already taken go back through CheckIn,
      // which also removes them from FCheckedOut, so the destructor does not check them in a
      // second time.
      for (THidDevice*& Other : Taken.Interfaces) CheckIn(Other);
      throw ECliError("the HID device " + Selector.Text + " is in use");
    }
    FCheckedOut.push_back(Device);
    Taken.Interfaces.push_back(Device);
  }
  return Taken;
}

void TCliSession::CheckIn(THidDevice*& Device) {
  // The pointer is erased first, while Device still holds it; the controller may free an unplugged
  // device during its CheckIn.
  std::erase(FCheckedOut, Device);
  FController->CheckIn(Device);
}

void TCliSession::ProcessMessages() {
  CheckSynchronize();
  DispatchMessages();
  // The second call runs the synchronized calls that came in while messages were being dispatched.
  CheckSynchronize();
}

bool TCliSession::Run(std::optional<int> Seconds, const std::function<bool()>& Done) {
  TConsoleInterrupt Interrupt;
  std::atomic<bool> Stop{false};
  bool Interrupted = false;
  // The watcher sleeps until Ctrl-C or the end of Seconds and then raises Stop. Interrupted can be
  // a plain bool because the main thread reads it only after the join.
  std::thread Watcher([&] {
    Interrupted = Interrupt.Wait(Seconds);
    Stop = true;
  });
  // Done is asked before each round, so when it is true from the start no round runs. An empty
  // Done leaves the end to the watcher.
  while (!Stop && !(Done && Done())) {
    CheckSynchronize(LoopSliceMs);
    DispatchMessages();
    // A handler may remove handlers: the ones present now are called, if still there.
    std::vector<std::size_t> Keys;
    // A handler added during the round is not among these keys and has its first call in the next
    // round.
    for (const auto& Entry : FOnLoop) Keys.push_back(Entry.first);
    for (const std::size_t Key : Keys) {
      const auto Handler = FOnLoop.find(Key);
      if (Handler != FOnLoop.end()) Handler->second();
    }
  }
  // When Done ended the loop the watcher is still waiting, without a limit if Seconds is empty.
  // Cancel has to come before the join, which would otherwise wait along with it.
  Interrupt.Cancel();
  Watcher.join();
  return Interrupted;
}

bool TCliSession::ReplayFinished() const { return !FScene || FScene->RecordingsFinished(); }

void TCliSession::DeviceCreateError(THidDeviceController*, THidPnPInfo* PnPInfo, bool& Handled, bool& RetryCreate) {
  TDeviceEntry Entry = UnopenedInterface(*PnPInfo, LastErrorText());
  // Outside a device-change message's scan (one the controller runs of its own, as when its handler is
  // set) the interface joins those known.
  std::vector<TDeviceEntry>& Unopened = FScanUnopened ? *FScanUnopened : FUnopened;
  const auto Known = std::find_if(Unopened.begin(), Unopened.end(),
                                  [&Entry](const TDeviceEntry& Other) { return Other.Path == Entry.Path; });
  // An interface asked about twice is kept once, with its first error text. Entries that go
  // straight into FUnopened stay there until a device-change message's scan replaces the list.
  if (Known == Unopened.end()) Unopened.push_back(std::move(Entry));
  Handled = true;
  RetryCreate = false;
}

void TCliSession::DeviceChange(TObject*) {
  if (FScanUnopened) {
    FChangeRaised = true;  // told once the scan's unopened interfaces are known
    return;
  }
  RaiseDeviceChange();
}

void TCliSession::RaiseDeviceChange() {
  // A handler may add or remove handlers: the ones present now are called, if still there.
  std::vector<std::size_t> Keys;
  for (const auto& Entry : FOnDeviceChange) Keys.push_back(Entry.first);
  for (const std::size_t Key : Keys) {
    const auto Handler = FOnDeviceChange.find(Key);
    if (Handler != FOnDeviceChange.end()) Handler->second();
  }
}

bool CheckOutSelected(THidDeviceController& Controller, const TDeviceSelector& Selector, THidDevice*& HidDev) {
  HidDev = nullptr;
  // Only the controller's own device objects are searched here, not the unopened interfaces a
  // session adds. No session notes the device either, so checking it in is up to the caller.
  const std::vector<TDeviceEntry> Entries = CatalogDevices(Controller);
  const TSelection Selection = SelectDevice(Selector, Entries);
  return Selection.Entry && Controller.CheckOutByIndex(HidDev, Selection.Entry->Index);
}

TRecordingToPlay RecordingToPlay(const std::string& File, std::optional<int> DeviceNumber) {
  TRecordingToPlay ToPlay;
  TParsedRecording Loaded = LoadRecording(File);
  // The notices are safe for the terminal as they come; the file's name is the user's.
  for (const std::string& Notice : Loaded.Notices)
    ToPlay.Notices.push_back(TerminalText(File) + ": " + Notice);
  std::vector<TRecording>& Devices = Loaded.Devices;
  std::string Numbers;
  for (TRecording& Device : Devices) {
    // All numbers are collected, wanted or not, for the message below: asking for device 5 in a
    // file with D: 0 and D: 1 ends in "(its D: lines: 0, 1)". A lone device numbered 0 is reported
    // as "none" instead.
    Numbers += (Numbers.empty() ? "" : ", ") + std::to_string(Device.Number);
    if (!DeviceNumber || *DeviceNumber == Device.Number) ToPlay.Devices.push_back(std::move(Device));
  }
  if (ToPlay.Devices.empty())
    throw ECliError(File + " has no device " + std::to_string(*DeviceNumber) + " (its D: lines: " +
                        (Devices.size() == 1 && Devices[0].Number == 0 ? std::string("none") : Numbers) + ")",
                    2);
  return ToPlay;
}

TParsedRecording LoadRecording(const std::string& File) {
  try {
    TBoundedFile Text = ReadBoundedFile(File, MaxInputFileBytes, "recording");
    // A reading error is passed on as it comes, while a parsing error gets the file name in front.
    // Neither ECliError is caught below, as that handler takes only a failed allocation.
    if (!Text.Error.empty()) throw ECliError(Text.Error, 2);
    TParsedRecording Parsed = ParseRecording(Text.Bytes);
    if (!Parsed.Error.empty()) throw ECliError(File + ": " + Parsed.Error, 2);
    return Parsed;
  } catch (const std::bad_alloc&) {
    throw ECliError("not enough memory to read the recording " + File, 2);
  }
}
