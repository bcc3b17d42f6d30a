// tests/app/CommandLineTest.cpp - the program's arguments.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// Checks how the program's arguments become options or an error text. Each test hands a braced
// list to Parse, which passes it to ParseCommandLine as a vector, then reads the returned Error
// and Options. An empty Error means the arguments were accepted. The arguments are views of string
// literals, so they outlive the vector that Parse drops on return.
TParsedCommandLine Parse(std::vector<std::string_view> Args) { return ParseCommandLine(Args); }

TEST(CommandLine, NoArgumentsIsTheWindowOnTheSystemsDevices) {
  const TParsedCommandLine Parsed = Parse({});
  EXPECT_EQ(Parsed.Error, "");
  EXPECT_FALSE(Parsed.Options.Simulate);
  EXPECT_FALSE(Parsed.Options.Console);
  EXPECT_FALSE(Parsed.Options.Help);
  EXPECT_FALSE(Parsed.Options.Version);
  // Without --seconds the optional stays empty, which differs from a given 0.
  EXPECT_FALSE(Parsed.Options.Seconds.has_value());
}

TEST(CommandLine, TheOptionsInAnyOrder) {
  const TParsedCommandLine Parsed = Parse({"--seconds", "3", "--simulate", "--console"});
  EXPECT_EQ(Parsed.Error, "");
  EXPECT_TRUE(Parsed.Options.Simulate);
  EXPECT_TRUE(Parsed.Options.Console);
  EXPECT_EQ(Parsed.Options.Seconds, 3);
  EXPECT_TRUE(Parse({"--help"}).Options.Help);
  EXPECT_TRUE(Parse({"--version"}).Options.Version);
  // 0 is the lowest value accepted and must arrive as a present value, not as an absent one.
  EXPECT_EQ(Parse({"--console", "--seconds", "0"}).Options.Seconds, 0);
}

TEST(CommandLine, UnusableArgumentsSayWhy) {
  struct TCase {
    std::vector<std::string_view> Args;
    const char* Error;
  };
  // The cases with a bad --seconds value also pass --console, so the value is their only fault:
  // without --console even a valid 3 is refused. 2147484 is one above the upper limit, and 3s
  // shows that digits followed by other text do not count as a number.
  const TCase Cases[] = {
      {{"--simulated"}, "unknown argument '--simulated'"},
      {{"simulate"}, "unknown argument 'simulate'"},
      {{"--console", "--seconds"}, "--seconds needs a number of seconds"},
      {{"--console", "--seconds=x"}, "--seconds takes a whole number from 0 to 2147483, not 'x'"},
      {{"--console", "--seconds", "x"}, "--seconds takes a whole number from 0 to 2147483, not 'x'"},
      {{"--console", "--seconds", "-1"}, "--seconds takes a whole number from 0 to 2147483, not '-1'"},
      {{"--console", "--seconds", "3s"}, "--seconds takes a whole number from 0 to 2147483, not '3s'"},
      {{"--console", "--seconds", "2147484"}, "--seconds takes a whole number from 0 to 2147483, not '2147484'"},
      {{"--seconds", "3"}, "--seconds works with --console only"},
      {{"--simulate", "--exact-timing"}, "--exact-timing is for a recording that plays: --simulate --replay FILE"},
      {{"--simulate", "--replay", "a.rec", "--replay-device", "x"},
       "--replay-device takes the number of a recording's D: line, not 'x'"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(Parse(Case.Args).Error, Case.Error);
}

// The replay subcommand's options, as the manual page gives them, work for the window's --replay too.
TEST(CommandLine, TheWindowsReplayTakesTheReplaysOptions) {
  const TParsedCommandLine Parsed =
      Parse({"--simulate", "--replay", "two.rec", "--replay-device", "1", "--exact-timing", "--console"});
  EXPECT_EQ(Parsed.Error, "");
  EXPECT_EQ(Parsed.Options.ReplayFile, "two.rec");
  EXPECT_EQ(Parsed.Options.ReplayDevice, 1);
  EXPECT_TRUE(Parsed.Options.ExactTiming);
  // With no --replay-device the choice stays empty instead of becoming device 0.
  EXPECT_FALSE(Parse({"--simulate", "--replay", "two.rec"}).Options.ReplayDevice.has_value());
  // Before a subcommand's name they count as the subcommand's, as --simulate and --replay do.
  const TParsedCommandLine Before = Parse({"--exact-timing", "--replay-device", "2", "replay", "two.rec"});
  ASSERT_EQ(Before.Error, "");
  // An ASSERT, since the lines below dereference the optional and must not run when it is empty.
  ASSERT_TRUE(Before.Options.Subcommand.has_value());
  EXPECT_TRUE(Before.Options.Subcommand->ExactTiming);
  EXPECT_EQ(Before.Options.Subcommand->ReplayDevice, 2);
}

}  // namespace
