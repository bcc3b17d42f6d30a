// tests/e2e/TesterScenariosTest.cpp - the tester's actions and handlers end to end: what the operator
// does, what the bus does, and the log line by line.
#include <gtest/gtest.h>

#include "hid/HidControllerClass.h"
#include "tests/e2e/TesterFixture.h"

namespace e2e {
namespace {

// Drives the tester window through its buttons and a simulated bus, then compares the log, the
// label and the handle counts with what each step must produce. The table-driven half plays a
// string of digits as presses and compares the whole log at the end; the later tests mix presses
// with plugging, unplugging and input reports. Label text needs a fixed order: a plugged device,
// press 1 to create, 2 to check out and 4 to read, then a report. After a bus change or a report
// the tests wait with RunUntilLogHas, SendAndShow or Settle before they compare.
const std::u16string CheckedOutTrue = u"I: KLVCheckOutByID: true";
const std::u16string CheckedOutFalse = u"I: KLVCheckOutByID: false";
// The flag says whether a controller exists: pressing 2 before 1 logs false instead, so the first
// table row spells its line out.
const std::u16string Hooked = u"I: BtnOnDeviceChangeClick. HidCtl existing=true";
// FDevOK follows the last check-out: true after a successful one, false before the first and after
// an unplug.
const std::u16string ReadingOn = u"I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled.";
const std::u16string ReadingOff = u"I: ReadBufferClick; FDevOK=false. ReadBuffer=Disabled.";

// Scenarios made of presses only, with the watched device attached from the start.
struct TPressScenario {
  // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* Name;
  const char* Presses;  // "1" to "4" in order
  // Called in the test body, so CreateLines() runs then and not during the static initialisation
  // of PressTable.
  std::function<Lines()> Expected;
};

class PressScenarios : public TesterTest, public testing::WithParamInterface<TPressScenario> {};

// The device is on the bus before the first press, so press 1 already finds it. A character
// outside 1 to 4 would be skipped without failing, so a mistyped row shows only as a log that
// differs.
TEST_P(PressScenarios, LogTheirLinesInOrder) {
  Bus().Plug(WatchedDevice());
  for (const char* P = GetParam().Presses; *P; ++P) {
    switch (*P) {
      case '1': Press1(); break;
      case '2': Press2(); break;
      case '3': Press3(); break;
      case '4': Press4(); break;
    }
  }
  EXPECT_EQ(Log(), GetParam().Expected());
}

const TPressScenario PressTable[] = {
    {"TwoBeforeOneOnlyLogsItsLine", "2", [] { return Lines{u"I: BtnOnDeviceChangeClick. HidCtl existing=false"}; }},
    {"ThreeBeforeOneLogsTwoLinesWithNothingBetween", "3",
     [] { return Lines{u"I: EnumerateStart----", u"I: EnumerateFinish----"}; }},
    {"FourBeforeACheckOutIsDisabled", "4", [] { return Lines{ReadingOff}; }},
    {"FourAfterOneButBeforeTwoIsDisabled", "14", [] { return Concat({CreateLines(), {ReadingOff}}); }},
    {"OneThenTwoChecksTheWatchedDeviceOut", "12",
     [] { return Concat({CreateLines(), {Hooked, CheckedOutTrue}}); }},
    {"TwoAgainLogsOnlyItsLine", "122", [] { return Concat({CreateLines(), {Hooked, CheckedOutTrue, Hooked}}); }},
    {"ThreeListsTheDevicesBetweenItsLines", "13",
     [] {
       // The line between the two markers is product name, product ID in decimal and vendor name,
       // separated by tabs; 65042 is 0xFE12.
       return Concat({CreateLines(), {u"I: EnumerateStart----", u"I: Test Board\t65042\tMarvik Labs",
                                      u"I: EnumerateFinish----"}});
     }},
    {"TheFourStepsInOrder", "1234",
     [] {
       // Listing the devices between 2 and 4 must not disturb the check-out: 4 still finds the
       // device and logs ReadingOn, unlike in the row "14".
       return Concat({CreateLines(),
                      {Hooked, CheckedOutTrue, u"I: EnumerateStart----", u"I: Test Board\t65042\tMarvik Labs",
                       u"I: EnumerateFinish----", ReadingOn}});
     }},
};

// Without the name generator gtest would number the rows, and a failure would have to be looked up
// by index.
INSTANTIATE_TEST_SUITE_P(Tester, PressScenarios, testing::ValuesIn(PressTable),
                         [](const testing::TestParamInfo<TPressScenario>& Info) { return std::string(Info.param.Name); });

using Scenarios = TesterTest;

TEST_F(Scenarios, ReportsReachTheLabelOnceReadingIsOn) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  // The leading 0 is the report ID, which comes first in a Windows HID report; the data given to
  // SendAndShow starts after it.
  Bus().SendInput(Watched, std::vector<std::uint8_t>{0, 'n', 'o'});
  // Checking that nothing happens needs a wait first, or the caption would be unchanged merely
  // because the report was still on its way.
  Settle();
  EXPECT_EQ(Caption(), u"...") << "no reading before \"4. ReadBuffer\"";
  Press4();
  EXPECT_TRUE(SendAndShow(Watched, Text("Hello"), u"Hello"));
  EXPECT_EQ(Form->FRcvBuf.size(), 64u) << "the report is 64 bytes, zero-padded";
  EXPECT_EQ(Log(), Concat({CreateLines(), {Hooked, CheckedOutTrue, ReadingOn}}));
}

// The label shows the report's bytes up to the first zero, through code page 1252, and at most 64.
TEST_F(Scenarios, TheLabelShowsAtMost64BytesUpToTheFirstZeroAsAnsiText) {
  struct TCase {
    std::uint8_t InputBytes;
    std::vector<std::uint8_t> Data;
    std::u16string Caption;
    std::size_t Kept;
  };
  const std::vector<std::uint8_t> Long(100, 'x');
  // The buffer keeps the smaller of InputBytes and 64, whatever the text: "ab" shows two
  // characters but Kept is 64. In the third row 0x80 and 0x9F become U+20AC and U+0178, where
  // Latin-1 would give control characters; 0xE9 is the same in both.
  const TCase Cases[] = {
      {16, Text("shorter than 64!"), u"shorter than 64!", 16},           // shown whole
      {100, Long, std::u16string(64, u'x'), 64},                         // cut to 64
      {64, {0x80, 'a', 0xE9, 0x9F}, u"\u20ACa\u00E9\u0178", 64},         // 1252, not Latin-1
      {64, {'a', 'b', 0, 'c'}, u"ab", 64},                               // cut at the first zero
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << "input report of " << int(Case.InputBytes) << " bytes");
    // Each case needs a new window and bus for its own report size. The first TearDown ends the
    // SetUp gtest made, and the last SetUp is left for gtest's own TearDown, so the calls stay
    // paired.
    TearDown();
    SetUp();
    const sim::DeviceId Watched = Bus().Plug(WatchedDevice(Case.InputBytes));
    Press1();
    Press2();
    Press4();
    EXPECT_TRUE(SendAndShow(Watched, Case.Data, Case.Caption)) << "shows " << testing::PrintToString(Caption());
    EXPECT_EQ(Form->FRcvBuf.size(), Case.Kept);
  }
}

