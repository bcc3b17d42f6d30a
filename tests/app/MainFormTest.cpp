// tests/app/MainFormTest.cpp - the tester's window on the headless backend.
#include "app/Main.h"

#include <gtest/gtest.h>

#include <thread>

#include "rtl/Thread.h"
#include "ui/Application.h"
#include "ui/headless/Headless.h"

namespace {

namespace hl = ui::headless;
using Lines = std::vector<std::u16string>;

// Returns a copy of the log's lines as the form holds them, so a later change to the log does not
// alter it. The downcast is unchecked and relies on a memo's Lines being a TMemoStrings.
Lines LogOf(const TFrmMain& Form) { return static_cast<const TMemoStrings&>(Form.MmoDev->Lines()).Items(); }

// Each test gets a new application on the headless backend and a new main form in the global
// FrmMain, shown and with its pending messages handled before the test body starts. Tests act
// through the hl functions, which stand for the user and tell what the backend shows, and compare
// that with the form's own properties. State does not carry over from one test to the next.
class MainWindow : public testing::Test {
protected:
  void SetUp() override {
    App.Initialize();
    App.SetMainFormOnTaskBar(true);
    App.CreateForm(FrmMain);
    FrmMain->Show();
    App.ProcessMessages();
  }

  TApplication App{hl::Factory()};
};

// Finds the caption through the concrete class of the control. Anything that is not a button,
// check box or label gives an empty text, which is what the table holds for the memo.
std::u16string CaptionOf(const TControl* Control) {
  if (auto* Button = dynamic_cast<const TButton*>(Control)) return Button->Caption();
  if (auto* CheckBox = dynamic_cast<const TCheckBox*>(Control)) return CheckBox->Caption();
  if (auto* Label = dynamic_cast<const TLabel*>(Control)) return Label->Caption();
  return u"";
}

TEST_F(MainWindow, IsTheMainFormWithItsCaptionSizeColourFontAndPlace) {
  EXPECT_EQ(App.MainForm(), FrmMain);
  EXPECT_EQ(FrmMain->Caption(), u"Marvik HID Tester");
  EXPECT_EQ(hl::ShownCaption(*FrmMain), u"Marvik HID Tester");
  EXPECT_EQ(FrmMain->ClientWidth(), 1330);
  EXPECT_EQ(FrmMain->ClientHeight(), 612);
  EXPECT_EQ(FrmMain->Color(), clBtnFace);
  EXPECT_EQ(FrmMain->Font(), (TFont{u"Tahoma", -11, DefaultCharset, clWindowText}));
  EXPECT_EQ(FrmMain->Position(), poScreenCenter);
  // The form is centred by its client size: half of what 1330 by 612 leaves of the headless
  // screen, with nothing added for a frame.
  EXPECT_EQ(FrmMain->Left(), (hl::HeadlessScreenSize.Width - 1330) / 2);
  EXPECT_EQ(FrmMain->Top(), (hl::HeadlessScreenSize.Height - 612) / 2);
  EXPECT_TRUE(hl::IsShown(*FrmMain));
  EXPECT_TRUE(hl::HasTaskBarButton(*FrmMain));
}

// The list is compared in order and includes ApplicationEvents, which is no control, so moving a
// component fails here even if the window looks the same.
TEST_F(MainWindow, DeclaresItsComponentsInOrder) {
  Lines Names;
  for (int I = 0; I < FrmMain->ComponentCount(); ++I) Names.push_back(FrmMain->Components(I)->Name());
  EXPECT_EQ(Names, (Lines{u"BtnCreate", u"BtnClose", u"BtnOnDeviceChange", u"BtnReadBuffer", u"Label1", u"LblBuffer",
                          u"BtnEnumerate", u"MmoDev", u"ChbHandled", u"ChbRetryCreate", u"ApplicationEvents"}));
}

TEST_F(MainWindow, EveryControlHasThePropertiesOfTheTable) {
  const TAnchors LT{akLeft, akTop};
  // Controls and Rows are matched by index, and the loop counts the rows: a new control needs its
  // entry at the same place in both, and without a row it would not be checked.
  const TControl* const Controls[] = {FrmMain->BtnCreate,  FrmMain->BtnOnDeviceChange, FrmMain->BtnEnumerate,
                                      FrmMain->BtnReadBuffer, FrmMain->ChbHandled,   FrmMain->ChbRetryCreate,
                                      FrmMain->MmoDev,     FrmMain->Label1,            FrmMain->LblBuffer,
                                      FrmMain->BtnClose};
  struct TRow {
    std::u16string Caption;
    TBounds Bounds;
    TAnchors Anchors;
    // -1 stands for a control without a tab stop, as the two labels are; its TabOrder is then not
    // compared.
    int TabOrder;
  };
  const TRow Rows[] = {
      {u"1. Create", {20, 20, 120, 25}, LT, 0},
      {u"2. OnDeviceChange", {20, 51, 120, 25}, LT, 1},
      {u"3. Enumerate", {20, 82, 120, 25}, LT, 2},
      {u"4. ReadBuffer", {20, 113, 120, 25}, LT, 3},
      {u"Handled", {20, 147, 97, 17}, LT, 6},
      {u"RetryCreate", {20, 166, 97, 17}, LT, 7},
      {u"", {146, 20, 1176, 493}, {akLeft, akTop, akRight, akBottom}, 5},
      {u"Buffer", {20, 528, 30, 13}, {akLeft, akBottom}, -1},
      {u"...", {20, 550, 12, 13}, {akLeft, akBottom}, -1},
      {u"Close", {1222, 579, 100, 25}, {akRight, akBottom}, 4},
  };
  for (std::size_t I = 0; I < std::size(Rows); ++I) {
    const TControl* Control = Controls[I];
    const TRow& Row = Rows[I];
    SCOPED_TRACE(testing::Message() << "row " << I);
    EXPECT_EQ(Control->Parent(), FrmMain);
    EXPECT_EQ(CaptionOf(Control), Row.Caption);
    EXPECT_EQ(Control->BoundsRect(), Row.Bounds);
    // BoundsRect is what the form believes and ShownBounds what the backend was given; comparing
    // both catches a change that was not passed on.
    EXPECT_EQ(hl::ShownBounds(*Control), Row.Bounds);
    EXPECT_TRUE(Control->Anchors() == Row.Anchors);
    EXPECT_EQ(Control->TabStop(), Row.TabOrder >= 0);
    if (Row.TabOrder >= 0) {
      EXPECT_EQ(Control->TabOrder(), Row.TabOrder);
    }
    // The memo is left out because it alone has a font of its own; the others must show the
    // form's.
    if (Control != FrmMain->MmoDev) {
      EXPECT_EQ(hl::ShownFont(*Control), FrmMain->Font());
    }
  }
  // The sequence follows the tab orders 0 to 7, not the order of the components: Close is the
  // second component but comes fifth, with tab order 4.
  EXPECT_EQ(hl::ShownTabSequence(*FrmMain),
            (std::vector<const TControl*>{FrmMain->BtnCreate, FrmMain->BtnOnDeviceChange, FrmMain->BtnEnumerate,
                                          FrmMain->BtnReadBuffer, FrmMain->BtnClose, FrmMain->MmoDev,
                                          FrmMain->ChbHandled, FrmMain->ChbRetryCreate}));
}

TEST_F(MainWindow, CloseIsTheCancelButtonWithModalResultCancel) {
  EXPECT_TRUE(FrmMain->BtnClose->Cancel());
  EXPECT_EQ(FrmMain->BtnClose->ModalResult(), mrCancel);
  // The form must find the button by its Cancel property, since this is the way by which Esc comes
  // to press it.
  EXPECT_EQ(FrmMain->CancelButton(), FrmMain->BtnClose);
  for (TButton* Other : {FrmMain->BtnCreate, FrmMain->BtnOnDeviceChange, FrmMain->BtnEnumerate, FrmMain->BtnReadBuffer})
    EXPECT_EQ(Other->ModalResult(), mrNone);
}

TEST_F(MainWindow, TheLogIsAnEmptyEditableMemoInItsOwnFontWithAVerticalScrollBar) {
  const TMemo& Log = *FrmMain->MmoDev;
  EXPECT_EQ(Log.Lines().Count(), 0);
  EXPECT_EQ(hl::ShownLines(Log), Lines{});
  EXPECT_EQ(Log.Font(), (TFont{u"Consolas", -11, DefaultCharset, clWindowText}));
  EXPECT_EQ(hl::ShownFont(Log).Name, u"Consolas");
  // The memo must not follow the form's font, or Tahoma would take the place of Consolas.
  EXPECT_FALSE(Log.ParentFont());
  EXPECT_EQ(hl::ShownOptions(Log).ScrollBars, ssVertical);
  EXPECT_TRUE(hl::ShownOptions(Log).WordWrap);
  EXPECT_FALSE(hl::ShownOptions(Log).ReadOnly);
}

TEST_F(MainWindow, HandledIsCheckedAndRetryCreateIsNotAndOpeningWroteNothing) {
  EXPECT_TRUE(FrmMain->ChbHandled->Checked());
  EXPECT_TRUE(hl::ShownChecked(*FrmMain->ChbHandled));
  EXPECT_FALSE(FrmMain->ChbRetryCreate->Checked());
  EXPECT_FALSE(hl::ShownChecked(*FrmMain->ChbRetryCreate));
  // Setting the initial state of the check boxes must not leave lines behind, although a later
  // change by code is logged.
  EXPECT_EQ(LogOf(*FrmMain), Lines{});
}

// An event compares equal only if it names the same method on the same form, so swapped handlers
// are found without running any of them.
TEST_F(MainWindow, EachControlIsBoundToItsHandler) {
  TFrmMain* F = FrmMain;
  EXPECT_TRUE(F->BtnCreate->OnClick() == MakeEvent<&TFrmMain::BtnCreateClick>(F));
  EXPECT_TRUE(F->BtnOnDeviceChange->OnClick() == MakeEvent<&TFrmMain::BtnOnDeviceChangeClick>(F));
  EXPECT_TRUE(F->BtnEnumerate->OnClick() == MakeEvent<&TFrmMain::BtnEnumerateClick>(F));
  EXPECT_TRUE(F->BtnReadBuffer->OnClick() == MakeEvent<&TFrmMain::BtnReadBufferClick>(F));
  EXPECT_TRUE(F->ChbHandled->OnClick() == MakeEvent<&TFrmMain::ChbHandledClick>(F));
  EXPECT_TRUE(F->ChbRetryCreate->OnClick() == MakeEvent<&TFrmMain::ChbRetryCreateClick>(F));
  EXPECT_TRUE(F->BtnClose->OnClick() == MakeEvent<&TFrmMain::BtnCloseClick>(F));
  EXPECT_TRUE(F->ApplicationEvents->OnException() == MakeEvent<&TFrmMain::ApplicationEventsException>(F));
}

// Five actions give four lines: Handled goes to false and back to true, RetryCreate to true and
// back to false, and the last call changes nothing.
TEST_F(MainWindow, TheCheckBoxesLogTheirNewStateOnEveryChange) {
  hl::Click(*FrmMain->ChbHandled);
  hl::Click(*FrmMain->ChbRetryCreate);
  hl::Click(*FrmMain->ChbHandled);
  FrmMain->ChbRetryCreate->SetChecked(false);  // by code: logged as well
  FrmMain->ChbRetryCreate->SetChecked(false);  // no change: nothing
  EXPECT_EQ(LogOf(*FrmMain),
            (Lines{u"I: Handled=false", u"I: RetryCreate=true", u"I: Handled=true", u"I: RetryCreate=false"}));
}

// Supplies two failing click handlers: one throws an exception with a message, the other calls
// Abort, which ends the handler without anything to report. The parameter is there to fit the
// signature of a click event.
class TThrower : public TObject {
public:
  void Throw(TObject*) { throw Exception(u"Device cannot be opened"); }
  void ThrowAbort(TObject*) { Abort(); }
};

TEST_F(MainWindow, AnExceptionInAHandlerIsOneLogLineAndNoDialog) {
  TThrower Thrower;
  FrmMain->BtnEnumerate->SetOnClick(TNotifyEvent::Bind<&TThrower::Throw>(&Thrower));
  FrmMain->BtnReadBuffer->SetOnClick(TNotifyEvent::Bind<&TThrower::ThrowAbort>(&Thrower));
  // Captured across both clicks, so that neither exception may be reported on the error stream
  // instead of in the log.
  testing::internal::CaptureStderr();
  hl::Click(*FrmMain->BtnEnumerate);
  hl::Click(*FrmMain->BtnReadBuffer);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Two handlers failed but one line is expected: Abort must leave no trace.
  EXPECT_EQ(LogOf(*FrmMain), Lines{u"E: ApplicationException. Message: Device cannot be opened"});
  EXPECT_FALSE(App.Terminated());  // the program carries on
}

// Esc, "Close" and the title bar all end the program; only the button gives the cancel result.
TEST_F(MainWindow, CloseEndsTheProgram) {
  hl::Click(*FrmMain->BtnClose);
  EXPECT_FALSE(hl::IsShown(*FrmMain));
  EXPECT_TRUE(App.Terminated());
  EXPECT_EQ(FrmMain->ModalResult(), mrCancel);
}

TEST_F(MainWindow, EscDoesWhatCloseDoes) {
  hl::PressKey(*FrmMain, vkEscape);
  // The same three results as for a click on Close, which shows that Esc goes through the cancel
  // button rather than just hiding the window.
  EXPECT_FALSE(hl::IsShown(*FrmMain));
  EXPECT_TRUE(App.Terminated());
  EXPECT_EQ(FrmMain->ModalResult(), mrCancel);
}

TEST_F(MainWindow, TheTitleBarClosesWithoutPressingClose) {
  hl::CloseByTitleBar(*FrmMain);
  EXPECT_FALSE(hl::IsShown(*FrmMain));
  EXPECT_TRUE(App.Terminated());
  EXPECT_EQ(FrmMain->ModalResult(), mrNone);
}

TEST_F(MainWindow, ResizingKeepsTheLogCloseAndTheLabelsAtTheirEdges) {
  // Larger, smaller, then back to the design size: an error that adds up from one resize to the
  // next would show in the last round.
  for (TSize Client : {TSize{1600, 800}, TSize{900, 400}, TSize{1330, 612}}) {
    SCOPED_TRACE(testing::Message() << Client.Width << "x" << Client.Height);
    hl::ResizeClient(*FrmMain, Client.Width, Client.Height);
    const TBounds Memo = hl::ShownBounds(*FrmMain->MmoDev);
    EXPECT_EQ(Memo.Left, 146);
    EXPECT_EQ(Memo.Top, 20);
    // The margins come from the design size: 1330 - (146 + 1176) = 8 on the right and 612 - (20 +
    // 493) = 99 below. At 900 by 400 the memo must therefore be 746 wide and 281 high.
    EXPECT_EQ(Client.Width - (Memo.Left + Memo.Width), 8);
    EXPECT_EQ(Client.Height - (Memo.Top + Memo.Height), 99);
    const TBounds Close = hl::ShownBounds(*FrmMain->BtnClose);
    EXPECT_EQ(Client.Width - (Close.Left + Close.Width), 8);
    EXPECT_EQ(Client.Height - (Close.Top + Close.Height), 8);
    EXPECT_EQ(Close.Width, 100);
    // Labels hang on the bottom edge, so the distance from their top to that edge stays at 84 and
    // 62.
    EXPECT_EQ(Client.Height - hl::ShownBounds(*FrmMain->Label1).Top, 612 - 528);
    EXPECT_EQ(Client.Height - hl::ShownBounds(*FrmMain->LblBuffer).Top, 612 - 550);
    EXPECT_EQ(hl::ShownBounds(*FrmMain->LblBuffer).Left, 20);
    // Controls anchored to the left and top must not move or grow at any size.
    EXPECT_EQ(hl::ShownBounds(*FrmMain->BtnReadBuffer), (TBounds{20, 113, 120, 25}));
    EXPECT_EQ(hl::ShownBounds(*FrmMain->ChbRetryCreate), (TBounds{20, 166, 97, 17}));
  }
}

TEST_F(MainWindow, RunServesSynchronizedCallsUntilTheWindowCloses) {
  // Synchronize blocks the worker until the main thread has run the call, and the main thread does
  // so from within Run. The second call closes the window, which is what lets Run return.
  std::thread Worker([] {
    TThread::Synchronize(nullptr, [] { FrmMain->MmoDev->Lines().Add(u"I: from a worker thread"); });
    TThread::Synchronize(nullptr, [] { hl::PressKey(*FrmMain, vkEscape); });
  });
  App.Run();
  // Joining before Run would wait for ever, as the worker itself waits for the main thread to
  // serve its calls.
  Worker.join();
  EXPECT_EQ(LogOf(*FrmMain), Lines{u"I: from a worker thread"});
  EXPECT_TRUE(App.Terminated());
}

TEST(MainWindowLifetime, ClosingEndsRunAndTheApplicationFreesTheWindow) {
  {
    TApplication App{hl::Factory()};
    App.CreateForm(FrmMain);
    // The window is closed before the loop starts, so Run must notice this and return instead of
    // waiting for a close that has already happened.
    FrmMain->Close();
    App.Run();
    // Closing does not free the form: the global stays set until the application is destroyed at
    // the end of the block, and that destruction also clears it.
    EXPECT_NE(FrmMain, nullptr);
  }
  EXPECT_EQ(FrmMain, nullptr);
}

}  // namespace
