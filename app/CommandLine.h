// app/CommandLine.h - the program's arguments: which front end runs, on which devices.
//
// Without arguments the program is the tester's window on the system's devices. The options:
//   --simulate     the simulated HID bus instead of the system's devices
//   --console      no window: the four steps in order, the log and the shown reports on stdout
//   --seconds N    with --console: end after N seconds (default: at Ctrl-C)
//   --device DEVICE  the watched device instead of vendor 1240, product 65042
//   --replay FILE  with --simulate: a recorded device plays on the simulated bus too
//   --help, --version
// A first argument that names a subcommand (list, read, ...) runs that instead (app/cli/CliCommand.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/cli/CliCommand.h"

struct TCommandLine {
  bool Simulate = false;
  bool Console = false;
  bool Help = false;
  bool Version = false;
  std::optional<int> Seconds;  // none: until interrupted
  std::optional<TDeviceSelector> Device;  // none: the tester's own watched device
  std::string ReplayFile;                 // empty: none
  std::optional<TCliCommand> Subcommand;
};

struct TParsedCommandLine {
  TCommandLine Options;
  std::string Error;  // empty when the arguments are valid
};

// Args are the arguments after the program's name.
[[nodiscard]] TParsedCommandLine ParseCommandLine(std::span<const std::string_view> Args);

// The text --help prints, ending with a line break.
[[nodiscard]] std::string UsageText();

// The exit code for arguments that cannot be used.
inline constexpr int UsageExitCode = 2;
