// tests/ui/WndProcExceptionTest.cpp - an exception from a window procedure of the winapi queue.
//
// Our winapi lets it reach DispatchMessageW's caller, the pump, which hands it to the application's
// exception hook and goes on with the loop.
#include <gtest/gtest.h>

#include "tests/ui/TestForm.h"
#include "ui/headless/Headless.h"
#include "winapi/Windows.h"

namespace {

constexpr UINT WM_THROW = WM_APP + 10;
constexpr UINT WM_CLOSE_FORM = WM_APP + 11;

LRESULT CALLBACK ThrowingProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_THROW) throw Exception(u"from a window procedure");
  if (Msg == WM_CLOSE_FORM) {
    Application->MainForm()->Close();
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

TEST(WndProcException, ReachesTheHookAndTheLoopGoesOn) {
  WNDCLASSW Class{};
  Class.lpfnWndProc = &ThrowingProc;
  Class.lpszClassName = u"MarvikThrowingWindow";
  ASSERT_NE(RegisterClassW(&Class), 0);
  HWND Window = CreateWindowExW(0, u"MarvikThrowingWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(Window, nullptr);

  TApplication App{ui::headless::Factory()};
  TTestForm* Form = nullptr;
  App.CreateForm(Form);
  TRecorder Hook;
  auto* Events = new TApplicationEvents(Form);
  Events->SetOnException(TExceptionEvent::Bind<&TRecorder::RecordException>(&Hook));

  PostMessageW(Window, WM_THROW, 0, 0);
  PostMessageW(Window, WM_CLOSE_FORM, 0, 0);
  App.Run();

  EXPECT_EQ(Hook.Exceptions, std::vector<std::u16string>{u"from a window procedure"});
  EXPECT_TRUE(App.Terminated());
  DestroyWindow(Window);
  UnregisterClassW(u"MarvikThrowingWindow", nullptr);
}

}  // namespace
