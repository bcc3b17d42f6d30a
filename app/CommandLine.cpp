// app/CommandLine.cpp - the program's arguments on CLI11: the window's options and every subcommand.
//
// CLI11 sorts the arguments (options anywhere, --opt=value, short options, "--", subcommands and
// their help); every value is taken as text and checked here, so that each error is one line of our
// own that names the argument.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <deque>
#include <functional>

namespace {

// Builds one CLI11 definition of the whole syntax and turns a list of arguments into typed
// options, a help text or a one-line error. The TSyntax constructor defines the program and its
// subcommands, binding each option to a text field of a TGiven. Parse lets CLI11 fill those
// fields, finds the chosen command, rejects what was left over and then hands the text to Check
// for a subcommand or to CheckProgram for the window. Those two convert the text and test
// combinations of options, returning an empty string for success. An error also carries the help
// command to suggest.
constexpr const char* Program = "marvik-hid-tester";
// Seconds as a whole number that a millisecond count of 32 bits can still hold.
constexpr int MaxSeconds = INT_MAX / 1000;

// Converts the entire text or gives nothing: a prefix 0x switches to base 16, whatever Base says.
// "30" gives 30 and "0x1F" gives 31, while "30s" fails because the conversion stops before its
// last character.
template <class T>
std::optional<T> WholeNumber(std::string_view Text, T Min, T Max, int Base = 10) {
  T Value{};
  if (Text.starts_with("0x") || Text.starts_with("0X")) {
    Text.remove_prefix(2);
    Base = 16;
  }
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
  // Value may be compared with Min and Max only after the error test: an overflow or a text
  // without digits leaves it at zero, which could lie within the range. A bare "0x" is empty by
  // now and fails as well.
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || Value < Min || Value > Max)
    return std::nullopt;
  return Value;
}

std::string Quoted(std::string_view Text) { return "'" + std::string(Text) + "'"; }

// What one command was given, as text, bound to its CLI11 options.
struct TGiven {
  bool Simulate = false, ExactTiming = false, Json = false, Raw = false, Decode = false, Uhid = false;
  bool Watch = false, Brief = false, Console = false, Version = false;
  // An empty string does not tell a missing option from one given an empty value, so the checks of
  // numbers, devices and positional arguments ask CLI11's count first and read the text
  // afterwards.
  std::string Replay, ReplayDevice, Seconds, Count, Timeout, File, UsagePage, Usage, Device, Filter, Id, Target;
  std::vector<std::string> Hex, Topics;
};

// A command of the syntax: the program itself or a subcommand that runs.
struct TCommand {
  // Serves as the start of error texts and is compared by Leftovers, so it has to be the name as
  // typed, with the parent's name before it for a nested command.
  std::string FullName;  // "read", "feature get"; empty for the program
  TCliVerb Verb = TCliVerb::List;
  CLI::App* App = nullptr;
  TGiven Given;
};

// CLI11 keeps references to the fields of FProgram.Given and of the commands in FCommands, and
// FProgram.App points to FApp. The object therefore has to stay where it was constructed for as
// long as it is used.
class TSyntax {
public:
  TSyntax() : FApp("Tests USB HID devices: without arguments the tester's window on this machine's HID devices.", Program) {
    // On Windows CLI11 would otherwise read an argument such as /name as an option; with this off,
    // an argument that starts with a slash stays an ordinary value.
    FApp.allow_windows_style_options(false);
    // Unknown arguments are collected instead of making CLI11 throw, so that Parse can word the
    // error itself through Leftovers.
    FApp.allow_extras(true);
    // The minimum of zero lets the program run without a subcommand. The maximum of one keeps a
    // later word from being matched as a second subcommand: in "help read", "read" is an argument
    // of help.
    FApp.require_subcommand(0, 1);
    FApp.set_help_flag("-h,--help", "show this help (SUBCOMMAND --help, help SUBCOMMAND: that subcommand's)");
    FApp.get_formatter()->column_width(32);
    DefineProgram();
    DefineSubcommands();
  }

  TParsedCommandLine Parse(std::span<const std::string_view> Args);

private:
  TCommand& Add(CLI::App* Parent, const std::string& Name, TCliVerb Verb, const std::string& Description);
  void AddSimulation(TCommand& Command);
  void DefineProgram();
  void DefineSubcommands();
  const TCommand* Selected() const;
  std::string Check(const TCommand& Command, TCommandLine& Options) const;
  std::string CheckProgram(TCommandLine& Options) const;
  std::string Leftovers(const TCommand* Command, const std::vector<std::string>& Extras) const;
  std::string HelpFor(const std::vector<std::string>& Topics, std::string& Error);

