// app/cli/CliMain.cpp - running a subcommand: its session, the subcommand, its errors.
#include "app/SimulatedScene.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UhidReplay.h"
#include "rtl/Utf16.h"

// Runs one parsed subcommand and turns its outcome into an exit code. RunCliCommand calls
// Dispatch, which handles a uhid replay and a descriptor file without a session; for the rest it
// opens a session and RunVerb picks the subcommand's function. Errors come back as exceptions,
// which RunCliCommand prints to Notes.
int RunReplay(TCliSession& Session, std::FILE* Out, std::FILE* Notes);

namespace {

int RunVerb(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  switch (Command.Verb) {
    case TCliVerb::List: return RunList(Session, Command, Out, Notes);
    case TCliVerb::Descriptor: return RunDescriptor(Session, Command, Out);
    case TCliVerb::Read: return RunRead(Session, Command, Out, Notes);
    case TCliVerb::Record: return RunRecord(Session, Command, Out, Notes);
    case TCliVerb::FeatureGet:
    case TCliVerb::FeatureSet:
    case TCliVerb::Output:
    case TCliVerb::InputGet: return RunReportCommand(Session, Command, Out, Notes);
    // Needs no Command: Dispatch has already put the recording's name into the copy from which the
    // session was made.
    case TCliVerb::Replay: return RunReplay(Session, Out, Notes);
  }
  return 0;
}

int Dispatch(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  // A copy, because a replay is rewritten below into a simulated run of its own file before the
  // session sees it.
  TCliCommand Run = Command;
  if (Command.Verb == TCliVerb::Replay) {
    if (Command.Uhid) return RunUhidReplay(Command, Notes);
    // The recording plays on the simulated bus, whether --simulate was given or not.
    if (!TSimulatedScene::Available())
      throw ECliError("replay plays a recording on the simulated HID bus, which the Windows build does not have", 2);
    Run.Simulate = true;
    Run.ReplayFile = Command.File;
  }
  // Decided before the session is made, since a descriptor read from a file names no device.
  if (Command.Verb == TCliVerb::Descriptor && !Command.File.empty()) return RunDescriptorFile(Command, Out, Notes);
  TCliSession Session(Run);
  Session.PrintReplayNotes(Notes);
  const int ExitCode = RunVerb(Session, Run, Out, Notes);
  // Reached only when the subcommand returns; if it throws, the summary is skipped and the error
  // is printed instead.
  Session.PrintReplaySummary(Notes);
  return ExitCode;
}

}  // namespace

int RunCliCommand(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  try {
    return Dispatch(Command, Out, Notes);
  } catch (const ECliError& E) {
    std::fprintf(Notes, "marvik-hid-tester: %s\n", TerminalText(E.what()).c_str());
    // The error carries its own code, such as 2 for a replay without the simulated bus; other
    // Exceptions give 1.
    return E.ExitCode();
  } catch (const Exception& E) {
    std::fprintf(Notes, "marvik-hid-tester: %s\n", TerminalText(Utf16ToUtf8(E.Message())).c_str());
    return 1;
  }
}
