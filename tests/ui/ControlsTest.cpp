// tests/ui/ControlsTest.cpp - the portable controls and forms, seen through the headless backend.
#include <gtest/gtest.h>

#include <memory>

#include "rtl/Utf16.h"
#include "tests/ui/TestForm.h"
#include "ui/headless/Headless.h"

namespace {

namespace hl = ui::headless;
using Lines = std::vector<std::u16string>;

// One memo text with the lines it must split into; a failing case prints Text as UTF-8 to identify
// itself.
struct TSplitCase {
  std::u16string Text;
  Lines Expected;
};

// Unlike TStringList::SetText, n breaks always give n + 1 lines, so an empty text is one empty
// line and "a\r\n" is two lines. CR LF counts as one break, LF CR as two.
TEST(SplitMemoLines, EveryLineBreakEndsALineAndATrailingBreakStartsAnEmptyOne) {
  const TSplitCase Cases[] = {
      {u"", {u""}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\r\n", {u"a", u""}},
      {u"a\nb\rc", {u"a", u"b", u"c"}},
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"\r\n", {u"", u""}},
      {u"a\n\rb", {u"a", u"", u"b"}},
  };
  for (const TSplitCase& C : Cases) EXPECT_EQ(SplitMemoLines(C.Text), C.Expected) << Utf16ToUtf8(C.Text);
}

// The form is created but not shown, so each test decides what happens before the peers exist and
// what after.
class HeadlessForm : public testing::Test {
protected:
  // The first form created becomes the main form; the closing and task bar tests rely on that.
  void SetUp() override { App.CreateForm(Form); }

