// tests/ui/QtBackendTest.cpp - the Qt backend: widgets, user input and the loop (offscreen platform).
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

#include "rtl/Thread.h"
#include "tests/ui/TestForm.h"
#include "ui/qt/Qt.h"
#include "winapi/Windows.h"

namespace {

using ui::qt::WidgetOf;

// The cast gives null when the control's widget is of another class. That is recorded as a
// failure, but the test goes on with the null result.
template <class W>
W* Widget(const TControl& Control) {
  auto* Result = qobject_cast<W*>(WidgetOf(Control));
  EXPECT_NE(Result, nullptr);
  return Result;
}

QRect Rect(TBounds B) { return {B.Left, B.Top, B.Width, B.Height}; }

class QtBackend : public testing::Test {
protected:
  void SetUp() override {
    App.CreateForm(Form);
    Form->Show();
    // A fatal assertion in SetUp keeps the test body from running, so no test sends input to a
    // window that is not on screen yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*Form)));
  }

  // Runs the loop with a watchdog; false when the watchdog had to end it.
  bool RunLoop() {
    bool TimedOut = false;
    QTimer::singleShot(20000, [&] {
      TimedOut = true;
      App.Terminate();
    });
    App.Run();
    return !TimedOut;
  }

  TApplication App{ui::qt::Factory()};
  TTestForm* Form = nullptr;
};

// The recorder keeps the order of the clicks, so a missing, doubled or misplaced one shows. The
// last click also hands the cancel button's modal result on to the form.
TEST_F(QtBackend, AClickOnEachControlReachesItsHandler) {
  QTest::mouseClick(Widget<QPushButton>(*Form->Button), Qt::LeftButton);
  QTest::mouseClick(Widget<QCheckBox>(*Form->CheckBox), Qt::LeftButton);
  QTest::mouseClick(Widget<QPushButton>(*Form->CancelBtn), Qt::LeftButton);
  EXPECT_EQ(Form->Recorder.Senders, (std::vector<TObject*>{Form->Button, Form->CheckBox, Form->CancelBtn}));
  EXPECT_TRUE(Form->CheckBox->Checked());
  EXPECT_EQ(Form->ModalResult(), mrCancel);
}

// Setting the state from code counts as one click. Two senders would mean that the widget's own
// change notification was counted as well.
TEST_F(QtBackend, CodeSettingACheckBoxShowsItAndRaisesClickOnce) {
  Form->CheckBox->SetChecked(true);
  EXPECT_TRUE(Widget<QCheckBox>(*Form->CheckBox)->isChecked());
  EXPECT_EQ(Form->Recorder.Senders.size(), 1u);
}

// The second line added carries its own line break, which is kept and followed by the usual
// separator. Three calls therefore give four lines: the third is empty and "I: last" has index 3.
TEST_F(QtBackend, AppendedLinesShowInTheMemoAndTypedTextComesBack) {
  auto* Edit = Widget<QPlainTextEdit>(*Form->Memo);
  Form->Memo->Lines().Add(u"I: first");
  Form->Memo->Lines().Add(u"E: GetLastError: text\r\n");
  Form->Memo->Lines().Add(u"I: last");
  EXPECT_EQ(Edit->toPlainText(), QString("I: first\nE: GetLastError: text\n\nI: last"));
  EXPECT_EQ(Edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  // The typed character goes in at the cursor, so the cursor must first stand behind the last
  // line.
  Edit->moveCursor(QTextCursor::End);
  QTest::keyClicks(Edit, "!");
  EXPECT_EQ(Form->Memo->Lines().Count(), 4);
  EXPECT_EQ(Form->Memo->Lines()[3], u"I: last!");
}

// The key goes once to the push button and once to the memo. Both times the cancel button must be
// the sender, and the focused button's own handler must stay silent.
TEST_F(QtBackend, EscPressesTheCancelButtonWhereverTheFocusIs) {
  QTest::keyClick(Widget<QPushButton>(*Form->Button), Qt::Key_Escape);
  QTest::keyClick(Widget<QPlainTextEdit>(*Form->Memo), Qt::Key_Escape);
  EXPECT_EQ(Form->Recorder.Senders, (std::vector<TObject*>{Form->CancelBtn, Form->CancelBtn}));
}

// The client area grows from 400 by 300 to 500 by 400, so by 100 each way. The memo, anchored on
// four sides, grows from 290 by 240 to 390 by 340. The cancel button keeps its size and moves from
// (310, 265) to (410, 365), and the label's top goes from 270 to 370.
TEST_F(QtBackend, ResizingTheWindowMovesTheAnchoredWidgets) {
  WidgetOf(*Form)->resize(500, 400);
  QApplication::processEvents();
  EXPECT_EQ(Form->ClientWidth(), 500);
  EXPECT_EQ(WidgetOf(*Form->Memo)->geometry(), QRect(100, 10, 390, 340));
  EXPECT_EQ(WidgetOf(*Form->CancelBtn)->geometry(), QRect(410, 365, 80, 25));
  EXPECT_EQ(WidgetOf(*Form->Label)->geometry().top(), 370);
}

// Closing the window hides the form and ends the application, but does not press the cancel
// button: no sender is recorded.
TEST_F(QtBackend, ClosingTheWindowClosesTheForm) {
  WidgetOf(*Form)->close();
  EXPECT_FALSE(Form->Visible());
  EXPECT_FALSE(WidgetOf(*Form)->isVisible());
  EXPECT_TRUE(App.Terminated());
  EXPECT_TRUE(Form->Recorder.Senders.empty());
}

// The expected width is measured with the widget's own font, so the test does not depend on which
// fonts the machine has.
TEST_F(QtBackend, LabelsTakeTheSizeOfTheirText) {
  const QFontMetrics Metrics(WidgetOf(*Form->Label)->font());
  Form->Label->SetCaption(u"a longer caption");
  EXPECT_EQ(Form->Label->Width(), Metrics.size(Qt::TextSingleLine, "a longer caption").width());
  EXPECT_EQ(WidgetOf(*Form->Label)->geometry(), Rect(Form->Label->BoundsRect()));
}

TEST_F(QtBackend, ExceptionsInHandlersReachTheHook) {
  TRecorder Hook;
  App.SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Hook));
  Form->Button->SetOnClick(TNotifyEvent::Bind<&TRecorder::ThrowException>(&Hook));
  QTest::mouseClick(Widget<QPushButton>(*Form->Button), Qt::LeftButton);
  EXPECT_EQ(Hook.Exceptions, std::vector<std::u16string>{u"boom"});
}

