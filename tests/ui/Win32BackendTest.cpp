// tests/ui/Win32BackendTest.cpp - the Win32 backend: native windows, notifications and the loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "rtl/Thread.h"
#include "tests/ui/TestForm.h"
#include "ui/win32/Win32.h"

namespace {

using ui::win32::HandleOf;

// The reported length leaves out the terminating null, while GetWindowTextW counts it in the
// buffer size. For "Press" the buffer has 6 characters and is then cut back to 5.
std::wstring TextOf(HWND Window) {
  const int Length = GetWindowTextLengthW(Window);
  std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
  GetWindowTextW(Window, Text.data(), Length + 1);
  Text.resize(static_cast<std::size_t>(Length));
  return Text;
}

// The rectangle comes in screen coordinates and is mapped into the parent's client area as two
// points, its top left and bottom right corners. The results are edges, not a width and height.
RECT ChildRect(HWND Child) {
  RECT R{};
  GetWindowRect(Child, &R);
  MapWindowPoints(nullptr, GetParent(Child), reinterpret_cast<POINT*>(&R), 2);
  return R;
}

class Win32Backend : public testing::Test {
protected:
  void SetUp() override {
    App.CreateForm(Form);
    Form->Show();
    // Handles what creating and showing the form left in the queue, so each test starts from a
    // settled window.
    App.ProcessMessages();
  }

  TApplication App{ui::win32::Factory()};
  TTestForm* Form = nullptr;
};

TEST_F(Win32Backend, ControlsAreChildWindowsOfTheSystemsClassesInTheirPlaces) {
  HWND Window = HandleOf(*Form);
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(TextOf(Window), L"Test form");
  RECT Client{};
  GetClientRect(Window, &Client);
  EXPECT_EQ(Client.right, 400);
  EXPECT_EQ(Client.bottom, 300);
  wchar_t Class[32] = {};
  GetClassNameW(HandleOf(*Form->Memo), Class, 32);
  // Window class names are compared without regard to case, as Windows itself does.
  EXPECT_EQ(lstrcmpiW(Class, L"Edit"), 0);
  EXPECT_EQ(GetParent(HandleOf(*Form->Button)), Window);
  EXPECT_EQ(TextOf(HandleOf(*Form->Button)), L"Press");
  const RECT Cancel = ChildRect(HandleOf(*Form->CancelBtn));
  EXPECT_EQ(Cancel.left, 310);
  // The button was placed at top 265 with height 25, so its bottom edge is 290.
  EXPECT_EQ(Cancel.bottom, 290);
}

// Three senders are expected: the two clicks, and the check box once more for the change made in
// code. A fourth would be the native control's echo of that change.
TEST_F(Win32Backend, ClicksReachTheHandlersAndCodeChangesAreNotEchoed) {
  SendMessageW(HandleOf(*Form->Button), BM_CLICK, 0, 0);
  SendMessageW(HandleOf(*Form->CheckBox), BM_CLICK, 0, 0);
  EXPECT_TRUE(Form->CheckBox->Checked());
  Form->CheckBox->SetChecked(false);
  EXPECT_EQ(SendMessageW(HandleOf(*Form->CheckBox), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Form->Recorder.Senders, (std::vector<TObject*>{Form->Button, Form->CheckBox, Form->CheckBox}));
}

TEST_F(Win32Backend, AppendedLinesShowInTheEditControlAndTypedTextComesBack) {
  HWND Edit = HandleOf(*Form->Memo);
  Form->Memo->Lines().Add(u"I: first");
  Form->Memo->Lines().Add(u"E: text\r\n");
  Form->Memo->Lines().Add(u"I: last");
  // The edit control separates lines with a carriage return and a line feed. The second line's own
  // break stays, which leaves an empty line before the last one.
  EXPECT_EQ(TextOf(Edit), L"I: first\r\nE: text\r\n\r\nI: last");
  EXPECT_NE(GetWindowLongW(Edit, GWL_STYLE) & WS_VSCROLL, 0);

  const int End = GetWindowTextLengthW(Edit);
  // Equal start and end make an empty selection behind the text, so the replacement below inserts
  // there instead of overwriting anything.
  SendMessageW(Edit, EM_SETSEL, End, End);
  SendMessageW(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"!"));
  EXPECT_EQ(Form->Memo->Lines().Count(), 4);
  EXPECT_EQ(Form->Memo->Lines()[3], u"I: last!");
}

TEST_F(Win32Backend, EscInTheMemoPressesTheCancelButton) {
  // Posted rather than sent: a sent message goes straight to the window procedure and would bypass
  // the message loop.
  PostMessageW(HandleOf(*Form->Memo), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  App.ProcessMessages();
  EXPECT_EQ(Form->Recorder.Senders, std::vector<TObject*>{Form->CancelBtn});
  EXPECT_EQ(TextOf(HandleOf(*Form->Memo)), L"");
}

TEST_F(Win32Backend, ResizingTheWindowMovesTheAnchoredControls) {
  HWND Window = HandleOf(*Form);
  RECT Frame{0, 0, 500, 400};
  // SetWindowPos takes the outer size, so the wanted 500 by 400 client area is first enlarged by
  // the frame that the window's styles call for. Left and top may become negative, hence the
  // differences below.
  AdjustWindowRectEx(&Frame, static_cast<DWORD>(GetWindowLongW(Window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(Window, GWL_EXSTYLE)));
  SetWindowPos(Window, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Form->ClientWidth(), 500);
  const RECT Memo = ChildRect(HandleOf(*Form->Memo));
  // The memo keeps its left at 100 and top at 10 and grows to 390 by 340, which puts its edges at
  // 490 and 350.
  EXPECT_EQ(Memo.right, 490);
  EXPECT_EQ(Memo.bottom, 350);
  EXPECT_EQ(ChildRect(HandleOf(*Form->CancelBtn)).left, 410);
}

TEST_F(Win32Backend, TheTitleBarsCloseHidesTheWindowAndEndsTheLoop) {
  SendMessageW(HandleOf(*Form), WM_CLOSE, 0, 0);
  // The handle is still asked after the close, because closing hides the window.
  EXPECT_FALSE(IsWindowVisible(HandleOf(*Form)));
  EXPECT_TRUE(App.Terminated());
  EXPECT_TRUE(Form->Recorder.Senders.empty());
}

TEST_F(Win32Backend, ExceptionsInHandlersReachTheHook) {
  TRecorder Hook;
  App.SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Hook));
  Form->Button->SetOnClick(TNotifyEvent::Bind<&TRecorder::ThrowException>(&Hook));
  // The sent click runs the handler before it returns, so the hook can be checked without running
  // the loop.
  SendMessageW(HandleOf(*Form->Button), BM_CLICK, 0, 0);
  EXPECT_EQ(Hook.Exceptions, std::vector<std::u16string>{u"boom"});
}

TEST_F(Win32Backend, TheLoopRunsSynchronizedCalls) {
  int Synchronized = 0;
  std::thread Worker([&] {
    for (int I = 0; I < 10; ++I) TThread::Synchronize(nullptr, [&] { ++Synchronized; });
    // Closing the form comes as the worker's last synchronized call, behind the ten increments,
    // and is what lets Run return.
    TThread::Synchronize(nullptr, [&] { Form->Close(); });
  });
  App.Run();
  Worker.join();
  EXPECT_EQ(Synchronized, 10);
}

}  // namespace