  CLI::App FApp;
  TCommand FProgram;
  // A deque, because adding at its end leaves references to earlier elements valid. Both the
  // references Add returns and the fields CLI11 writes to live in these elements; a vector that
  // grows would move them away.
  std::deque<TCommand> FCommands;
  TCommand* FHelp = nullptr;
  // What a missing value is called, by option, for "--seconds needs a number".
  std::map<std::string, std::string, std::less<>> FNeeds;
};

// Registers a command that can run, creating its storage first so that the caller can bind options
// to Given. "get" under "feature" becomes "feature get", while a direct subcommand keeps its plain
// name. Commands added here are the ones Selected can find; "feature" and "input" themselves
// bypass this method.
TCommand& TSyntax::Add(CLI::App* Parent, const std::string& Name, TCliVerb Verb, const std::string& Description) {
  TCommand& Command = FCommands.emplace_back();
  Command.FullName = Parent == &FApp ? Name : Parent->get_name() + " " + Name;
  Command.Verb = Verb;
  Command.App = Parent->add_subcommand(Name, Description);
  return Command;
}

// Gives a subcommand its own copy of the options that the program also has, so they may stand
// before or after its name; Check merges the two. Check counts --replay and --replay-device on the
// command without asking whether they exist, and CLI11 throws for an undefined option, so a new
// command that goes through Check needs this call.
void TSyntax::AddSimulation(TCommand& Command) {
  CLI::App& App = *Command.App;
  TGiven& Given = Command.Given;
  const char* Group = "Simulated bus";
  App.add_flag("--simulate", Given.Simulate, "the simulated HID bus instead of this machine's devices")->group(Group);
  App.add_option("--replay", Given.Replay, "with --simulate: plug the devices of the recording FILE in and play it")
      ->type_name("FILE")
      ->group(Group);
  App.add_flag("--exact-timing", Given.ExactTiming, "a replay keeps the recorded times, pauses included")->group(Group);
  App.add_option("--replay-device", Given.ReplayDevice, "only the device of the recording's line \"D: N\"")
      ->type_name("N")
      ->group(Group);
}

// Binds the window's options to FProgram.Given. It has to run before DefineSubcommands, as
// subcommands take over settings of their parent when they are created.
void TSyntax::DefineProgram() {
  TGiven& Given = FProgram.Given;
  FProgram.App = &FApp;
  FApp.add_flag("--simulate", Given.Simulate,
                "a simulated HID bus instead of the machine's devices");
  FApp.add_flag("--console", Given.Console,
                "no window: the four steps in order, the log and every shown report on standard output");
  FApp.add_option("-s,--seconds", Given.Seconds, "with --console: end after N seconds (default: at Ctrl-C)")
      ->type_name("N");
  FApp.add_option("--device", Given.Device, "watch DEVICE instead of vendor 1240, product 65042")->type_name("DEVICE");
  FApp.add_option("--replay", Given.Replay, "with --simulate: a recorded device (see record) plays on the simulated bus")
      ->type_name("FILE");
  FApp.add_flag("--exact-timing", Given.ExactTiming, "with --replay: the recorded times, pauses included");
  FApp.add_option("--replay-device", Given.ReplayDevice, "with --replay: only the device of the recording's line \"D: N\"")
      ->type_name("N");
  FApp.add_flag("-V,--version", Given.Version, "show the program's version");
  FApp.footer(
      "DEVICE: VID:PID in hex, optionally :USAGEPAGE:USAGE, then optionally /N (or #N) for the N-th match\n"
      "(04d8:fe12, 1209:0001:0001:0002/2); #N for the N-th interface of 'list'; or a device path. Quote\n"
      "every argument with '#' in it ('1209:0001#2'): a shell takes '#' for the start of a comment.\n"
      "\n"
      "Exit status: 0 success; 1 the device or the system failed; 2 arguments that cannot be used.\n"
      "Environment (Linux): MARVIK_DEBUG=hid,ioctl,pnp,setupapi,hidraw (or all) traces the HID services,\n"
      "control codes, device arrivals and removals, SetupDi services and the hidraw provider (scans, "
      "hot-plug,\n"
      "input) to standard error, one line each.\n"
      "'marvik-hid-tester SUBCOMMAND --help' or 'marvik-hid-tester help SUBCOMMAND' shows a subcommand's "
      "options.");
  // The keys are the long names, because CLI11 names an option by its long form in its messages:
  // "-s" without a value is also looked up as "--seconds". An option missing from this table still
  // gets an error, in CLI11's own words.
  FNeeds = {{"--seconds", "a number of seconds"},
            {"--device", "a DEVICE (" + std::string(DeviceSyntax) + ")"},
            {"--replay", "a FILE"},
            {"--file", "a FILE"},
            {"--replay-device", "a number"},
            {"--count", "a number"},
            {"--timeout", "a number of milliseconds"},
            {"--usage-page", "a usage page in hex"},
            {"--usage", "a usage in hex"}};
}