// Qt's loop also runs synchronized calls and the main thread's winapi messages.
LRESULT CALLBACK CloseOnMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Other messages, among them those sent during window creation, need the default handling for
  // the window to come into being.
  if (Msg != WM_APP) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  Application->MainForm()->Close();
  return 0;
}

// The worker posts the closing message after its ten synchronized calls, so a loop that served
// only one of the two sources would not pass.
TEST_F(QtBackend, TheLoopRunsSynchronizedCallsAndWinapiMessages) {
  WNDCLASSW Class{};
  Class.lpfnWndProc = &CloseOnMessage;
  Class.lpszClassName = u"MarvikQtLoopTest";
  ASSERT_NE(RegisterClassW(&Class), 0);
  HWND Window = CreateWindowExW(0, u"MarvikQtLoopTest", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

  int Synchronized = 0;
  std::thread Worker([&] {
    for (int I = 0; I < 10; ++I) TThread::Synchronize(nullptr, [&] { ++Synchronized; });
    PostMessageW(Window, WM_APP, 0, 0);
  });
  EXPECT_TRUE(RunLoop());
  Worker.join();
  EXPECT_EQ(Synchronized, 10);
  EXPECT_TRUE(App.Terminated());
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(Window);
  UnregisterClassW(u"MarvikQtLoopTest", nullptr);
}

}  // namespace
