// tests/winapi/user32/CrossThreadTest.cpp - windows of several threads: sending across threads,
// broadcasting, and what becomes of a thread's windows when it ends.
#include "tests/winapi/user32/TestWindows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace user32test;

namespace {

// Checks how window calls behave when the window belongs to another thread. A LoopThread creates
// the worker's window and pumps its messages, while the test body sends or posts from the main
// thread and then reads what the Recorder kept. The recorded thread id shows where a procedure
// ran. Recorders are declared before the LoopThread that uses them, so the worker has been joined
// before its Recorder is destroyed. Tests that end a thread check afterwards that its window
// handle and its queue are refused.
constexpr UINT kAsk = WM_APP + 1;
constexpr UINT kAskBack = WM_APP + 2;

TEST(CrossThread, SendRunsOnTheOwningThreadAndReturnsItsResult) {
  Recorder workerRecorder;
  workerRecorder.SetAnswer([](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return static_cast<LRESULT>(wParam) + lParam;
  });
  HWND workerWindow = nullptr;
  // The constructor returns only after the setup function has run on the worker, so workerWindow
  // can be read here without a lock.
  LoopThread worker([&] { workerWindow = MakeWindow(workerRecorder); });
  ASSERT_NE(workerWindow, nullptr);

  // The call blocks until the worker's message loop lets the procedure run; the answer adds the
  // two parameters, 40 + 2 = 42.
  EXPECT_EQ(SendMessageW(workerWindow, kAsk, 40, 2), 42);
  const auto messages = workerRecorder.Messages();
  ASSERT_EQ(messages.back().message, kAsk);
  EXPECT_EQ(messages.back().thread, worker.Id());

  Recorder ownRecorder;
  const HWND ownWindow = MakeWindow(ownRecorder);
  // Id() is a std::thread::id and can't be compared with a Win32 thread id. The control window was
  // made on the same worker thread, so it supplies the Win32 id to compare with.
  EXPECT_EQ(GetWindowThreadProcessId(workerWindow, nullptr),
            GetWindowThreadProcessId(worker.ControlWindow(), nullptr));
  EXPECT_NE(GetWindowThreadProcessId(workerWindow, nullptr), GetWindowThreadProcessId(ownWindow, nullptr));
  DestroyWindow(ownWindow);
}

TEST(CrossThread, ThreadsSendingToEachOtherDoNotDeadlock) {
  // The worker's procedure, while the main thread waits for it, sends back to the main thread's
  // window: the main thread must run that message during its own wait.
  Recorder mainRecorder;
  mainRecorder.SetAnswer([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
  const HWND mainWindow = MakeWindow(mainRecorder);
  ASSERT_NE(mainWindow, nullptr);

  Recorder workerRecorder;
  workerRecorder.SetAnswer([](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    // wParam carries the main thread's window. That window answers 5 and this procedure adds 1, so
    // the outer send returns 6 only if both calls completed.
    return SendMessageW(reinterpret_cast<HWND>(wParam), kAskBack, 0, 0) + 1;
  });
  HWND workerWindow = nullptr;
  LoopThread worker([&] { workerWindow = MakeWindow(workerRecorder); });

  EXPECT_EQ(SendMessageW(workerWindow, kAsk, reinterpret_cast<WPARAM>(mainWindow), 0), 6);
  const auto messages = mainRecorder.Messages();
  ASSERT_EQ(messages.back().message, kAskBack);
  EXPECT_EQ(messages.back().thread, std::this_thread::get_id());
  worker.Stop();
  DestroyWindow(mainWindow);
}

TEST(CrossThread, BroadcastReachesTopLevelWindowsOfEveryThreadOnly) {
  const std::u16string name = u"MarvikUser32TestBroadcast";
  // Registered messages have numbers from 0xC000 upwards, which is above WM_USER, so the Recorder
  // keeps them.
  const UINT broadcast = RegisterWindowMessageW(winapi::WStr(name));
  ASSERT_GE(broadcast, 0xC000u);

  Recorder workerRecorder;
  HWND workerWindow = nullptr;
  LoopThread worker([&] { workerWindow = MakeWindow(workerRecorder, nullptr); });
  Recorder mainRecorder;
  const HWND topLevel = MakeWindow(mainRecorder, nullptr);
  const HWND messageOnly = MakeWindow(mainRecorder, HWND_MESSAGE);
  const HWND child = MakeWindow(mainRecorder, topLevel, WS_CHILD);
  ASSERT_TRUE(workerWindow && topLevel && messageOnly && child);

  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, broadcast, 3, 4));

  ASSERT_TRUE(workerRecorder.WaitFor(broadcast));
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, messageOnly, broadcast, broadcast, PM_REMOVE));
  // A window filter also matches the window's children, so the child is checked before topLevel;
  // otherwise a stray copy for the child could be taken as the parent's.
  EXPECT_FALSE(PeekMessageW(&msg, child, broadcast, broadcast, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, topLevel, broadcast, broadcast, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.lParam, 4);
  EXPECT_FALSE(PeekMessageW(&msg, topLevel, broadcast, broadcast, PM_REMOVE)) << "one copy per window";
  // The system may keep top-level windows of its own on the thread (an input-method window):
  // their copies go to their own procedures.
  while (PeekMessageW(&msg, nullptr, broadcast, broadcast, PM_REMOVE)) DispatchMessageW(&msg);
  // Stop joins the worker, so no more messages can be added to its record before the loop below
  // reads it.
  worker.Stop();
  for (const Received& r : workerRecorder.Messages()) {
    if (r.message != broadcast) continue;
    EXPECT_EQ(r.hwnd, workerWindow);
  }
  // This destroys the child window too; the message-only window has no such parent and needs its
  // own call.
  DestroyWindow(topLevel);
  DestroyWindow(messageOnly);
}

TEST(CrossThread, OnlyTheOwningThreadDestroysAWindow) {
  Recorder workerRecorder;
  HWND workerWindow = nullptr;
  LoopThread worker([&] { workerWindow = MakeWindow(workerRecorder); });
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(workerWindow));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(workerWindow));
}

TEST(CrossThread, AThreadsWindowsEndWithIt) {
  Recorder recorder;
  HWND window = nullptr;
  DWORD threadId = 0;
  // The thread ends without destroying its window. The join also makes its writes to window and
  // threadId visible here.
  std::thread([&] {
    window = MakeWindow(recorder, nullptr);
    threadId = GetWindowThreadProcessId(window, nullptr);
  }).join();
  ASSERT_NE(window, nullptr);

  EXPECT_FALSE(IsWindow(window));
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(window, kAsk, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  // The message queue goes with the thread, so a post to the thread id fails just as a post to the
  // window does.
  EXPECT_FALSE(PostThreadMessageW(threadId, kAsk, 0, 0));
  // Wine reports ERROR_INVALID_PARAMETER for a thread that has ended.
  EXPECT_THAT(GetLastError(), ::testing::AnyOf(static_cast<DWORD>(ERROR_INVALID_THREAD_ID),
                                               static_cast<DWORD>(ERROR_INVALID_PARAMETER)));
}

}  // namespace