// Defines the subcommands through small helpers for the options they share. Positional arguments
// are filled in the order of their definition, so DEVICE has to be added before ID, HEXBYTES or
// FILE.
void TSyntax::DefineSubcommands() {
  const auto Device = [](TCommand& Command, const char* What) {
    Command.App->add_option("DEVICE", Command.Given.Device, What)->type_name("");
  };
  const auto Seconds = [](TCommand& Command, const char* What) {
    Command.App->add_option("-s,--seconds", Command.Given.Seconds, What)->type_name("N");
  };
  const auto Json = [](TCommand& Command, const char* What) { Command.App->add_flag("-j,--json", Command.Given.Json, What); };
  const auto Timeout = [](TCommand& Command, const char* What) {
    Command.App->add_option("-t,--timeout", Command.Given.Timeout, What)->type_name("MS");
  };
  // "feature get" and "input get": a report asked of the device by its ID.
  const auto ReportGet = [&](CLI::App* Parent, TCliVerb Verb, const std::string& Description) {
    TCommand& Get = Add(Parent, "get", Verb, Description);
    Device(Get, "the device");
    Get.App->add_option("ID", Get.Given.Id, "the report ID, 0 for a device without report IDs")->type_name("");
    Json(Get, "JSON: report ID and bytes");
    Timeout(Get, "give up after MS milliseconds without an answer");
    AddSimulation(Get);
  };
  // "feature set" and "output": a report sent to the device.
  const auto ReportSend = [&](CLI::App* Parent, const std::string& Name, TCliVerb Verb, const std::string& Description) {
    TCommand& Send = Add(Parent, Name, Verb, Description);
    Device(Send, "the device");
    // Bound to a vector, so the bytes may come as one quoted argument or as several: 01 02 03
    // arrives as three strings, which Check joins in order.
    Send.App->add_option("HEXBYTES", Send.Given.Hex,
                         "the report, report ID first: \"01 02\", 0102, 0x01,0x02; padded with zeros")
        ->type_name("");
    AddSimulation(Send);
  };

  TCommand& List = Add(&FApp, "list", TCliVerb::List, "every HID interface: path, IDs, usage, strings, report lengths");
  List.App->add_option("FILTER", List.Given.Filter, "only the interfaces of vendor VID (and product PID), in hex")->type_name("");
  List.App->add_option("--usage-page", List.Given.UsagePage, "only top-level collections of this usage page (hex)")
      ->type_name("PAGE");
  List.App->add_option("--usage", List.Given.Usage, "only top-level collections of this usage (hex)")->type_name("USAGE");
  List.App->add_flag("-b,--brief", List.Given.Brief, "one line per interface");
  Json(List, "JSON: an array of objects; with --watch one object a line for each arrival and removal");
  List.App->add_flag("-w,--watch", List.Given.Watch,
                     "after the list, every arrival and removal as it happens, with a time stamp, until Ctrl-C");
  Seconds(List, "with --watch: end after N seconds");
  AddSimulation(List);

  TCommand& Descriptor = Add(&FApp, "descriptor", TCliVerb::Descriptor,
                             "the report descriptor item by item, then the capabilities from the HidP services");
  Device(Descriptor, "the device (or --file FILE)");
  Descriptor.App->add_option("-f,--file", Descriptor.Given.File,
                             "no device: each descriptor in FILE, a recording (every device's R: line), hex text "
                             "(\"05 01 ...\", \"0x05, 0x01, ...\", descriptor --raw's output) or raw bytes")
      ->type_name("FILE");
  Descriptor.App->add_flag("-r,--raw", Descriptor.Given.Raw, "the descriptor's bytes in hex");
  Json(Descriptor, "JSON: the items and the capabilities");
  AddSimulation(Descriptor);

  TCommand& Read = Add(&FApp, "read", TCliVerb::Read, "input reports as they come, with a time stamp");
  Device(Read, "the device");
  Read.App->add_flag("-d,--decode", Read.Given.Decode, "name every usage and value of each report");
  Json(Read, "JSON lines: one object per report (time, report ID, bytes, decoded values)");
  Seconds(Read, "end after N seconds");
  Read.App->add_option("-n,--count", Read.Given.Count, "end after N reports")->type_name("N");
  Timeout(Read, "end when no report has come for MS milliseconds (exit status 1 when none came at all)");
  AddSimulation(Read);

  CLI::App* Feature = FApp.add_subcommand("feature", "get or send a feature report");
  // The minimum of zero lets "feature" alone through CLI11; Parse notices the missing action and
  // reports which words would fit.
  Feature->require_subcommand(0, 1);
  ReportGet(Feature, TCliVerb::FeatureGet, "the device's feature report ID");
  ReportSend(Feature, "set", TCliVerb::FeatureSet, "send a feature report, report ID first");

  ReportSend(&FApp, "output", TCliVerb::Output, "send an output report, report ID first");

  CLI::App* Input = FApp.add_subcommand("input", "ask the device for an input report");
  Input->require_subcommand(0, 1);
  ReportGet(Input, TCliVerb::InputGet, "ask the device for its input report ID");

  TCommand& Record = Add(&FApp, "record", TCliVerb::Record,
                         "the descriptor and input reports into FILE, a running count on standard error");
  Device(Record, "the device");
  Record.App->add_option("FILE", Record.Given.Target, "the recording (\"-\": standard output)")->type_name("");
  Seconds(Record, "end after N seconds");
  AddSimulation(Record);

  TCommand& Replay = Add(&FApp, "replay", TCliVerb::Replay,
                         "play a recording on the simulated bus, every device of it, from its first report, "
                         "pauses over 2 s shortened to 2 s");
  Replay.App->add_option("FILE", Replay.Given.Target, "the recording")->type_name("");
  Replay.App->add_flag("--uhid", Replay.Given.Uhid, "create it as a device of this machine (Linux, as root)");
  AddSimulation(Replay);

  // The verb is just a filler here: Parse recognizes this command by FHelp and answers it before
  // Check could look at the verb.
  TCommand& Help = Add(&FApp, "help", TCliVerb::List, "a subcommand's help");
  Help.App->add_option("SUBCOMMAND", Help.Given.Topics, "the subcommand (feature get, read, ...)")->type_name("");
  FHelp = &Help;

  // With an empty filter get_subcommands returns the defined subcommands, whereas the call without
  // arguments in Parse returns those found on the command line.
  for (CLI::App* Sub : FApp.get_subcommands({})) {
    Sub->allow_extras(true);
    Sub->set_help_flag("-h,--help", "show this help");
    // Drops the program's long footer, which CLI11 copied into the subcommand when it was created.
    Sub->footer("");
  }
  // The loop above reaches direct children of the program only, so the actions below "feature" and
  // "input" are set up separately.
  for (CLI::App* Sub : {Feature, Input})
    for (CLI::App* Leaf : Sub->get_subcommands({})) {
      Leaf->allow_extras(true);
      Leaf->set_help_flag("-h,--help", "show this help");
    }
  // Comes after the footers were cleared, or the short note on DEVICE would be lost again.
  // Commands without a DEVICE argument, such as replay and help, are passed over.
  for (TCommand& Command : FCommands)
    if (Command.App->get_option_no_throw("DEVICE"))
      Command.App->footer("DEVICE: " + std::string(DeviceSyntax) +
                          "; quote an argument with '#' in it ('1209:0001#2'), a shell takes '#' for a comment.");
}

