// app/cli/CliCommand.cpp - parsing the subcommands' arguments.
#include "app/cli/CliCommand.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>

#include "app/cli/TextFormat.h"

namespace {

constexpr int MaxSeconds = INT_MAX / 1000;

struct TVerbInfo {
  std::string_view Name;
  std::vector<std::string_view> Options;  // the options of its own besides --simulate and --replay
};

const std::map<std::string_view, TVerbInfo, std::less<>>& Verbs() {
  static const std::map<std::string_view, TVerbInfo, std::less<>> Table{
      {"list", {"list", {"--json"}}},
      {"descriptor", {"descriptor", {"--raw", "--file"}}},
      {"read", {"read", {"--decode", "--seconds", "--count"}}},
      {"feature", {"feature", {}}},
      {"output", {"output", {}}},
      {"input", {"input", {}}},
      {"record", {"record", {"--seconds"}}},
      {"replay", {"replay", {"--uhid"}}},
  };
  return Table;
}

template <class T>
std::optional<T> WholeNumber(std::string_view Text, T Min, T Max) {
  T Value{};
  int Base = 10;
  if (Text.starts_with("0x") || Text.starts_with("0X")) {
    Text.remove_prefix(2);
    Base = 16;
  }
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || Value < Min || Value > Max)
    return std::nullopt;
  return Value;
}

class TCliParser {
public:
  explicit TCliParser(std::span<const std::string_view> Args) : FArgs(Args) {}

  TParsedCliCommand Run() {
    const std::string_view Name = FArgs[0];
    const TVerbInfo& Verb = Verbs().find(Name)->second;
    if (!ReadOptions(Verb)) return std::move(FResult);
    ReadPositionals(Name);
    if (FResult.Error.empty() && !FResult.Command.ReplayFile.empty() && !FResult.Command.Simulate)
      FResult.Error = "--replay works with --simulate only: it plays the recording on the simulated bus";
    const bool Replays = FResult.Command.Verb == TCliVerb::Replay || !FResult.Command.ReplayFile.empty();
    if (FResult.Error.empty() && !Replays && (FResult.Command.ExactTiming || FResult.Command.ReplayDevice))
      FResult.Error = std::string(FResult.Command.ExactTiming ? "--exact-timing" : "--replay-device") +
                      " is for a recording that plays: replay FILE, or --simulate --replay FILE";
    if (FResult.Error.empty() && FResult.Command.Uhid && FResult.Command.Simulate)
      FResult.Error = "replay --uhid makes a device of the system's, not of the simulated bus: drop --simulate";
    return std::move(FResult);
  }

private:
  // Options anywhere after the subcommand's name; the rest are its positional arguments.
  bool ReadOptions(const TVerbInfo& Verb) {
    TCliCommand& Command = FResult.Command;
    for (std::size_t I = 1; I < FArgs.size(); ++I) {
      const std::string_view Arg = FArgs[I];
      if (!Arg.starts_with("--")) {
        FPositionals.push_back(Arg);
        continue;
      }
      if (Arg == "--simulate") {
        Command.Simulate = true;
        continue;
      }
      const bool Own = std::find(Verb.Options.begin(), Verb.Options.end(), Arg) != Verb.Options.end();
      const bool ReplayOption = Arg == "--replay" || Arg == "--exact-timing" || Arg == "--replay-device";
      if (!ReplayOption && !Own) {
        FResult.Error = std::string(Verb.Name) + " does not take '" + std::string(Arg) + "'";
        return false;
      }
      if (Arg == "--json") Command.Json = true;
      if (Arg == "--raw") Command.Raw = true;
      if (Arg == "--decode") Command.Decode = true;
      if (Arg == "--uhid") Command.Uhid = true;
      if (Arg == "--exact-timing") Command.ExactTiming = true;
      if (Arg != "--replay" && Arg != "--file" && Arg != "--seconds" && Arg != "--count" && Arg != "--replay-device") continue;
      if (I + 1 == FArgs.size()) {
        FResult.Error = std::string(Arg) + (Arg == "--replay" || Arg == "--file" ? " needs a FILE" : " needs a number");
        return false;
      }
      const std::string_view Value = FArgs[++I];
      if (Arg == "--replay") {
        Command.ReplayFile = std::string(Value);
      } else if (Arg == "--file") {
        Command.File = std::string(Value);
      } else if (Arg == "--replay-device") {
        Command.ReplayDevice = WholeNumber<int>(Value, 0, INT_MAX);
        if (!Command.ReplayDevice) {
          FResult.Error = "--replay-device takes the number of a recording's D: line, not '" + std::string(Value) + "'";
          return false;
        }
      } else if (Arg == "--seconds") {
        Command.Seconds = WholeNumber<int>(Value, 0, MaxSeconds);
        if (!Command.Seconds) {
          FResult.Error = "--seconds takes a whole number from 0 to " + std::to_string(MaxSeconds) + ", not '" +
                          std::string(Value) + "'";
          return false;
        }
      } else {
        Command.Count = WholeNumber<uint64_t>(Value, 1, UINT64_MAX);
        if (!Command.Count) {
          FResult.Error = "--count takes a whole number of reports from 1 up, not '" + std::string(Value) + "'";
          return false;
        }
      }
    }
    return true;
  }

