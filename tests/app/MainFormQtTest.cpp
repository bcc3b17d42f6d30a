// tests/app/MainFormQtTest.cpp - the tester's window as Qt widgets (offscreen platform).
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/SimulatedScene.h"
#include "ui/Application.h"
#include "ui/qt/Qt.h"
#include "winapi/Windows.h"
#include "winapi/loader/LoaderSwitches.h"

namespace {

using ui::qt::WidgetOf;

// Each test gets its own application on the Qt backend and a freshly created main form, reached
// through the global FrmMain. The tests act on the real widgets with QTest and then compare
// widgets and form, so they cover the way in both directions. SetUp waits until the window is
// exposed, so that clicks and keys go to a window that is on screen.
class MainWindowQt : public testing::Test {
protected:
  void SetUp() override {
    App.SetMainFormOnTaskBar(true);
    App.CreateForm(FrmMain);
    FrmMain->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*FrmMain)));
  }

  // Reads the text from the widget, not from the form's own lines, so a line counts only once it
  // has reached Qt.
  QString LogText() const { return qobject_cast<QPlainTextEdit*>(WidgetOf(*FrmMain->MmoDev))->toPlainText(); }

  TApplication App{ui::qt::Factory()};
};

TEST_F(MainWindowQt, ShowsEveryControlWhereTheTablePutsIt) {
  QWidget* Window = WidgetOf(*FrmMain);
  EXPECT_EQ(Window->windowTitle(), QString("Marvik HID Tester"));
  EXPECT_EQ(Window->size(), QSize(1330, 612));
  struct TRow {
    TControl* Control;
    const char* Text;
    QRect Geometry;
  };
  const TRow Rows[] = {
      {FrmMain->BtnCreate, "1. Create", {20, 20, 120, 25}},
      {FrmMain->BtnOnDeviceChange, "2. OnDeviceChange", {20, 51, 120, 25}},
      {FrmMain->BtnEnumerate, "3. Enumerate", {20, 82, 120, 25}},
      {FrmMain->BtnReadBuffer, "4. ReadBuffer", {20, 113, 120, 25}},
      {FrmMain->ChbHandled, "Handled", {20, 147, 97, 17}},
      {FrmMain->ChbRetryCreate, "RetryCreate", {20, 166, 97, 17}},
      {FrmMain->BtnClose, "Close", {1222, 579, 100, 25}},
      {FrmMain->MmoDev, "", {146, 20, 1176, 493}},
  };
  for (const TRow& Row : Rows) {
    QWidget* W = WidgetOf(*Row.Control);
    ASSERT_NE(W, nullptr);
    // Geometry is relative to the parent widget, so the rectangles of the table hold only if the
    // window itself is the parent.
    EXPECT_EQ(W->parentWidget(), Window);
    EXPECT_EQ(W->geometry(), Row.Geometry) << Row.Text;
    // The memo is no button, so its empty text in the table is not compared; check boxes are
    // buttons to Qt and are.
    if (auto* Button = qobject_cast<QAbstractButton*>(W)) {
      EXPECT_EQ(Button->text(), QString(Row.Text));
    }
  }
  // Labels take the size of their text; their place is the table's.
  EXPECT_EQ(qobject_cast<QLabel*>(WidgetOf(*FrmMain->Label1))->text(), QString("Buffer"));
  EXPECT_EQ(WidgetOf(*FrmMain->Label1)->pos(), QPoint(20, 528));
  EXPECT_EQ(WidgetOf(*FrmMain->LblBuffer)->pos(), QPoint(20, 550));
  EXPECT_TRUE(qobject_cast<QCheckBox*>(WidgetOf(*FrmMain->ChbHandled))->isChecked());
  EXPECT_FALSE(qobject_cast<QCheckBox*>(WidgetOf(*FrmMain->ChbRetryCreate))->isChecked());
  const QFont LogFont = WidgetOf(*FrmMain->MmoDev)->font();
  EXPECT_EQ(LogFont.family(), QString("Consolas"));
  // The form states this font's height as -11; on the widget it is a size of 11 pixels.
  EXPECT_EQ(LogFont.pixelSize(), 11);
  EXPECT_EQ(WidgetOf(*FrmMain->BtnCreate)->font().family(), QString("Tahoma"));
  EXPECT_EQ(LogText(), QString());
}

TEST_F(MainWindowQt, CheckBoxClicksReachTheHandlersAndTheirLinesShowInTheLog) {
  QTest::mouseClick(WidgetOf(*FrmMain->ChbHandled), Qt::LeftButton);
  QTest::mouseClick(WidgetOf(*FrmMain->ChbRetryCreate), Qt::LeftButton);
  EXPECT_FALSE(FrmMain->ChbHandled->Checked());
  EXPECT_TRUE(FrmMain->ChbRetryCreate->Checked());
  // Handled starts checked and RetryCreate unchecked, so one click on each gives false for the
  // first and true for the second.
  EXPECT_EQ(LogText(), QString("I: Handled=false\nI: RetryCreate=true"));
  EXPECT_FALSE(App.Terminated());
}