// Gives null when no subcommand was named and also for "feature" or "input" without an action,
// since those two are not in FCommands. Parse tells the two cases apart by the innermost CLI11
// command.
const TCommand* TSyntax::Selected() const {
  for (const TCommand& Command : FCommands)
    if (Command.App->parsed()) return &Command;
  return nullptr;
}

// Extras are the arguments no command took: the first one is named.
std::string TSyntax::Leftovers(const TCommand* Command, const std::vector<std::string>& Extras) const {
  if (Extras.empty()) return {};
  const std::string& First = Extras.front();
  // A lone "-" counts as a value, not as an option, in keeping with its use as a file name for
  // standard output.
  const bool Option = First.size() > 1 && First[0] == '-';
  if (!Command) return "unknown argument " + Quoted(First);
  if (Command->FullName == "feature" || Command->FullName == "input") {
    const std::string Wanted = Command->FullName == "feature" ? "'get' or 'set'" : "'get'";
    return Command->FullName + " needs " + Wanted + (Option ? "" : ", not " + Quoted(First));
  }
  if (Option) return Command->FullName + " does not take " + Quoted(First);
  return "unexpected argument " + Quoted(First) + " for " + Command->FullName;
}

// Walks down one level per topic and sets Error when a name is unknown. For "feature get" the
// first step moves to "feature" and leaves Prefix alone; the second adds " feature" to Prefix and
// moves to "get", so the usage line reads "marvik-hid-tester feature get".
std::string TSyntax::HelpFor(const std::vector<std::string>& Topics, std::string& Error) {
  CLI::App* App = &FApp;
  std::string Prefix = Program;  // the commands above App, for its usage line
  std::string Named;             // the topics so far, for the error
  for (const std::string& Topic : Topics) {
    Named += (Named.empty() ? "" : " ") + Topic;
    CLI::App* Sub = nullptr;
    // CLI11 throws for an unknown name instead of returning null; the empty handler leaves Sub
    // null, and the test below reports it together with "help help".
    try {
      Sub = App->get_subcommand(Topic);
    } catch (const CLI::OptionNotFound&) {
    }
    if (!Sub || Sub == FHelp->App) {
      Error = "help: no subcommand " + Quoted(Named);
      return {};
    }
    if (App != &FApp) Prefix += " " + App->get_name();
    App = Sub;
  }
  return App == &FApp ? FApp.help() : App->help(Prefix);
}

