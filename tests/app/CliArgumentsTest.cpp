// tests/app/CliArgumentsTest.cpp - the subcommands' arguments, DEVICE and HEXBYTES, and the window's
// --device and --replay.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/cli/CliCommand.h"
#include "app/cli/DeviceSelector.h"

namespace {

// Runs argument lists through ParseCommandLine and compares the parsed options, the error messages
// and the help texts. The tests of device selection, hex bytes and interface numbers call their
// functions directly, and device selection works on a hand-made list, so no hardware is needed.
// Where many inputs share one check, the cases form a table with a single loop, and a new case is
// one more row. Parse takes a vector so that a test can write its arguments as a braced list.
TParsedCommandLine Parse(std::vector<std::string_view> Args) { return ParseCommandLine(Args); }

TEST(CliArguments, EachSubcommandWithItsArguments) {
  // The command is kept by value because the parse result is a temporary that ends with this
  // statement.
  const TCliCommand Read = *Parse({"read", "04d8:fe12", "--decode", "--count", "5", "--seconds", "2", "--simulate"}).Options.Subcommand;
  EXPECT_EQ(Read.Verb, TCliVerb::Read);
  EXPECT_TRUE(Read.Decode);
  EXPECT_TRUE(Read.Simulate);
  EXPECT_EQ(Read.Count, 5u);
  EXPECT_EQ(Read.Seconds, 2);
  EXPECT_EQ(Read.Device.VendorID, 0x04D8);
  EXPECT_EQ(Read.Device.ProductID, 0xFE12);

  // The two arguments "01 02" and "ff" must join into one report of three bytes, in their order.
  const TCliCommand Set = *Parse({"feature", "set", "#2", "01 02", "ff"}).Options.Subcommand;
  EXPECT_EQ(Set.Verb, TCliVerb::FeatureSet);
  EXPECT_EQ(Set.Device.Nth, 2);
  EXPECT_EQ(Set.Report, (std::vector<uint8_t>{0x01, 0x02, 0xFF}));

  const TCliCommand Get = *Parse({"input", "get", "1209:0001", "0x10"}).Options.Subcommand;
  EXPECT_EQ(Get.Verb, TCliVerb::InputGet);
  EXPECT_EQ(Get.ReportID, 0x10);

  // Two file names in one command: in.rec belongs to --replay, out.rec is the free argument after
  // the device. Both are checked so that they cannot be swapped unnoticed.
  const TCliCommand Record = *Parse({"record", "--simulate", "--replay", "in.rec", "04d8:fe12", "out.rec"}).Options.Subcommand;
  EXPECT_EQ(Record.Verb, TCliVerb::Record);
  EXPECT_EQ(Record.ReplayFile, "in.rec");
  EXPECT_EQ(Record.File, "out.rec");

  EXPECT_TRUE(Parse({"replay", "--uhid", "x.rec"}).Options.Subcommand->Uhid);
  EXPECT_TRUE(Parse({"list", "--json"}).Options.Subcommand->Json);
  // Help is recognised although DEVICE is missing, which without --help is an error (see the next
  // test).
  EXPECT_TRUE(Parse({"descriptor", "--help"}).Options.Help);

  // descriptor --file FILE: the file stands in for the device, a path with '/' in it too.
  const TCliCommand FromFile = *Parse({"descriptor", "--file", "./mouse.rec", "--raw"}).Options.Subcommand;
  EXPECT_EQ(FromFile.Verb, TCliVerb::Descriptor);
  EXPECT_EQ(FromFile.File, "./mouse.rec");
  EXPECT_TRUE(FromFile.Raw);
  // An empty text shows that the file name was not taken for a device as well.
  EXPECT_EQ(FromFile.Device.Text, "");
}

// Each row pairs one unusable command line with its complete message, so a change of wording has
// to be made here too.
TEST(CliArguments, UnusableArgumentsSayWhich) {
  // The views point to string literals, which live as long as the program, so the table needs no
  // copies of them.
  struct TCase {
    std::vector<std::string_view> Args;
    const char* Error;
  };
  // Several rows sit just past a limit: 256 is one more than a report ID's 255, hex 10000 is one
  // more than ffff, and 12345 has a fifth digit. "012" fails because its last byte has only one
  // digit. The limit of 2147483 seconds is 2147483000 milliseconds, which a 32-bit int still
  // holds; one second more would not fit. Where usable options precede the bad one, as in the row
  // with --bogus=1, the message names the bad one.
  const TCase Cases[] = {
      {{"list", "--raw"}, "list does not take '--raw'"},
      {{"list", "04d8:fe12", "x"}, "unexpected argument 'x' for list"},
      {{"list", "04d8:fe12:1"}, "'04d8:fe12:1' is not VID[:PID] in hex (04d8, 04d8:fe12)"},
      {{"list", "--usage-page", "10000"}, "--usage-page takes a usage page in hex (0001, 0xff00), not '10000'"},
      {{"list", "--usage=x"}, "--usage takes a usage in hex (0002, 0x0006), not 'x'"},
      {{"list", "--seconds", "2"}, "--seconds works with --watch only"},
      {{"list", "--brief", "--json"}, "--brief and --json are two forms: choose one"},
      {{"descriptor", "1:2", "--raw", "-j"}, "--raw and --json are two forms: choose one"},
      {{"read", "1:2", "--seconds=2", "--bogus=1"}, "read does not take '--bogus=1'"},
      {{"read", "1:2", "-t", "soon"}, "--timeout takes a whole number of milliseconds from 0 up, not 'soon'"},
      {{"read", "1:2", "--timeout"}, "--timeout needs a number of milliseconds"},
      {{"read", "1:2", "--exact-timing"}, "--exact-timing is for a recording that plays: replay FILE, or --simulate --replay FILE"},
      {{"--console", "read", "1:2"}, "read does not take '--console' before its name"},
      {{"help", "bogus"}, "help: no subcommand 'bogus'"},
      {{"help", "feature", "put"}, "help: no subcommand 'feature put'"},
      {{"descriptor"}, "descriptor needs DEVICE (VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path) or --file FILE"},
      {{"descriptor", "--file"}, "--file needs a FILE"},
      {{"descriptor", "--file", "mouse.rec", "1:2"}, "unexpected argument '1:2' for descriptor --file"},
      {{"descriptor", "--simulate", "--file", "mouse.rec"}, "descriptor --file reads no device: drop --simulate"},
      {{"read", "1:2", "--file", "mouse.rec"}, "read does not take '--file'"},
      {{"descriptor", "04d8"}, "'04d8' is not a DEVICE: use VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path"},
      {{"descriptor", "04d8:fe12:ff00"}, "'04d8:fe12:ff00' is not a DEVICE: use VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path"},
      {{"read", "12345:1"}, "'12345:1' is not a DEVICE: use VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path"},
      {{"read", "#0"}, "'#0' is not a DEVICE: use VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path"},
      {{"read", "1:2", "--count", "0"}, "--count takes a whole number of reports from 1 up, not '0'"},
      {{"read", "1:2", "--seconds", "soon"}, "--seconds takes a whole number from 0 to 2147483, not 'soon'"},
      {{"read", "1:2", "--seconds"}, "--seconds needs a number of seconds"},
      {{"feature", "1:2"}, "feature needs 'get' or 'set', not '1:2'"},
      {{"feature"}, "feature needs 'get' or 'set'"},
      {{"input", "set", "1:2", "00"}, "input needs 'get', not 'set'"},
      {{"feature", "get", "1:2"}, "feature get needs ID"},
      {{"feature", "get", "1:2", "256"}, "'256' is not a report ID from 0 to 255"},
      {{"feature", "set", "1:2", "0g"}, "'0g' is not a report in hex bytes (\"01 ff\", \"01ff\" or \"0x01,0xff\")"},
      {{"output", "1:2", "012"}, "'012' is not a report in hex bytes (\"01 ff\", \"01ff\" or \"0x01,0xff\")"},
      {{"output", "1:2"}, "output needs HEXBYTES"},
      {{"record", "1:2"}, "record needs FILE"},
      {{"replay"}, "replay needs FILE"},
      {{"list", "--replay", "x.rec"}, "--replay works with --simulate only: it plays the recording on the simulated bus"},
      {{"list", "--simulate", "--replay"}, "--replay needs a FILE"},
      {{"replay", "--uhid", "--simulate", "x.rec"}, "replay --uhid makes a device of the system's, not of the simulated bus: drop --simulate"},
      {{"--device", "x"}, "'x' is not a DEVICE: use VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path"},
      {{"--console", "--device"}, "--device needs a DEVICE (VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path)"},
      {{"--replay", "x.rec"}, "--replay works with --simulate only: it plays the recording on the simulated bus"},
  };
  // The first argument is printed to help find a failing row, so a row needs at least one
  // argument: indexing an empty vector is undefined.
  for (const TCase& Case : Cases) EXPECT_EQ(Parse(Case.Args).Error, Case.Error) << Case.Args[0];
}

TEST(CliArguments, OptionsTakeEqualsAndShortForms) {
  // Mixes the ways to give a value: after an equals sign (--seconds=2), as the next argument (-n
  // 7) and joined to the short letter (-t250). The /2 after the IDs is the ordinal, not part of
  // the product ID.
  const TCliCommand Read = *Parse({"read", "-d", "--seconds=2", "-n", "7", "-t250", "-j", "1209:0001/2"}).Options.Subcommand;
  EXPECT_TRUE(Read.Decode);
  EXPECT_TRUE(Read.Json);
  EXPECT_EQ(Read.Seconds, 2);
  EXPECT_EQ(Read.Count, 7u);
  EXPECT_EQ(Read.TimeoutMs, 250);
  EXPECT_EQ(Read.Device.Nth, 2);
  EXPECT_EQ(Read.Device.ProductID, 0x0001);

  const TCliCommand List = *Parse({"list", "04d8", "--usage-page=ff00", "--usage", "0x1", "-w", "-s", "3"}).Options.Subcommand;
  EXPECT_EQ(List.VendorFilter, 0x04D8);
  // Unset is not the same as zero: a vendor ID alone leaves the product open. The same "04d8" is
  // refused where a DEVICE is required, as a descriptor row above shows.
  EXPECT_FALSE(List.ProductFilter);
  EXPECT_EQ(List.UsagePageFilter, 0xFF00);
  EXPECT_EQ(List.UsageFilter, 0x0001);
  EXPECT_TRUE(List.Watch);
  EXPECT_EQ(List.Seconds, 3);
  EXPECT_EQ(Parse({"list", "1209:0002", "-b"}).Options.Subcommand->ProductFilter, 0x0002);

  // The hex forms of a report, in one argument or several.
  EXPECT_EQ(Parse({"output", "1:2", "0x01,0x02", "03 04", "0506"}).Options.Subcommand->Report,
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // The window's options, in either form; --simulate before a subcommand counts as its own.
  EXPECT_EQ(Parse({"--console", "-s", "4"}).Options.Seconds, 4);
  EXPECT_EQ(Parse({"--console", "--seconds=5"}).Options.Seconds, 5);
  // This does not hold for every option: --console before read is an error in the table above.
  EXPECT_TRUE(Parse({"--simulate", "list"}).Options.Subcommand->Simulate);
  EXPECT_TRUE(Parse({"-V"}).Options.Version);
}

TEST(CliArguments, HelpForTheProgramAndForEachSubcommand) {
  const TParsedCommandLine Program = Parse({"--help"});
  EXPECT_TRUE(Program.Options.Help);
  EXPECT_NE(Program.Options.HelpText.find("Usage: marvik-hid-tester [OPTIONS] [SUBCOMMAND]"), std::string::npos);
  // The two leading spaces keep this from matching inside "--replay", so replay has to appear as a
  // word of its own.
  EXPECT_NE(Program.Options.HelpText.find("  replay "), std::string::npos);
  EXPECT_NE(Program.Options.HelpText.find("MARVIK_DEBUG=hid,ioctl,pnp,setupapi"), std::string::npos);
  // Three ways to ask for the same text: the flag after the name, the word help before it, and -h
  // after a device.
  for (const std::vector<std::string_view>& Args : std::vector<std::vector<std::string_view>>{
           {"read", "--help"}, {"help", "read"}, {"read", "1:2", "-h"}}) {
    const TParsedCommandLine Read = Parse(Args);
    EXPECT_TRUE(Read.Options.Help) << Args[0];
    EXPECT_NE(Read.Options.HelpText.find("Usage: marvik-hid-tester read [OPTIONS] [DEVICE]"), std::string::npos)
        << Read.Options.HelpText;
    EXPECT_NE(Read.Options.HelpText.find("-n,--count N"), std::string::npos);
    // Equality with npos means absent, the reverse of the checks above: an option of the window
    // must not show up in the help of read.
    EXPECT_EQ(Read.Options.HelpText.find("--console"), std::string::npos);
  }
  // With a name of two words, the help has to be that of the inner command, including its ID
  // argument.
  const TParsedCommandLine Get = Parse({"help", "feature", "get"});
  EXPECT_NE(Get.Options.HelpText.find("Usage: marvik-hid-tester feature get [OPTIONS] [DEVICE] [ID]"), std::string::npos)
      << Get.Options.HelpText;
}

TEST(CliArguments, AnErrorIsOneLineAndPointsToTheRightHelp) {
  struct TCase {
    std::vector<std::string_view> Args;
    const char* Text;
  };
  // The hint follows the subcommand that was recognised: none gives the program's --help, read
  // gives read --help, and feature get keeps both words. That is why UsageErrorText receives the
  // whole parse result. Adjacent literals join, so each row is one text of two lines, both ended
  // by a line break.
  const TCase Cases[] = {
      {{"--bogus"}, "marvik-hid-tester: unknown argument '--bogus'\nTry 'marvik-hid-tester --help' for more information.\n"},
      {{"read", "1:2", "--count=x"},
       "marvik-hid-tester: --count takes a whole number of reports from 1 up, not 'x'\n"
       "Try 'marvik-hid-tester read --help' for more information.\n"},
      {{"feature", "get", "1:2", "x"},
       "marvik-hid-tester: 'x' is not a report ID from 0 to 255\n"
       "Try 'marvik-hid-tester feature get --help' for more information.\n"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(UsageErrorText(Parse(Case.Args)), Case.Text);
}

TEST(CliArguments, TheWindowAndTheConsoleTakeADeviceAndARecording) {
  const TCommandLine Options = Parse({"--console", "--simulate", "--replay", "a.rec", "--device", "1209:0001"}).Options;
  // An ASSERT, because the next line dereferences Device and the test must stop here when it is
  // unset.
  ASSERT_TRUE(Options.Device);
  EXPECT_EQ(Options.Device->VendorID, 0x1209);
  EXPECT_EQ(Options.ReplayFile, "a.rec");
  EXPECT_FALSE(Options.Subcommand);
  EXPECT_FALSE(Parse({}).Options.Device);
}

TEST(DeviceSelector, MatchesByIdsUsageOrdinalAndPath) {
  TDeviceEntry Mouse;
  // Raw string literals keep the backslashes of the Windows path as written.
  Mouse.Path = R"(\\?\hid#vid_1209&pid_0001#7&1&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})";
  Mouse.VendorID = 0x1209;
  Mouse.ProductID = 0x0001;
  Mouse.UsagePage = 0x0001;
  Mouse.Usage = 0x0002;
  // Pad and Locked start as copies of Mouse, so all three match 1209:0001; Pad alone has another
  // usage.
  TDeviceEntry Pad = Mouse;
  Pad.Path = R"(\\?\hid#vid_1209&pid_0001&col02#x)";
  Pad.Usage = 0x0005;
  TDeviceEntry Locked = Mouse;
  Locked.Path = "locked";
  // The error text marks an entry that is listed but cannot be opened. It still takes a place in
  // the count, as the rows for #3 and #4 show.
  Locked.OpenError = "Access is denied.";
  // This order fixes the ordinals used below: Mouse is 1, Pad is 2, Locked is 3.
  const std::vector<TDeviceEntry> Entries{Mouse, Pad, Locked};

  struct TCase {
    std::string_view Device;
    // Points into Entries, or is null when the row expects an error.
    const TDeviceEntry* Selected;
    const char* Error;
  };
  // Ordinals start at 1 and count the matching entries only. 1209:0001/2 is Pad, the second of
  // three matches, and 1209:0001:0001:0005/1 is Pad again, as the one entry with that usage.
  // Without an ordinal the first match wins. The path row is in upper case while the entry is in
  // lower case, so letter case must not matter.
  const TCase Cases[] = {
      {"1209:0001", &Entries[0], ""},
      {"1209:1", &Entries[0], ""},
      {"0x1209:0x0001#2", &Entries[1], ""},
      {"1209:0001/2", &Entries[1], ""},
      {"1209:0001:0001:0005/1", &Entries[1], ""},
      {"1209:0001:0001:0005", &Entries[1], ""},
      {"#2", &Entries[1], ""},
      {R"(\\?\HID#VID_1209&PID_0001&COL02#X)", &Entries[1], ""},
      {"1209:0001#3", nullptr, "the HID device 1209:0001#3 cannot be opened: Access is denied."},
      {"1209:0001#4", nullptr, "only 3 HID devices match 1209:0001#4"},
      {"04d8:fe12", nullptr, "no HID device matches 04d8:fe12"},
  };
  for (const TCase& Case : Cases) {
    const std::optional<TDeviceSelector> Selector = ParseDeviceSelector(Case.Device);
    // Ends the test at the first selector that does not parse, since the next line dereferences
    // it; later rows then do not run.
    ASSERT_TRUE(Selector) << Case.Device;
    const TSelection Selection = SelectDevice(*Selector, Entries);
    // Compares addresses, so the selection has to point to the caller's element and not to a copy.
    // Entries must therefore outlive the selection.
    EXPECT_EQ(Selection.Entry, Case.Selected) << Case.Device;
    EXPECT_EQ(Selection.Error, Case.Error) << Case.Device;
  }
}

TEST(HexBytes, PairsOfDigitsWithOrWithoutSeparators) {
  EXPECT_EQ(ParseHexBytes("01ff"), (std::vector<uint8_t>{0x01, 0xFF}));
  EXPECT_EQ(ParseHexBytes("01 FF,0a:0B"), (std::vector<uint8_t>{0x01, 0xFF, 0x0A, 0x0B}));
  // Empty text is a valid report of no bytes, unlike the malformed texts below, which give no
  // value.
  EXPECT_EQ(ParseHexBytes(""), std::vector<uint8_t>{});
  EXPECT_FALSE(ParseHexBytes("1"));
  // A separator may stand between bytes but not inside one, so this is not read as 01.
  EXPECT_FALSE(ParseHexBytes("0 1"));
  // After a 0x prefix a single digit is enough: 0x2 gives 02, although a bare "1" is refused. No
  // digit or three digits after the prefix are refused as well.
  EXPECT_EQ(ParseHexBytes("0x01,0x2,0XfF"), (std::vector<uint8_t>{0x01, 0x02, 0xFF}));
  EXPECT_EQ(ParseHexBytes("0x01 0x02"), (std::vector<uint8_t>{0x01, 0x02}));
  EXPECT_FALSE(ParseHexBytes("0x"));
  EXPECT_FALSE(ParseHexBytes("0x123"));
  EXPECT_FALSE(ParseHexBytes("0x0g"));
}

}  // namespace

namespace {

// The interface number of list's JSON comes from the path's "&mi_NN" (hex), as the system names the
// interfaces of a composite USB device; -1 without one, as hidapi has it.
TEST(DeviceCatalog, InterfaceNumberFromThePath) {
  // The number ends at the next '&', so the col02 behind it plays no part.
  EXPECT_EQ(InterfaceNumberOfPath(R"(\\?\hid#vid_04d8&pid_fe12&mi_01&col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030})"), 1);
  // The digits are hexadecimal, so 0A gives 10, and the marker is found in upper case too.
  EXPECT_EQ(InterfaceNumberOfPath(R"(\\?\HID#VID_046D&PID_C52B&MI_0A#8&2f1e&0&0000#{x})"), 10);
  EXPECT_EQ(InterfaceNumberOfPath(R"(\\?\hid#vid_1209&pid_0001#7&1a2b3c4e&0&0000#{x})"), -1);
  // A marker with no digits, or with characters that are not hex digits, counts as no interface
  // number.
  EXPECT_EQ(InterfaceNumberOfPath("&mi_"), -1);
  EXPECT_EQ(InterfaceNumberOfPath("&mi_zz"), -1);
}

}  // namespace
