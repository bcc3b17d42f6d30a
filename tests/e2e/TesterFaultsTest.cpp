// tests/e2e/TesterFaultsTest.cpp - the tester keeps its fields true where a plain reading of its
// steps would not: a check-out that raises, a second "1. Create", the window going while reading.
#include <gtest/gtest.h>

#include "hid/HidControllerClass.h"
#include "tests/e2e/TesterFixture.h"

namespace e2e {
namespace {

using Faults = TesterTest;

const std::u16string CheckOutRaised = u"E: HID DeviceChange; ErrorMessage:\t";

// The check-out raising after the controller gave it nothing: the earlier device was freed, so
// "4. ReadBuffer" must find FDevOK false instead of acting on a device FKlvHid does not hold.
TEST_F(Faults, ACheckOutThatRaisesBeforeLendingLeavesFDevOKFalse) {
  Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  ASSERT_TRUE(Form->FDevOK);
  Form->FCheckOutWatched = [](THidDevice*& HidDev) -> bool {
    HidDev = nullptr;
    SetLastError(ERROR_GEN_FAILURE);
    throw Exception(u"check-out failed");
  };
  const std::size_t Before = Log().size();
  Bus().Plug(OtherDevice());
  ASSERT_TRUE(RunUntilLogHas(Before + 3));
  EXPECT_EQ(LogFrom(Before), Concat({WithHelpMsg(CheckOutRaised, ERROR_GEN_FAILURE), {u"I: KLVCheckOutByID: false"}}));
  EXPECT_FALSE(Form->FDevOK);
  EXPECT_EQ(Form->FKlvHid, nullptr);
  Press4();
  EXPECT_EQ(Log().back(), u"I: ReadBufferClick; FDevOK=false. ReadBuffer=Disabled.");
}

// The check-out raising after it lent the device: FKlvHid holds it, so FDevOK says so.
TEST_F(Faults, ACheckOutThatRaisesAfterLendingLeavesFDevOKTrue) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Form->FCheckOutWatched = [this](THidDevice*& HidDev) -> bool {
    Form->FHidCtl->CheckOutByID(HidDev, TFrmMain::WatchedVendorID, TFrmMain::WatchedProductID);
    SetLastError(ERROR_GEN_FAILURE);
    throw Exception(u"check-out failed late");
  };
  Press2();
  EXPECT_EQ(LogFrom(CreateLines().size()),
            Concat({{u"I: BtnOnDeviceChangeClick. HidCtl existing=true"}, WithHelpMsg(CheckOutRaised, ERROR_GEN_FAILURE),
                    {u"I: KLVCheckOutByID: true"}}));
  ASSERT_NE(Form->FKlvHid, nullptr);
  EXPECT_TRUE(Form->FDevOK);
  Press4();
  EXPECT_TRUE(SendAndShow(Watched, Text("lent"), u"lent"));
}

// The earlier section goes (the address sanitizer's leak check sees it), and reports go on through
// the new one; the earlier controller lives on with the window.
TEST_F(Faults, CreatePressedAgainReplacesTheSectionAndKeepsTheFirstController) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press4();
  ASSERT_TRUE(SendAndShow(Watched, Text("first"), u"first"));
  THidDeviceController* const FirstController = Form->FHidCtl;

  Press1();
  EXPECT_NE(Form->FCS.get(), nullptr);
  EXPECT_NE(Form->FHidCtl, FirstController);
  EXPECT_EQ(FirstController->Owner(), Form) << "the first controller stays with the window";
  EXPECT_TRUE(SendAndShow(Watched, Text("second"), u"second")) << "reading goes on, through the new section";

  // The first controller is still hooked: a device change runs the handler, which now checks the
  // watched device out of the second controller.
  const std::size_t Before = Log().size();
  Bus().Plug(OtherDevice());
  ASSERT_TRUE(RunUntilLogHas(Before + 1));
  EXPECT_EQ(LogFrom(Before), Lines{u"I: KLVCheckOutByID: true"});
}

// Closed by the title bar while reports arrive: the controller is freed with the window, and its read
// thread's last report still finds the window's fields.
TEST_F(Faults, TheWindowClosedByItsTitleBarWhileReadingGoesCleanly) {
  const sim::DeviceId Watched = Bus().Plug(WatchedDevice());
  Press1();
  Press2();
  Press4();
  ASSERT_TRUE(SendAndShow(Watched, Text("go"), u"go"));
  sim::ReportGenerator Reports;
  sim::GeneratorOptions Options;
  Options.Device = Watched;
  Options.RatePerSecond = 0;  // as fast as possible
  Options.Payload = sim::GeneratorOptions::PayloadKind::Text;
  Reports.Start(Options);
  RunUntil([this] { return Caption() != u"go"; });
  hl::CloseByTitleBar(*Form);
  EXPECT_TRUE(App->Terminated());
  App.reset();  // frees the window, its controller and the device while reports keep coming
  Reports.Stop();
  EXPECT_EQ(Bus().Counters(Watched).OpenHandles, 0u);
}

}  // namespace
}  // namespace e2e