// Checks a command line without a subcommand. Options is filled step by step, so after an error it
// may hold part of the values and the returned text decides. Conversions come before the tests of
// combinations, hence a malformed --seconds is reported before its missing --console.
std::string TSyntax::CheckProgram(TCommandLine& Options) const {
  const TGiven& Given = FProgram.Given;
  Options.Simulate = Given.Simulate;
  Options.Console = Given.Console;
  Options.Version = Given.Version;
  Options.ReplayFile = Given.Replay;
  if (FApp.count("--seconds")) {
    Options.Seconds = WholeNumber<int>(Given.Seconds, 0, MaxSeconds);
    if (!Options.Seconds)
      return "--seconds takes a whole number from 0 to " + std::to_string(MaxSeconds) + ", not " + Quoted(Given.Seconds);
  }
  if (FApp.count("--device")) {
    Options.Device = ParseDeviceSelector(Given.Device);
    if (!Options.Device) return Quoted(Given.Device) + " is not a DEVICE: use " + std::string(DeviceSyntax);
  }
  if (Options.Seconds && !Options.Console) return "--seconds works with --console only";
  if (FApp.count("--replay") && !Options.Simulate)
    return "--replay works with --simulate only: it plays the recording on the simulated bus";
  Options.ExactTiming = Given.ExactTiming;
  if (FApp.count("--replay-device")) {
    Options.ReplayDevice = WholeNumber<int>(Given.ReplayDevice, 0, INT_MAX);
    if (!Options.ReplayDevice)
      return "--replay-device takes the number of a recording's D: line, not " + Quoted(Given.ReplayDevice);
  }
  // When both options lack a recording, --exact-timing is the one named, as an error mentions a
  // single argument.
  if (Options.ReplayFile.empty() && (Options.ExactTiming || Options.ReplayDevice))
    return std::string(Options.ExactTiming ? "--exact-timing" : "--replay-device") +
           " is for a recording that plays: --simulate --replay FILE";
  return {};
}

// Reads a 16-bit value that is hex with or without 0x: "1240" means 0x1240, which is 4672, not
// decimal 1240. The length is tested after the prefix is removed, so "0xff00" passes while the
// five digits of "0ff00" do not.
std::optional<uint16_t> HexField(std::string_view Text) {
  if (Text.starts_with("0x") || Text.starts_with("0X")) Text.remove_prefix(2);
  if (Text.size() > 4) return std::nullopt;
  return WholeNumber<uint16_t>(Text, 0, 0xFFFF, 16);
}