  void ReadPositionals(std::string_view Name) {
    TCliCommand& Command = FResult.Command;
    if (Name == "list") {
      Command.Verb = TCliVerb::List;
      return Expect(Name, {});
    }
    if (Name == "descriptor") {
      Command.Verb = TCliVerb::Descriptor;
      if (Command.File.empty()) {
        Expect(Name, {"DEVICE"});
        if (FPositionals.empty()) FResult.Error += " or --file FILE";
        return;
      }
      // --file FILE stands in for the device.
      if (Command.Simulate) {
        FResult.Error = "descriptor --file reads no device: drop --simulate";
        return;
      }
      return Expect("descriptor --file", {});
    }
    if (Name == "read") {
      Command.Verb = TCliVerb::Read;
      return Expect(Name, {"DEVICE"});
    }
    if (Name == "record") {
      Command.Verb = TCliVerb::Record;
      return Expect(Name, {"DEVICE", "FILE"});
    }
    if (Name == "replay") {
      Command.Verb = TCliVerb::Replay;
      return Expect(Name, {"FILE"});
    }
    if (Name == "output") {
      Command.Verb = TCliVerb::Output;
      return Expect(Name, {"DEVICE", "HEXBYTES"});
    }
    // feature get|set, input get: the action comes first.
    const std::string_view Action = FPositionals.empty() ? std::string_view() : FPositionals.front();
    const bool IsFeature = Name == "feature";
    if (Action == "get") {
      Command.Verb = IsFeature ? TCliVerb::FeatureGet : TCliVerb::InputGet;
    } else if (Action == "set" && IsFeature) {
      Command.Verb = TCliVerb::FeatureSet;
    } else {
      const std::string Wanted = IsFeature ? "'get' or 'set'" : "'get'";
      FResult.Error = std::string(Name) + " needs " + Wanted +
                      (Action.empty() ? std::string() : ", not '" + std::string(Action) + "'");
      return;
    }
    FPositionals.erase(FPositionals.begin());
    const std::string Full = std::string(Name) + " " + std::string(Action);
    if (Action == "get") return Expect(Full, {"DEVICE", "ID"});
    Expect(Full, {"DEVICE", "HEXBYTES"});
  }

