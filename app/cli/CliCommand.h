// app/cli/CliCommand.h - the subcommands of the program and their arguments.
//
//   list [--json]
//   descriptor DEVICE [--raw] | descriptor --file FILE [--raw]
//   read DEVICE [--decode] [--seconds N] [--count N]
//   feature get DEVICE ID | feature set DEVICE HEXBYTES
//   output DEVICE HEXBYTES
//   input get DEVICE ID
//   record DEVICE FILE [--seconds N]
//   replay [--uhid] FILE
// Each also takes --simulate (the simulated bus of the window's --simulate) and, with it,
// --replay FILE (the recorded devices plugged into that bus, playing their reports). replay and
// --replay take --exact-timing and --replay-device N. HEXBYTES is a whole
// report, report ID first (0 for a device without report IDs), as one or more arguments of hex digit
// pairs, optionally separated by spaces, ':' or ','.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/DeviceSelector.h"

enum class TCliVerb { List, Descriptor, Read, FeatureGet, FeatureSet, Output, InputGet, Record, Replay };

struct TCliCommand {
  TCliVerb Verb = TCliVerb::List;
  bool Simulate = false;
  std::string ReplayFile;  // --replay, with --simulate
  bool ExactTiming = false;         // --exact-timing: a replay keeps the recorded times as they are
  std::optional<int> ReplayDevice;  // --replay-device N: only the device of the recording's "D: N" line
  TDeviceSelector Device;  // the subcommands that work on one device
  bool Json = false;       // list
  bool Raw = false;        // descriptor
  bool Decode = false;     // read
  bool Uhid = false;       // replay
  std::optional<int> Seconds;       // read, record: none: until Ctrl-C
  std::optional<uint64_t> Count;    // read
  uint8_t ReportID = 0;             // feature get, input get
  std::vector<uint8_t> Report;      // feature set, output
  std::string File;                 // record, replay; descriptor --file (then no Device)
};

struct TParsedCliCommand {
  TCliCommand Command;
  std::string Error;  // empty when the arguments are valid; names the bad argument
};

// Whether Arg names a subcommand.
[[nodiscard]] bool IsSubcommand(std::string_view Arg);

// Args start with the subcommand's name.
[[nodiscard]] TParsedCliCommand ParseCliCommand(std::span<const std::string_view> Args);

// The subcommands' part of --help.
[[nodiscard]] std::string CliUsageText();

// "01 02 ff", "0102ff", "01:02:ff": nothing when Text holds anything but pairs of hex digits.
[[nodiscard]] std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view Text);