TEST_F(Scenarios, AReportWhoseFirstByteIsZeroLeavesTheLabelEmpty) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press4();
  // Puts text on the label first, so the empty caption that follows must come from the second
  // report.
  ASSERT_TRUE(SendAndShow(Watched, Text("before"), u"before"));
  EXPECT_TRUE(SendAndShow(Watched, {0, 'h', 'i', 'd'}, u""));
  // The zero hides the text but drops no byte from the buffer. The length 4 is needed because a
  // string built from the bare literal would end at its leading zero.
  EXPECT_EQ(Form->FRcvBuf.substr(0, 4), std::string("\0hid", 4));
}

TEST_F(Scenarios, UnpluggingTheWatchedDeviceEndsReadingAndPluggingItBackNeedsFourAgain) {
  const sim::DeviceId First = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press4();
  ASSERT_TRUE(SendAndShow(First, Text("one"), u"one"));
  // Later waits and comparisons count from here: Before + 1 is the unplug line, Before + 3 adds
  // the line of press 4 and the new check-out.
  const std::size_t Before = Log().size();

  Bus().Unplug(First);
  ASSERT_TRUE(RunUntilLogHas(Before + 1));
  EXPECT_EQ(LogFrom(Before), Lines{CheckedOutFalse});
  Press4();
  EXPECT_EQ(LogFrom(Before), (Lines{CheckedOutFalse, ReadingOff}));

  // Nobody presses 2 again: the handler hooked by the first press checks the returning device out.
  // It has a new bus id, so the reports below go to Again.
  const sim::DeviceId Again = Bus().Plug(WatchedDevice());
  ASSERT_TRUE(RunUntilLogHas(Before + 3));
  EXPECT_EQ(LogFrom(Before), (Lines{CheckedOutFalse, ReadingOff, CheckedOutTrue}));
  Bus().SendInput(Again, std::vector<std::uint8_t>{0, 't', 'w', 'o'});
  Settle();
  EXPECT_EQ(Caption(), u"one") << "the new object has no data handler yet";
  Press4();
  EXPECT_TRUE(SendAndShow(Again, Text("three"), u"three"));
  EXPECT_EQ(LogFrom(Before), (Lines{CheckedOutFalse, ReadingOff, CheckedOutTrue, ReadingOn}));
}