  // Takes the positional arguments by their names; HEXBYTES takes every argument left.
  void Expect(std::string_view Name, std::vector<std::string_view> Wanted) {
    TCliCommand& Command = FResult.Command;
    const bool TakesRest = !Wanted.empty() && Wanted.back() == "HEXBYTES";
    if (FPositionals.size() < Wanted.size()) {
      FResult.Error = std::string(Name) + " needs " + std::string(Wanted[FPositionals.size()]);
      if (Wanted[FPositionals.size()] == "DEVICE") FResult.Error += " (" + std::string(DeviceSyntax) + ")";
      return;
    }
    if (!TakesRest && FPositionals.size() > Wanted.size()) {
      FResult.Error = "unexpected argument '" + std::string(FPositionals[Wanted.size()]) + "' for " + std::string(Name);
      return;
    }
    for (std::size_t I = 0; I < Wanted.size(); ++I) {
      const std::string_view Arg = FPositionals[I];
      if (Wanted[I] == "DEVICE") {
        const std::optional<TDeviceSelector> Device = ParseDeviceSelector(Arg);
        if (!Device) {
          FResult.Error = "'" + std::string(Arg) + "' is not a DEVICE: use " + std::string(DeviceSyntax);
          return;
        }
        Command.Device = *Device;
      } else if (Wanted[I] == "FILE") {
        Command.File = std::string(Arg);
      } else if (Wanted[I] == "ID") {
        const std::optional<int> Id = WholeNumber<int>(Arg, 0, 255);
        if (!Id) {
          FResult.Error = "'" + std::string(Arg) + "' is not a report ID from 0 to 255";
          return;
        }
        Command.ReportID = static_cast<uint8_t>(*Id);
      } else {
        for (std::size_t J = I; J < FPositionals.size(); ++J) {
          const std::optional<std::vector<uint8_t>> Bytes = ParseHexBytes(FPositionals[J]);
          if (!Bytes) {
            FResult.Error = "'" + std::string(FPositionals[J]) + "' is not a report in hex bytes (\"01 ff\" or \"01ff\")";
            return;
          }
          Command.Report.insert(Command.Report.end(), Bytes->begin(), Bytes->end());
        }
        if (Command.Report.empty()) FResult.Error = std::string(Name) + " needs HEXBYTES, the report ID first";
      }
    }
  }

  std::span<const std::string_view> FArgs;
  std::vector<std::string_view> FPositionals;
  TParsedCliCommand FResult;
};

}  // namespace

bool IsSubcommand(std::string_view Arg) { return Verbs().contains(Arg); }

TParsedCliCommand ParseCliCommand(std::span<const std::string_view> Args) { return TCliParser(Args).Run(); }

std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view Text) {
  std::vector<uint8_t> Bytes;
  std::size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C == ' ' || C == ':' || C == ',' || C == '\t') {
      ++I;
      continue;
    }
    if (I + 1 >= Text.size()) return std::nullopt;
    const int High = HexDigit(C), Low = HexDigit(Text[I + 1]);
    if (High < 0 || Low < 0) return std::nullopt;
    Bytes.push_back(static_cast<uint8_t>(High * 16 + Low));
    I += 2;
  }
  return Bytes;
}

std::string CliUsageText() {
  return "Subcommands (each takes --simulate, and with it --replay FILE [--exact-timing] [--replay-device N]):\n"
         "  list [--json]                  every HID interface: path, IDs, usage, strings, report lengths\n"
         "  descriptor DEVICE [--raw]      the report descriptor item by item, then the caps summary;\n"
         "                                 --raw: its bytes in hex\n"
         "  descriptor --file FILE [--raw] the same without a device, for each descriptor in FILE: a\n"
         "                                 recording (every device's R: line), hex text (\"05 01 ...\",\n"
         "                                 \"0x05, 0x01, ...\", descriptor --raw's output) or raw bytes\n"
         "  read DEVICE [--decode] [--seconds N] [--count N]\n"
         "                                 input reports as they come, with a time stamp; --decode\n"
         "                                 names every usage and value\n"
         "  feature get DEVICE ID          a feature report\n"
         "  feature set DEVICE HEXBYTES    send a feature report, report ID first\n"
         "  output DEVICE HEXBYTES         send an output report, report ID first\n"
         "  input get DEVICE ID            ask the device for an input report\n"
         "  record DEVICE FILE [--seconds N]\n"
         "                                 the descriptor and input reports into FILE (\"-\": standard\n"
         "                                 output), a running count on standard error\n"
         "  replay FILE                    play a recording on the simulated bus, every device of it,\n"
         "                                 from its first report, pauses over 2 s shortened to 2 s\n"
         "  replay --uhid FILE             create it as a device of this machine (Linux, as root)\n"
         "    --exact-timing               the recorded times as they are, pauses included\n"
         "    --replay-device N            only the device of the recording's line \"D: N\"\n"
         "\n"
         "DEVICE: VID:PID in hex, optionally :USAGEPAGE:USAGE, then optionally #N for the N-th match\n"
         "(04d8:fe12, 1209:0001:0001:0002#2); #N for the N-th interface of 'list'; or a device path.\n";
}
