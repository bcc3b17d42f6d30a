// tests/ui/PumpTest.cpp - the message loop: synchronized calls and the main thread's winapi queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtl/Thread.h"
#include "tests/ui/TestForm.h"
#include "ui/headless/Headless.h"
#include "winapi/Windows.h"

namespace {

// A message-only window of the main thread whose procedure runs a test's callback.
class TMessageWindow {
public:
  using TCallback = std::function<void(UINT Msg)>;

  // The window class is registered by the initializer of a function-local static, so it happens
  // once per process. Later instances reuse the stored result, because registering the same class
  // name again would fail.
  explicit TMessageWindow(TCallback Callback) : FCallback(std::move(Callback)) {
    static const bool Registered = [] {
      WNDCLASSW Class{};
      Class.lpfnWndProc = &Proc;
      Class.lpszClassName = winapi::WStr(ClassName());
      return RegisterClassW(&Class) != 0;
    }();
    EXPECT_TRUE(Registered);
    FHandle = CreateWindowExW(0, winapi::WStr(ClassName()), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                              nullptr);
    EXPECT_NE(FHandle, nullptr);
    // Messages sent while CreateWindowExW is still running reach Proc before this line, find a
    // null pointer and get the default handling.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TMessageWindow() { DestroyWindow(FHandle); }
  // The window holds this object's address and the destructor destroys the window, so a copy would
  // destroy the same handle a second time.
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  [[nodiscard]] HWND Handle() const { return FHandle; }

private:
  static const std::u16string& ClassName() {
    static const std::u16string Name = u"MarvikPumpTestWindow";
    return Name;
  }

  static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* Self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    // Messages below WM_APP belong to the system and get the default handling, so a test's
    // callback sees just what the tests post.
    if (Self && Msg >= WM_APP) {
      Self->FCallback(Msg);
      return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
  }

  TCallback FCallback;
  HWND FHandle = nullptr;
};

constexpr UINT WM_TEST = WM_APP + 1;
constexpr UINT WM_FLOOD = WM_APP + 2;

class Pump : public testing::Test {
protected:
  void SetUp() override { App.CreateForm(Form); }

  TApplication App{ui::headless::Factory()};
  TTestForm* Form = nullptr;
};

// The worker queues 20 numbered calls and then one that closes the form. Closing the main form
// ends Run, so all 20 numbers must be in Ran by then, in ascending order.
TEST_F(Pump, RunsSynchronizedCallsOfOtherThreadsOnTheMainThreadInOrder) {
  const std::thread::id Main = std::this_thread::get_id();
  std::vector<int> Ran;
  bool AllOnMain = true;
  std::thread Worker([&] {
    for (int I = 0; I < 20; ++I)
      TThread::Synchronize(nullptr, [&, I] {
        Ran.push_back(I);
        AllOnMain = AllOnMain && std::this_thread::get_id() == Main;
      });
    TThread::Synchronize(nullptr, [&] { Form->Close(); });
  });
  App.Run();
  Worker.join();
  EXPECT_EQ(Ran.size(), 20u);
  EXPECT_TRUE(std::is_sorted(Ran.begin(), Ran.end()));
  EXPECT_TRUE(AllOnMain);
  EXPECT_TRUE(App.Terminated());
}

TEST_F(Pump, DispatchesTheMainThreadsWinapiMessages) {
  std::vector<UINT> Seen;
  TMessageWindow Window([&](UINT Msg) {
    Seen.push_back(Msg);
    Form->Close();
  });
  // Posted from another thread while the loop waits.
  std::thread Poster([&] { PostMessageW(Window.Handle(), WM_TEST, 0, 0); });
  App.Run();
  Poster.join();
  EXPECT_EQ(Seen, std::vector<UINT>{WM_TEST});
}

TEST_F(Pump, QuitMessageEndsTheLoop) {
  // The quit message is already in the queue when Run starts, and the form is not closed here, so
  // the message alone must end the loop.
  PostQuitMessage(0);
  App.Run();
  EXPECT_TRUE(App.Terminated());
}

TEST_F(Pump, ProcessMessagesRunsWhatWaitsWithoutWaitingForMore) {
  int Count = 0;
  TMessageWindow Window([&](UINT) { ++Count; });
  // With nothing posted yet this call must simply return. The later call must handle both waiting
  // messages, which gives a count of 2.
  App.ProcessMessages();
  PostMessageW(Window.Handle(), WM_TEST, 0, 0);
  PostMessageW(Window.Handle(), WM_TEST, 0, 0);
  App.ProcessMessages();
  EXPECT_EQ(Count, 2);
}

// A window that keeps posting to itself does not keep synchronized calls from running.
TEST_F(Pump, AFloodOfMessagesDoesNotStarveSynchronizedCalls) {
  // The callback needs the handle before the constructor has returned one, so Self is filled in
  // afterwards. Nothing is posted until then.
  HWND Self = nullptr;
  // Atomic because the worker polls it while the main thread increments it.
  std::atomic<int> Floods{0};
  TMessageWindow Window([&](UINT) {
    // Each handled message posts its successor, so the queue does not run dry while the loop is
    // on.
    ++Floods;
    PostMessageW(Self, WM_FLOOD, 0, 0);
  });
  Self = Window.Handle();
  PostMessageW(Self, WM_FLOOD, 0, 0);
  std::thread Worker([&] {
    while (Floods < 1000) std::this_thread::yield();  // the flood is on
    TThread::Synchronize(nullptr, [&] { Form->Close(); });
  });
  App.Run();
  Worker.join();
  EXPECT_GE(Floods, 1000);
}

}  // namespace