// The --simulate run: the four steps, the watched device's reports in the label, and "Close".
TEST(MainWindowQtSimulated, TheFourStepsReportsAndClose) {
  // The loader is reset on both sides of the inner block. The block ends the application first and
  // the scene after it, so both are gone before the second reset.
  winapi::ResetLoader();
  {
    TSimulatedScene Scene;
    TApplication App{ui::qt::Factory()};
    App.SetMainFormOnTaskBar(true);
    App.CreateForm(FrmMain);
    FrmMain->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*FrmMain)));
    const auto LogText = [] { return qobject_cast<QPlainTextEdit*>(WidgetOf(*FrmMain->MmoDev))->toPlainText(); };
    const auto LabelText = [] { return qobject_cast<QLabel*>(WidgetOf(*FrmMain->LblBuffer))->text(); };

    // The create step logs the thread's last error, so a code left by earlier calls would change
    // the text expected in Lines[1].
    SetLastError(ERROR_SUCCESS);
    QTest::mouseClick(WidgetOf(*FrmMain->BtnCreate), Qt::LeftButton);
    // The first scan runs from the loop and asks about the keyboard that cannot be opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogText().contains("E: GetLastError                          : "); }));
    for (TButton* Button : {FrmMain->BtnOnDeviceChange, FrmMain->BtnEnumerate, FrmMain->BtnReadBuffer})
      QTest::mouseClick(WidgetOf(*Button), Qt::LeftButton);
    // The log is 3 lines from the first click, 14 about the keyboard, 1 for the second click, the
    // same 14 from the rescan and 6 from the last steps: 38 in all. The count is asserted because
    // the indices below rely on it.
    const QStringList Lines = LogText().split('\n');
    ASSERT_EQ(Lines.size(), 38) << LogText().toStdString();
    EXPECT_EQ(Lines[0], "I: BtnCreateClick");
    EXPECT_EQ(Lines[1], "E: GetLastError: The operation completed successfully.");
    EXPECT_TRUE(Lines[3].startsWith("E: HID DeviceCreateError; Message        : \\\\?\\hid#vid_1209&pid_0002#"));
    EXPECT_EQ(Lines[17], "I: BtnOnDeviceChangeClick. HidCtl existing=true");
    EXPECT_EQ(Lines.mid(18, 14), Lines.mid(3, 14)) << "the rescan meets the keyboard again";
    EXPECT_EQ(Lines.mid(32), (QStringList{"I: KLVCheckOutByID: true",
                                          "I: EnumerateStart----", "I: Marvik HID Demo Board\t65042\tMarvik Labs",
                                          "I: Simulated Mouse\t1\tSimulated Peripherals", "I: EnumerateFinish----",
                                          "I: ReadBufferClick; FDevOK=true. ReadBuffer=Enabled."}));

    // Two reports in turn: the label follows them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LabelText().startsWith("Hello from the simulated bus #"); }, 5000));
    // The text of one report is kept and the label is then watched for a different one, which
    // shows that reading goes on after the first report.
    const QString First = LabelText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return LabelText() != First; }, 5000)) << First.toStdString();

    QTest::mouseClick(WidgetOf(*FrmMain->BtnClose), Qt::LeftButton);
    EXPECT_TRUE(App.Terminated());
    EXPECT_FALSE(WidgetOf(*FrmMain)->isVisible());
  }
  winapi::ResetLoader();
}

TEST_F(MainWindowQt, EscClosesTheWindow) {
  // The key goes to the memo, not to the window: Esc has to reach the cancel button even from the
  // control that takes text.
  QTest::keyClick(WidgetOf(*FrmMain->MmoDev), Qt::Key_Escape);
  EXPECT_TRUE(App.Terminated());
  EXPECT_EQ(FrmMain->ModalResult(), mrCancel);
}

TEST_F(MainWindowQt, ExceptionsAreLoggedNotShown) {
  struct TThrower : TObject {
    void Throw(TObject*) { throw Exception(u"Device cannot be identified"); }
  } Thrower;
  // This replaces the form's own click handler, so the exception is the only thing that can write
  // to the log here. Thrower is a local object and the button keeps its address, so the button
  // must not be clicked after this test's body.
  FrmMain->BtnCreate->SetOnClick(TNotifyEvent::Bind<&TThrower::Throw>(&Thrower));
  QTest::mouseClick(WidgetOf(*FrmMain->BtnCreate), Qt::LeftButton);
  EXPECT_EQ(LogText(), QString("E: ApplicationException. Message: Device cannot be identified"));
  // The exception must not leave a message box open either.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
