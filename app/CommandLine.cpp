// app/CommandLine.cpp - parsing the program's arguments.
#include "app/CommandLine.h"

#include <charconv>
#include <climits>

namespace {

// Seconds as a whole number that a millisecond count of 32 bits can still hold.
constexpr int MaxSeconds = INT_MAX / 1000;

std::optional<int> ParseSeconds(std::string_view Text) {
  int Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < 0 || Value > MaxSeconds)
    return std::nullopt;
  return Value;
}

}  // namespace

TParsedCommandLine ParseCommandLine(std::span<const std::string_view> Args) {
  TParsedCommandLine Result;
  TCommandLine& Options = Result.Options;
  if (!Args.empty() && IsSubcommand(Args[0])) {
    for (const std::string_view Arg : Args)
      if (Arg == "--help" || Arg == "-h") {
        Options.Help = true;
        return Result;
      }
    TParsedCliCommand Parsed = ParseCliCommand(Args);
    Result.Error = std::move(Parsed.Error);
    Options.Subcommand = std::move(Parsed.Command);
    return Result;
  }
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string_view Arg = Args[I];
    if (Arg == "--simulate") {
      Options.Simulate = true;
    } else if (Arg == "--console") {
      Options.Console = true;
    } else if (Arg == "--help" || Arg == "-h") {
      Options.Help = true;
    } else if (Arg == "--version") {
      Options.Version = true;
    } else if (Arg == "--seconds") {
      if (I + 1 == Args.size()) {
        Result.Error = "--seconds needs a number of seconds";
        return Result;
      }
      const std::string_view Value = Args[++I];
      Options.Seconds = ParseSeconds(Value);
      if (!Options.Seconds) {
        Result.Error = "--seconds takes a whole number from 0 to " + std::to_string(MaxSeconds) + ", not '" +
                       std::string(Value) + "'";
        return Result;
      }
    } else if (Arg == "--device" || Arg == "--replay") {
      if (I + 1 == Args.size()) {
        Result.Error = std::string(Arg) + (Arg == "--device" ? " needs a DEVICE (" + std::string(DeviceSyntax) + ")" : " needs a FILE");
        return Result;
      }
      const std::string_view Value = Args[++I];
      if (Arg == "--replay") {
        Options.ReplayFile = std::string(Value);
        continue;
      }
      Options.Device = ParseDeviceSelector(Value);
      if (!Options.Device) {
        Result.Error = "'" + std::string(Value) + "' is not a DEVICE: use " + std::string(DeviceSyntax);
        return Result;
      }
    } else {
      Result.Error = "unknown argument '" + std::string(Arg) + "'";
      return Result;
    }
  }
  if (Options.Seconds && !Options.Console) Result.Error = "--seconds works with --console only";
  else if (!Options.ReplayFile.empty() && !Options.Simulate)
    Result.Error = "--replay works with --simulate only: it plays the recording on the simulated bus";
  return Result;
}

std::string UsageText() {
  return "Usage: marvik-hid-tester [--simulate [--replay FILE]] [--device DEVICE] [--console [--seconds N]]\n"
         "       marvik-hid-tester SUBCOMMAND [ARGUMENTS] [--simulate [--replay FILE]]\n"
         "\n"
         "Without arguments: the tester's window on this machine's HID devices.\n"
         "\n"
         "  --simulate     use a simulated HID bus instead of the machine's devices: the watched\n"
         "                 device (vendor 1240, product 65042) sending text reports, another HID\n"
         "                 device and one that cannot be opened\n"
         "  --console      no window: run \"1. Create\", \"2. OnDeviceChange\", \"3. Enumerate\" and\n"
         "                 \"4. ReadBuffer\" in order and print the log and every shown report\n"
         "  --seconds N    with --console: end after N seconds (default: at Ctrl-C)\n"
         "  --device DEVICE\n"
         "                 watch DEVICE instead of vendor 1240, product 65042\n"
         "  --replay FILE  with --simulate: a recorded device (see record) plays on the simulated bus\n"
         "  --help         show this text\n"
         "  --version      show the program's version\n"
         "\n" +
         CliUsageText();
}