// Turns the text of one subcommand into a TCliCommand: first the options several commands share,
// then the arguments of its verb, then the combinations that depend on both. It works on a local
// Command, so Options.Subcommand stays unset when an error is returned.
std::string TSyntax::Check(const TCommand& Cmd, TCommandLine& Options) const {
  const TGiven& Given = Cmd.Given;
  const CLI::App& App = *Cmd.App;
  const std::string& Name = Cmd.FullName;
  TCliCommand Command;
  Command.Verb = Cmd.Verb;
  // --simulate, --replay and its options before the subcommand's name count as the subcommand's.
  Command.Simulate = Given.Simulate || FProgram.Given.Simulate;
  // When --replay stands both before and after the subcommand's name, the one after it wins;
  // --replay-device below follows the same rule.
  Command.ReplayFile = App.count("--replay") ? Given.Replay : FProgram.Given.Replay;
  Command.ExactTiming = Given.ExactTiming || FProgram.Given.ExactTiming;
  Command.Json = Given.Json;
  Command.Raw = Given.Raw;
  Command.Decode = Given.Decode;
  Command.Uhid = Given.Uhid;
  Command.Watch = Given.Watch;
  Command.Brief = Given.Brief;
  // These options belong to the program itself. Without this test "--seconds 5 read DEVICE" would
  // run and silently ignore the 5; now it is refused even though read has a --seconds of its own
  // after its name.
  for (const char* Option : {"--console", "--seconds", "--device", "--version"})
    if (FApp.count(Option)) return Name + " does not take " + Quoted(Option) + " before its name";
  if (App.count("--replay-device") || FApp.count("--replay-device")) {
    const std::string& Number = App.count("--replay-device") ? Given.ReplayDevice : FProgram.Given.ReplayDevice;
    Command.ReplayDevice = WholeNumber<int>(Number, 0, INT_MAX);
    if (!Command.ReplayDevice) return "--replay-device takes the number of a recording's D: line, not " + Quoted(Number);
  }
  // Not every command defines --seconds, --count or --timeout, and count throws for an option the
  // command does not have, so its existence is asked first.
  if (App.get_option_no_throw("--seconds") && App.count("--seconds")) {
    Command.Seconds = WholeNumber<int>(Given.Seconds, 0, MaxSeconds);
    if (!Command.Seconds)
      return "--seconds takes a whole number from 0 to " + std::to_string(MaxSeconds) + ", not " + Quoted(Given.Seconds);
  }
  if (App.get_option_no_throw("--count") && App.count("--count")) {
    Command.Count = WholeNumber<uint64_t>(Given.Count, 1, UINT64_MAX);
    if (!Command.Count) return "--count takes a whole number of reports from 1 up, not " + Quoted(Given.Count);
  }
  if (App.get_option_no_throw("--timeout") && App.count("--timeout")) {
    Command.TimeoutMs = WholeNumber<int>(Given.Timeout, 0, INT_MAX);
    if (!Command.TimeoutMs)
      return "--timeout takes a whole number of milliseconds from 0 up, not " + Quoted(Given.Timeout);
  }
  // Stores the parsed selector in Command and returns an empty string, or returns the error. Verbs
  // that work on a device call it before looking at their other arguments, so a missing DEVICE is
  // reported first.
  const auto NeedDevice = [&]() -> std::string {
    if (!App.count("DEVICE")) return Name + " needs DEVICE (" + std::string(DeviceSyntax) + ")";
    const std::optional<TDeviceSelector> Device = ParseDeviceSelector(Given.Device);
    if (!Device) return Quoted(Given.Device) + " is not a DEVICE: use " + std::string(DeviceSyntax);
    Command.Device = *Device;
    return {};
  };
  std::string Error;
  switch (Cmd.Verb) {
    case TCliVerb::List:
      if (App.count("FILTER")) {
        const std::size_t Colon = Given.Filter.find(':');
        // For "04d8:fe12" Colon is 4, giving vendor 0x04D8 (1240) and product 0xFE12 (65042).
        // Without a colon the whole text is the vendor and ProductFilter stays unset. A colon with
        // nothing after it is an error, not a filter by vendor alone.
        Command.VendorFilter = HexField(std::string_view(Given.Filter).substr(0, Colon));
        if (Colon != std::string::npos) Command.ProductFilter = HexField(std::string_view(Given.Filter).substr(Colon + 1));
        if (!Command.VendorFilter || (Colon != std::string::npos && !Command.ProductFilter))
          return Quoted(Given.Filter) + " is not VID[:PID] in hex (04d8, 04d8:fe12)";
      }
      // The condition stores the filter and tests whether it has a value, not whether it is
      // nonzero: page 0000 is accepted.
      if (App.count("--usage-page") && !(Command.UsagePageFilter = HexField(Given.UsagePage)))
        return "--usage-page takes a usage page in hex (0001, 0xff00), not " + Quoted(Given.UsagePage);
      if (App.count("--usage") && !(Command.UsageFilter = HexField(Given.Usage)))
        return "--usage takes a usage in hex (0002, 0x0006), not " + Quoted(Given.Usage);
      if (Command.Seconds && !Command.Watch) return "--seconds works with --watch only";
      if (Command.Brief && Command.Json) return "--brief and --json are two forms: choose one";
      break;
    case TCliVerb::Descriptor:
      if (!App.count("--file")) {
        Error = NeedDevice();
        // Extends the "needs DEVICE" message with the other way to name a source. It applies only
        // when DEVICE is absent; a DEVICE that cannot be parsed keeps its own message.
        if (!App.count("DEVICE")) Error += " or --file FILE";
        if (!Error.empty()) return Error;
      } else {
        Command.File = Given.File;
        if (App.count("DEVICE")) return "unexpected argument " + Quoted(Given.Device) + " for descriptor --file";
        // Command.Simulate already includes a --simulate given before the subcommand's name, so
        // that spelling is refused too.
        if (Command.Simulate) return "descriptor --file reads no device: drop --simulate";
      }
      if (Command.Raw && Command.Json) return "--raw and --json are two forms: choose one";
      break;
    case TCliVerb::Read:
      if (!(Error = NeedDevice()).empty()) return Error;
      break;
    case TCliVerb::Record:
      if (!(Error = NeedDevice()).empty()) return Error;
      if (!App.count("FILE")) return "record needs FILE";
      Command.File = Given.Target;
      break;
    case TCliVerb::Replay:
      if (!App.count("FILE")) return "replay needs FILE";
      Command.File = Given.Target;
      break;
    case TCliVerb::FeatureGet:
    case TCliVerb::InputGet: {
      if (!(Error = NeedDevice()).empty()) return Error;
      if (!App.count("ID")) return Name + " needs ID";
      const std::optional<int> Id = WholeNumber<int>(Given.Id, 0, 255);
      if (!Id) return Quoted(Given.Id) + " is not a report ID from 0 to 255";
      // The range test above limits the number to 0 to 255, so the cast loses nothing.
      Command.ReportID = static_cast<uint8_t>(*Id);
      break;
    }
    case TCliVerb::FeatureSet:
    case TCliVerb::Output:
      if (!(Error = NeedDevice()).empty()) return Error;
      if (!App.count("HEXBYTES")) return Name + " needs HEXBYTES";
      // Appends the parts in order and stops at the first that is not hex: "01 02" followed by
      // "0x03" makes the report 01 02 03.
      for (const std::string& Part : Given.Hex) {
        const std::optional<std::vector<uint8_t>> Bytes = ParseHexBytes(Part);
        if (!Bytes) return Quoted(Part) + " is not a report in hex bytes (\"01 ff\", \"01ff\" or \"0x01,0xff\")";
        Command.Report.insert(Command.Report.end(), Bytes->begin(), Bytes->end());
      }
      // The first byte is the report ID, so a report needs at least one byte even when HEXBYTES
      // was given.
      if (Command.Report.empty()) return Name + " needs HEXBYTES, the report ID first";
      break;
  }
  if (!Command.ReplayFile.empty() && !Command.Simulate)
    return "--replay works with --simulate only: it plays the recording on the simulated bus";
  // The replay subcommand plays its FILE without --replay, so timing options are valid there too.
  // "read DEVICE --exact-timing" fails here, since nothing is played.
  const bool Replays = Command.Verb == TCliVerb::Replay || !Command.ReplayFile.empty();
  if (!Replays && (Command.ExactTiming || Command.ReplayDevice))
    return std::string(Command.ExactTiming ? "--exact-timing" : "--replay-device") +
           " is for a recording that plays: replay FILE, or --simulate --replay FILE";
  if (Command.Uhid && Command.Simulate)
    return "replay --uhid makes a device of the system's, not of the simulated bus: drop --simulate";
  Options.Subcommand = std::move(Command);
  return {};
}