  TApplication App{hl::Factory()};
  TTestForm* Form = nullptr;
};

// Every change to the lines reaches the peer, whether appended or not.
TEST_F(HeadlessForm, MemoLinesAndTheShownTextStayTheSame) {
  // L refers to the memo's live lines. A line added before Show has no peer to go to, so it must
  // be kept and handed over when the form is shown.
  TStrings& L = Form->Memo->Lines();
  L.Add(u"before show");
  Form->Show();
  EXPECT_EQ(hl::ShownLines(*Form->Memo), Lines{u"before show"});

  // One Add can make several items: the trailing break leaves an empty line behind the message, so
  // the count is 1 + 2 + 1 = 4 and index 2 is empty.
  L.Add(u"E: GetLastError: The operation completed successfully.\r\n");
  L.Add(u"next");
  EXPECT_EQ(L.Count(), 4);
  EXPECT_EQ(L[2], u"");
  // The two new lines move the empty one from index 2 to 4, which is the item Delete(4) removes.
  L.Insert(0, u"first\r\nsecond");
  L.Put(1, u"SECOND");
  L.Delete(4);
  const Lines Expected{u"first", u"SECOND", u"before show", u"E: GetLastError: The operation completed successfully.",
                       u"next"};
  // Items is compared as well as the peer's lines, so the stored list and the shown text can't
  // drift apart unnoticed.
  EXPECT_EQ(static_cast<const TMemoStrings&>(L).Items(), Expected);
  EXPECT_EQ(hl::ShownLines(*Form->Memo), Expected);

  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(hl::ShownLines(*Form->Memo), Lines{});
  EXPECT_THROW(L.Delete(0), EListError);
}

TEST_F(HeadlessForm, TheUsersEditsAreTheMemosLines) {
  Form->Show();
  // Here the change runs the other way, from the peer into the control, and a plain LF splits the
  // text too.
  hl::EditText(*Form->Memo, u"typed\nby hand");
  EXPECT_EQ(Form->Memo->Lines().Count(), 2);
  EXPECT_EQ(Form->Memo->Lines()[1], u"by hand");
  // The new line must go behind the typed text; a list that had missed the edit would show only
  // this line.
  Form->Memo->Lines().Add(u"appended");
  EXPECT_EQ(hl::ShownLines(*Form->Memo), (Lines{u"typed", u"by hand", u"appended"}));
  hl::EditText(*Form->Memo, u"");
  // An emptied memo has no lines, although SplitMemoLines turns an empty text into one empty line.
  EXPECT_EQ(Form->Memo->Lines().Count(), 0);
}

TEST_F(HeadlessForm, CheckBoxRaisesClickOnEveryChangeOfStateOnly) {
  Form->Show();
  TCheckBox& Box = *Form->CheckBox;
  Box.SetChecked(false);  // unchanged
  EXPECT_TRUE(Form->Recorder.Senders.empty());
  Box.SetChecked(true);
  EXPECT_TRUE(hl::ShownChecked(Box));
  hl::Click(Box);  // the user unchecks it
  EXPECT_FALSE(Box.Checked());
  EXPECT_FALSE(hl::ShownChecked(Box));
  // One entry comes from SetChecked(true) and one from the click: changes made by code raise the
  // event just as the user's do.
  EXPECT_EQ(Form->Recorder.Senders, (std::vector<TObject*>{&Box, &Box}));
}

TEST_F(HeadlessForm, EscClicksTheCancelButtonWhichSetsTheModalResult) {
  Form->Show();
  EXPECT_EQ(Form->CancelButton(), Form->CancelBtn);
  hl::PressKey(*Form, vkReturn);
  EXPECT_TRUE(Form->Recorder.Senders.empty());
  hl::PressKey(*Form, vkEscape);
  EXPECT_EQ(Form->Recorder.Senders, std::vector<TObject*>{Form->CancelBtn});
  // The click runs the button's handler and also sets the result, even though the form was opened
  // with Show.
  EXPECT_EQ(Form->ModalResult(), mrCancel);

  Form->CancelBtn->SetCancel(false);
  // DialogKey tells whether the key was used; with no cancel button left, Esc is not.
  EXPECT_FALSE(Form->DialogKey(vkEscape));
}

TEST_F(HeadlessForm, APlainButtonLeavesTheModalResultAlone) {
  Form->Show();
  hl::Click(*Form->Button);
  EXPECT_EQ(Form->ModalResult(), mrNone);
  EXPECT_EQ(Form->Recorder.Senders, std::vector<TObject*>{Form->Button});
}

TEST_F(HeadlessForm, ShowingGivesThePeersEveryProperty) {
  // These are set while no peer exists, so they must be stored and passed on when Show creates the
  // peers.
  Form->SetFont(TFont{u"Verdana", -13, DefaultCharset, clBlack});
  Form->CheckBox->SetChecked(true);
  Form->Memo->SetFont(TFont{u"Consolas", -11});
  Form->Memo->SetWordWrap(false);
  Form->Memo->SetReadOnly(true);
  Form->Show();

  EXPECT_TRUE(hl::IsShown(*Form));
  EXPECT_EQ(hl::ShownCaption(*Form), u"Test form");
  EXPECT_EQ(hl::ShownColor(*Form), clBtnFace);
  EXPECT_EQ(hl::ShownBounds(*Form->CancelBtn), (TBounds{310, 265, 80, 25}));
  EXPECT_EQ(hl::ShownCaption(*Form->Button), u"Press");
  EXPECT_EQ(hl::ShownCaption(*Form->Label), u"Label");
  EXPECT_TRUE(hl::ShownChecked(*Form->CheckBox));
  // The button has no font of its own and takes the form's. The memo was given one, so it keeps
  // Consolas here and after the form's font changes again below.
  EXPECT_EQ(hl::ShownFont(*Form->Button).Name, u"Verdana");
  EXPECT_EQ(hl::ShownFont(*Form->Memo).Name, u"Consolas");
  EXPECT_EQ(hl::ShownOptions(*Form->Memo).ScrollBars, ssVertical);
  EXPECT_FALSE(hl::ShownOptions(*Form->Memo).WordWrap);
  EXPECT_TRUE(hl::ShownOptions(*Form->Memo).ReadOnly);
  // Text is not measured headless: the auto-sized label keeps its size.
  EXPECT_EQ(hl::ShownBounds(*Form->Label), (TBounds{10, 270, 30, 13}));

  // Later changes follow, and a control placed now gets a peer at once.
  Form->Button->SetCaption(u"Again");
  Form->SetFont(TFont{u"Tahoma", -11});
  // The caption is set before the button has a parent, and so before it has a peer; SetParent must
  // create the peer with the caption already stored.
  auto* Late = new TButton(Form);
  Late->SetCaption(u"Late");
  Late->SetParent(Form);
  EXPECT_EQ(hl::ShownCaption(*Form->Button), u"Again");
  EXPECT_EQ(hl::ShownFont(*Form->Button).Name, u"Tahoma");
  EXPECT_EQ(hl::ShownFont(*Form->Memo).Name, u"Consolas");
  EXPECT_EQ(hl::ShownCaption(*Late), u"Late");
}

TEST_F(HeadlessForm, TabSequenceFollowsTabOrderThenPlacement) {
  Form->Memo->SetTabOrder(0);
  Form->CheckBox->SetTabOrder(1);
  Form->Show();
  // Button and CancelBtn keep TabOrder 0 and were placed first; the label takes no focus.
  EXPECT_EQ(hl::ShownTabSequence(*Form),
            (std::vector<const TControl*>{Form->Button, Form->CancelBtn, Form->Memo, Form->CheckBox}));
  // The order is worked out anew while the form is shown: 9 is now the highest value, so Button
  // moves to the end.
  Form->Button->SetTabOrder(9);
  EXPECT_EQ(hl::ShownTabSequence(*Form).back(), Form->Button);
}

TEST_F(HeadlessForm, ScreenCenterCentresTheFirstShowing) {
  Form->SetPosition(poScreenCenter);
  Form->Show();
  // The position is worked out from the form's 400 by 300 client size, with nothing added for a
  // window frame.
  EXPECT_EQ(Form->Left(), (hl::HeadlessScreenSize.Width - 400) / 2);
  EXPECT_EQ(Form->Top(), (hl::HeadlessScreenSize.Height - 300) / 2);
}

TEST_F(HeadlessForm, ResizingMovesAnchoredControlsOnThePeersToo) {
  Form->Show();
  // The client area grows by 100 each way from 400 by 300. The memo takes up the growth in its
  // size, CancelBtn moves by 100 both ways, the label only moves down, and Button stays put.
  hl::ResizeClient(*Form, 500, 400);
  EXPECT_EQ(Form->ClientWidth(), 500);
  EXPECT_EQ(Form->Memo->BoundsRect(), (TBounds{100, 10, 390, 340}));
  EXPECT_EQ(hl::ShownBounds(*Form->Memo), (TBounds{100, 10, 390, 340}));
  EXPECT_EQ(hl::ShownBounds(*Form->CancelBtn), (TBounds{410, 365, 80, 25}));
  EXPECT_EQ(hl::ShownBounds(*Form->Label), (TBounds{10, 370, 30, 13}));
  EXPECT_EQ(hl::ShownBounds(*Form->Button), (TBounds{10, 10, 80, 25}));
  // Code resizing the form does the same.
  Form->SetClientSize(400, 300);
  EXPECT_EQ(hl::ShownBounds(*Form->Memo), (TBounds{100, 10, 290, 240}));
}

TEST_F(HeadlessForm, ClosingTheMainFormHidesItAndTerminates) {
  TForm* Second = nullptr;
  App.CreateForm(Second);
  Second->Show();
  // Second is not the main form, so closing it only hides it and the application keeps running.
  Second->Close();
  EXPECT_FALSE(Second->Visible());
  EXPECT_FALSE(App.Terminated());

  Form->Show();
  hl::CloseByTitleBar(*Form);
  EXPECT_FALSE(hl::IsShown(*Form));
  EXPECT_TRUE(App.Terminated());
  EXPECT_TRUE(Form->Recorder.Senders.empty());  // the title bar is not the cancel button
}

TEST_F(HeadlessForm, OnlyTheMainFormHasATaskBarButtonOfItsOwnWhenAsked) {
  App.SetMainFormOnTaskBar(true);
  TForm* Second = nullptr;
  App.CreateForm(Second);
  Form->Show();
  Second->Show();
  EXPECT_TRUE(hl::HasTaskBarButton(*Form));
  EXPECT_FALSE(hl::HasTaskBarButton(*Second));
}

// A control owned elsewhere outlives the form it was placed on.
TEST(HeadlessFormLifetime, AControlOutlivingItsFormIsTakenOffIt) {
  TApplication App{hl::Factory()};
  // Owner is declared after App and so destroyed before it; it frees the button, which the form
  // only displays.
  auto Owner = std::make_unique<TComponent>(nullptr);
  TForm* Form = nullptr;
  App.CreateForm(Form);
  auto* Button = new TButton(Owner.get());
  Button->SetParent(Form);
  Form->Show();
  EXPECT_NE(Button->Peer(), nullptr);
  // The dying form must clear the button's Parent and Peer, or both would point to freed objects.
  delete Form;
  EXPECT_EQ(Button->Parent(), nullptr);
  EXPECT_EQ(Button->Peer(), nullptr);
  Button->SetCaption(u"still usable");
}

// The application frees its forms, and the forms what they own.
TEST(HeadlessFormLifetime, TheApplicationFreesTheFormsAndWhatTheyOwn) {
  struct TWatched : TComponent {
    TWatched(TComponent* AOwner, bool& AFreed) : TComponent(AOwner), Freed(AFreed) {}
    ~TWatched() override { Freed = true; }
    // Refers to the test's own flag, which the destructor writes; the flag is therefore declared
    // outside the block that ends App's life.
    bool& Freed;
  };
  bool Freed = false;
  {
    TApplication App{hl::Factory()};
    TTestForm* Form = nullptr;
    App.CreateForm(Form);
    new TWatched(Form, Freed);
    Form->Show();
    // Closing the main form terminates the application, so Run does not wait for events. The form
    // is only hidden and what it owns stays alive until App is destroyed.
    Form->Close();
    App.Run();  // terminated already: returns at once
    EXPECT_FALSE(Freed);
  }
  EXPECT_TRUE(Freed);
  // The destructor must clear the global pointer, or the next test could not create its own
  // TApplication.
  EXPECT_EQ(Application, nullptr);
}

}  // namespace