// Each bus change repeats the check-out, so plugging and unplugging the other device add one true
// line each. Unlike after an unplug of the watched device, the data handler survives and 4 is not
// pressed again.
TEST_F(Scenarios, AnotherDevicePluggedInWhileReadingChecksOutAgainAndReadingGoesOn) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press4();
  ASSERT_TRUE(SendAndShow(Watched, Text("before"), u"before"));
  const std::size_t Before = Log().size();

  const sim::DeviceId Other = Bus().Plug(OtherDevice());
  ASSERT_TRUE(RunUntilLogHas(Before + 1));
  EXPECT_EQ(LogFrom(Before), Lines{CheckedOutTrue});
  EXPECT_NE(Form->FKlvHid, nullptr);
  EXPECT_TRUE(SendAndShow(Watched, Text("after"), u"after")) << "reading goes on without \"4\"";

  Bus().Unplug(Other);
  ASSERT_TRUE(RunUntilLogHas(Before + 2));
  EXPECT_EQ(LogFrom(Before), (Lines{CheckedOutTrue, CheckedOutTrue}));
  EXPECT_TRUE(SendAndShow(Watched, Text("still"), u"still"));
}

TEST_F(Scenarios, ADeviceWithoutStringsIsListedWithItsProductIDOnly) {
  Bus().Plug(WatchedDevice());
  Bus().Plug(DeviceWithoutStrings());
  Press1();
  Press3();
  // Skips the lines of press 1. Empty names keep their tabs, so the second device reads as
  // nothing, 514, nothing; the order is that of plugging.
  EXPECT_EQ(LogFrom(CreateLines().size()),
            (Lines{u"I: EnumerateStart----", u"I: Test Board\t65042\tMarvik Labs", u"I: \t514\t",
                   u"I: EnumerateFinish----"}));
}

// Every scan meets the interface again: the first one, and the rescan of "2. OnDeviceChange".
TEST_F(Scenarios, AnUnopenableInterfaceHandledGivesOneBlockPerScanAndTheScanGoesOn) {
  Bus().Plug(LockedDevice());
  Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press3();
  // Press 1 gives the first block; press 2 logs its own line, a second block and the check-out of
  // the device behind the locked one. Press 3 adds no block, since it lists only devices that were
  // created.
  EXPECT_EQ(Log(), Concat({CreateLines(), LockedDeviceBlock(), {Hooked}, LockedDeviceBlock(),
                           {CheckedOutTrue, u"I: EnumerateStart----", u"I: Test Board\t65042\tMarvik Labs",
                            u"I: EnumerateFinish----"}}));
}

TEST_F(Scenarios, AnUnopenableInterfaceNotHandledReachesTheExceptionHook) {
  Bus().Plug(WatchedDevice());
  Bus().Plug(LockedDevice());
  // The box starts ticked, so one click clears it and logs that before the creation lines.
  hl::Click(*Form->ChbHandled);
  Press1();
  EXPECT_EQ(Log(), Concat({{u"I: Handled=false"}, CreateLines(), LockedDeviceBlock(),
                           {u"E: ApplicationException. Message: Device cannot be opened"}}));
}

// The controller bounds the attempts; the window goes on answering from the boxes.
TEST_F(Scenarios, RetryCreateAsksAgainUntilTheControllerGivesUp) {
  Bus().Plug(LockedDevice());
  Bus().Plug(WatchedDevice());
  hl::Click(*Form->ChbRetryCreate);
  Press1();
  Press3();
  Lines Expected = Concat({{u"I: RetryCreate=true"}, CreateLines()});
  // One block per attempt, with the limit read from the controller so the test follows a change of
  // it. The watched device is still listed afterwards, so giving up on one interface does not end
  // the scan.
  for (int I = 0; I < THidDeviceController::MaxCreateAttempts; ++I) Expected = Concat({Expected, LockedDeviceBlock()});
  Expected = Concat({Expected, {u"I: EnumerateStart----", u"I: Test Board\t65042\tMarvik Labs", u"I: EnumerateFinish----"}});
  EXPECT_EQ(Log(), Expected);
}

TEST_F(Scenarios, CloseFreesTheControllerAndEndsTheProgram) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press4();
  ASSERT_TRUE(SendAndShow(Watched, Text("x"), u"x"));
  // Without an open handle here, the zero after the close would prove nothing.
  EXPECT_EQ(Bus().Counters(Watched).OpenHandles > 0, true);
  hl::Click(*Form->BtnClose);
  EXPECT_EQ(Form->FHidCtl, nullptr);
  EXPECT_EQ(Bus().Counters(Watched).OpenHandles, 0u) << "the device was closed with its controller";
  EXPECT_TRUE(App->Terminated());
}

// With no controller to free, closing must still end the program, and it logs nothing.
TEST_F(Scenarios, CloseBeforeCreateOnlyCloses) {
  hl::Click(*Form->BtnClose);
  EXPECT_EQ(Log(), Lines{});
  EXPECT_TRUE(App->Terminated());
}

}  // namespace
}  // namespace e2e
