// app/cli/CliMain.cpp - running a subcommand: its session, the subcommand, its errors.
#include "app/SimulatedScene.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/UhidReplay.h"
#include "rtl/Utf16.h"

int RunReplay(TCliSession& Session, const TRecording& Recording, const std::u16string& Path, std::FILE* Out,
              std::FILE* Notes);

namespace {

int Dispatch(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  if (Command.Verb == TCliVerb::Replay) {
    if (Command.Uhid) {
      const TParsedRecording Loaded = LoadRecording(Command.File);
      for (const std::string& Notice : Loaded.Notices)
        std::fprintf(Notes, "marvik-hid-tester: %s: %s\n", Command.File.c_str(), Notice.c_str());
      return RunUhidReplay(Loaded.Devices.front(), Notes);
    }
    // The recording plays on the simulated bus, whether --simulate was given or not.
    if (!TSimulatedScene::Available())
      throw ECliError("replay plays a recording on the simulated HID bus, which the Windows build does not have", 2);
    TCliCommand OnBus = Command;
    OnBus.Simulate = true;
    OnBus.ReplayFile = Command.File;
    TCliSession Session(OnBus);
    return RunReplay(Session, *Session.Replayed(), Session.ReplayPath(), Out, Notes);
  }
  if (Command.Verb == TCliVerb::Descriptor && !Command.File.empty()) return RunDescriptorFile(Command, Out, Notes);
  TCliSession Session(Command);
  switch (Command.Verb) {
    case TCliVerb::List: return RunList(Session, Command, Out);
    case TCliVerb::Descriptor: return RunDescriptor(Session, Command, Out);
    case TCliVerb::Read: return RunRead(Session, Command, Out, Notes);
    case TCliVerb::Record: return RunRecord(Session, Command, Out, Notes);
    case TCliVerb::FeatureGet:
    case TCliVerb::FeatureSet:
    case TCliVerb::Output:
    case TCliVerb::InputGet: return RunReportCommand(Session, Command, Out, Notes);
    case TCliVerb::Replay: break;
  }
  return 0;
}

}  // namespace

int RunCliCommand(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  try {
    return Dispatch(Command, Out, Notes);
  } catch (const ECliError& E) {
    std::fprintf(Notes, "marvik-hid-tester: %s\n", E.what());
    return E.ExitCode();
  } catch (const Exception& E) {
    std::fprintf(Notes, "marvik-hid-tester: %s\n", Utf16ToUtf8(E.Message()).c_str());
    return 1;
  }
}
