// app/MarvikHIDTester.cpp - the tester's entry: the arguments, then the window or the console.
//
// Without arguments the start-up order is the tester's: its units first, then the application
// object, the main window with its own task-bar button, the loop until that window closes, and the
// units' ends in reverse. The arguments (app/CommandLine.h) choose the simulated bus, the watched
// device and the console front end instead; without --simulate the machine's own devices are used
// (app/SystemDevices.h). A first argument that names a subcommand runs it (app/cli/Commands.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/ConsoleFrontEnd.h"
#include "app/Main.h"
#include "app/QorStrings.h"
#include "app/SimulatedScene.h"
#include "app/SystemDevices.h"
#include "app/StandardStreams.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/ReportRequest.h"
#include "rtl/Utf16.h"
#include "ui/Application.h"
#include "ui/WindowBackend.h"

namespace {

void RunWindow(const TFrmMain::TCheckOutWatched& CheckOutWatched) {
  TApplication App(ui::WindowBackend());
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(FrmMain);
  if (CheckOutWatched) FrmMain->SetCheckOutWatched(CheckOutWatched);
  Application->Run();
}

// --device: the watched device as the user names it.
TFrmMain::TCheckOutWatched WatchedDevice(const TCommandLine& Options) {
  if (!Options.Device) return {};
  return [Selector = *Options.Device](THidDeviceController& Controller, THidDevice*& HidDev) {
    return CheckOutSelected(Controller, Selector, HidDev);
  };
}

int Run(const TCommandLine& Options) {
  // Made before the controller and freed after it.
  std::unique_ptr<TSimulatedScene> Scene;
  std::unique_ptr<TSystemDevices> Devices;
  if (Options.Simulate) {
    Scene = std::make_unique<TSimulatedScene>();
    if (!Options.ReplayFile.empty()) {
      TRecordingToPlay ToPlay = RecordingToPlay(Options.ReplayFile, Options.ReplayDevice);
      for (const std::string& Notice : ToPlay.Notices) std::fprintf(stderr, "marvik-hid-tester: %s\n", Notice.c_str());
      Scene->PlayRecordings(std::move(ToPlay.Devices), Options.ExactTiming);
    }
  } else {
    Devices = std::make_unique<TSystemDevices>();
  }
  if (Options.Console) return RunConsole({Options.Seconds, Options.Simulate, WatchedDevice(Options)}, stdout, stderr);
  RunWindow(WatchedDevice(Options));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Only a program given arguments writes to the console; the plain tester is a window.
  if (!Args.empty()) ConnectStandardStreams();
  const TParsedCommandLine Parsed = ParseCommandLine(Args);
  if (!Parsed.Error.empty()) {
    std::fputs(UsageErrorText(Parsed).c_str(), stderr);
    return UsageExitCode;
  }
  const TCommandLine& Options = Parsed.Options;
  if (Options.Help) {
    std::fputs(Options.HelpText.c_str(), stdout);
    return 0;
  }
  if (Options.Version) {
    std::puts("marvik-hid-tester " MARVIK_VERSION);  // the project's version, given by the build
    return 0;
  }
  if (Options.Subcommand) {
    TCliCommand Command = *Options.Subcommand;
    Command.YieldToReaders = true;
    const int ExitCode = RunCliCommand(Command, stdout, stderr);
    // A report request the command stopped waiting for may still be under way on its thread, which
    // the destructors of statics would pull the ground from under: the program ends without them.
    if (ReportRequestsLeftRunning()) {
      std::fflush(nullptr);
      std::_Exit(ExitCode);
    }
    return ExitCode;
  }
  if (Options.Simulate && !TSimulatedScene::Available()) {
    std::fprintf(stderr, "marvik-hid-tester: %s\n", std::string(TSimulatedScene::UnavailableText).c_str());
    return UsageExitCode;
  }

  int ExitCode = 0;
  InitializeQorStrings();
  try {
    ExitCode = Run(Options);
  } catch (const ECliError& E) {
    std::fprintf(stderr, "marvik-hid-tester: %s\n", E.what());
    ExitCode = E.ExitCode();
  } catch (const Exception& E) {
    std::fprintf(stderr, "marvik-hid-tester: %s\n", Utf16ToUtf8(E.Message()).c_str());
    ExitCode = 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "marvik-hid-tester: %s\n", E.what());
    ExitCode = 1;
  }
  FinalizeQorStrings();
  return ExitCode;
}
