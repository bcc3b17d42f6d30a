// app/cli/CliCommand.h - the subcommands of the program and their arguments.
//
//   list [VID[:PID]] [--usage-page P] [--usage U] [--brief] [--json] [--watch [--seconds N]]
//   descriptor DEVICE [--raw|--json] | descriptor --file FILE [--raw|--json]
//   read DEVICE [--decode] [--json] [--seconds N] [--count N] [--timeout MS]
//   feature get DEVICE ID [--json] [--timeout MS] | feature set DEVICE HEXBYTES
//   output DEVICE HEXBYTES
//   input get DEVICE ID [--json] [--timeout MS]
//   record DEVICE FILE [--seconds N]
//   replay [--uhid] FILE
// Each also takes --simulate (the simulated bus of the window's --simulate) and, with it,
// --replay FILE (the recorded devices plugged into that bus, playing their reports). replay and
// --replay take --exact-timing and --replay-device N. HEXBYTES is a whole report, report ID first
// (0 for a device without report IDs), as one or more arguments of hex digit pairs, optionally
// separated by spaces, ':' or ',', each byte also as 0xNN. The arguments are parsed in
// app/CommandLine.cpp.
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
  bool Json = false;       // list, descriptor, read, feature get, input get: JSON for scripts
  bool Brief = false;      // list: one line per interface
  bool Watch = false;      // list: arrivals and removals as they happen
  // list: only the interfaces with these IDs and top-level usage.
  std::optional<uint16_t> VendorFilter, ProductFilter, UsagePageFilter, UsageFilter;
  std::optional<int> TimeoutMs;     // read, feature get, input get
  bool Raw = false;        // descriptor
  bool Decode = false;     // read
  bool Uhid = false;       // replay
  std::optional<int> Seconds;       // read, record, list --watch: none: until Ctrl-C
  std::optional<uint64_t> Count;    // read
  uint8_t ReportID = 0;             // feature get, input get
  std::vector<uint8_t> Report;      // feature set, output
  std::string File;                 // record, replay; descriptor --file (then no Device)
  // Not from the command line: the program sets it for itself (a test running a subcommand in its
  // own process does not). read, record: once reading, the main thread yields to the reading threads.
  bool YieldToReaders = false;
};

// "01 02 ff", "0102ff", "01:02:ff", "0x01,0x02,0xff", "0x1 0x2": nothing when Text holds anything
// else (a lone digit without 0x, an odd run of digits).
[[nodiscard]] std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view Text);