// Runs CLI11, then decides in a fixed order: help asked by flag, CLI11's errors, the help
// subcommand, a missing action, leftover arguments, and finally the values. Each stage relies on
// the earlier ones having returned.
TParsedCommandLine TSyntax::Parse(std::span<const std::string_view> Args) {
  TParsedCommandLine Result;
  TCommandLine& Options = Result.Options;
  // CLI11 takes the arguments last first.
  std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
  // The handlers go from the specific to the general: CallForHelp and ArgumentMismatch both derive
  // from ParseError, which would catch them if it came first.
  try {
    FApp.parse(Reversed);
  } catch (const CLI::CallForHelp&) {
    Options.Help = true;
    // CLI11 passes this call on to the subcommand it has parsed, so "read --help" yields the help
    // of read.
    Options.HelpText = FApp.help();
    return Result;
  } catch (const CLI::ArgumentMismatch& E) {
    // "--seconds: 1 required TEXT missing": the option is named before the colon.
    const std::string Message = E.what();
    const std::string Option = Message.substr(0, Message.find(':'));
    const auto Needs = FNeeds.find(Option);
    Result.Error = Needs != FNeeds.end() ? Option + " needs " + Needs->second : Message;
  } catch (const CLI::ParseError& E) {
    Result.Error = E.what();
  }
  const TCommand* Command = Selected();
  CLI::App* Innermost = &FApp;
  // Follows the parsed subcommands down to the deepest one; at most one is chosen per level, so
  // the front element suffices. This also runs after a CLI11 error, so that the suggested help
  // fits the command being typed.
  for (CLI::App* Sub = &FApp; Sub;) {
    const std::vector<CLI::App*> Chosen = Sub->get_subcommands();
    Sub = Chosen.empty() ? nullptr : Chosen.front();
    if (Sub) Innermost = Sub;
  }
  if (Innermost != &FApp) {
    std::string Path;
    // Climbs from the innermost command and puts each name in front: "get" first, then "feature
    // get", for "marvik-hid-tester feature get --help".
    for (const CLI::App* App = Innermost; App && App != &FApp; App = App->get_parent())
      Path = App->get_name() + (Path.empty() ? "" : " " + Path);
    Result.HelpCommand = std::string(Program) + " " + Path + " --help";
  }
  if (!Result.Error.empty()) return Result;

  // Whatever no command took, from the innermost command out.
  std::vector<std::string> Extras;
  // Leftovers names the first extra, so going outward reports an argument after the subcommand
  // before one that preceded it.
  for (const CLI::App* App = Innermost; App; App = App->get_parent()) {
    std::vector<std::string> Left = App->remaining();
    Extras.insert(Extras.end(), Left.begin(), Left.end());
  }
  if (Command == FHelp) {
    if (!Extras.empty()) {
      Result.Error = Leftovers(Command, Extras);
      return Result;
    }
    Options.Help = true;
    Options.HelpText = HelpFor(Command->Given.Topics, Result.Error);
    // HelpFor may have failed on an unknown topic; Help is withdrawn so that the caller sees an
    // error and not a request for an empty help text.
    if (!Result.Error.empty()) Options.Help = false;
    return Result;
  }
  if (!Command && Innermost != &FApp) {
    // "feature" or "input" without its action.
    TCommand Parent;
    Parent.FullName = Innermost->get_name();
    // "-" stands in for a missing argument so that the list is not empty; the text made from it is
    // replaced just below, where no wrong word can be named.
    Result.Error = Leftovers(&Parent, Extras.empty() ? std::vector<std::string>{"-"} : Extras);
    if (Extras.empty()) Result.Error = Parent.FullName + " needs " + (Parent.FullName == "feature" ? "'get' or 'set'" : "'get'");
    return Result;
  }
  if (!Extras.empty()) {
    Result.Error = Leftovers(Command, Extras);
    return Result;
  }
  Result.Error = Command ? Check(*Command, Options) : CheckProgram(Options);
  return Result;
}

}  // namespace

TParsedCommandLine ParseCommandLine(std::span<const std::string_view> Args) {
  // A syntax for every parse: CLI11 keeps what it parsed in its objects.
  TSyntax Syntax;
  return Syntax.Parse(Args);
}

// Yields two lines, each ending in a line break: the program's name with the error, then the help
// command that Parse chose, or the program's own --help when no subcommand was recognized.
std::string UsageErrorText(const TParsedCommandLine& Parsed) {
  return std::string(Program) + ": " + Parsed.Error + "\nTry '" + Parsed.HelpCommand + "' for more information.\n";
}
