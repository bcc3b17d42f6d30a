// app/CommandLine.h - the program's arguments: which front end runs, on which devices.
//
// Without arguments the program is the tester's window on the system's devices. The options:
//   --simulate       the simulated HID bus instead of the system's devices
//   --console        no window: the four steps in order, the log and the shown reports on stdout
//   -s, --seconds N  with --console: end after N seconds (default: at Ctrl-C)
//   --device DEVICE  the watched device instead of vendor 1240, product 65042
//   --replay FILE    with --simulate: a recorded device plays on the simulated bus too
//   --exact-timing, --replay-device N   with --replay: as for the replay subcommand
//   -h, --help, -V, --version
// A first argument that names a subcommand (list, read, ...) runs that instead (app/cli/CliCommand.h);
// "help SUBCOMMAND" and "SUBCOMMAND --help" show that subcommand's help. Every option is also taken
// as --option=value. The whole syntax, the window's options and the subcommands', is one definition
// here, on CLI11.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/cli/CliCommand.h"

struct TCommandLine {
  bool Simulate = false;
  bool Console = false;
  bool Help = false;  // then HelpText is the text to show
  bool Version = false;
  std::optional<int> Seconds;  // none: until interrupted
  std::optional<TDeviceSelector> Device;  // none: the tester's own watched device
  std::string ReplayFile;                 // empty: none
  bool ExactTiming = false;               // with ReplayFile: the recorded times, pauses included
  std::optional<int> ReplayDevice;        // with ReplayFile: only the device of this D: line
  std::optional<TCliCommand> Subcommand;
  std::string HelpText;  // the program's or a subcommand's help, ending with a line break
};

struct TParsedCommandLine {
  TCommandLine Options;
  std::string Error;  // empty when the arguments are valid; one line, without a line break
  // With an error: where its help is ("marvik-hid-tester read --help"), for "Try '...'".
  std::string HelpCommand = "marvik-hid-tester --help";
};

// Args are the arguments after the program's name.
[[nodiscard]] TParsedCommandLine ParseCommandLine(std::span<const std::string_view> Args);

// What the program prints on standard error for an error of the arguments: the error on one line,
// then where to find the help.
[[nodiscard]] std::string UsageErrorText(const TParsedCommandLine& Parsed);

// The exit code for arguments that cannot be used.
inline constexpr int UsageExitCode = 2;
