// tests/winapi/user32/MessageQueueTest.cpp - posting to and retrieving from the calling thread's queue.
#include "tests/winapi/user32/TestWindows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace user32test;
using ::testing::ElementsAre;

namespace {

// The message numbers these tests post, so that a filter on them leaves out anything the system
// may post on its own.
constexpr UINT kFirst = WM_APP + 1;
// Both ends of the filter range are inclusive. WM_QUIT lies below it.
constexpr UINT kLast = WM_APP + 0x100;

// The parts of an MSG that a test can predict; the time and the cursor position are left out.
struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Gives each test a message-only window on the test's own thread. That queue outlives the fixture,
// so whatever a test leaves in it would be seen by the next one.
class MessageQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_ = MakeWindow(recorder_);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Some tests destroy the window themselves.
    if (IsWindow(window_)) DestroyWindow(window_);
    MSG msg;
    // Destroying a window drops its messages, but messages for other windows or for the thread
    // stay queued and are removed here.
    while (PeekMessageW(&msg, nullptr, kFirst, kLast, PM_REMOVE)) {
    }
  }

  // Takes every waiting test message off the queue, without dispatching.
  std::vector<Posted> TakeAll(HWND filter = nullptr) {
    std::vector<Posted> taken;
    MSG msg;
    // With a null filter this takes messages for windows and thread messages alike; a window
    // handle narrows it, and -1 selects only messages without a window.
    while (PeekMessageW(&msg, filter, kFirst, kLast, PM_REMOVE))
      taken.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
    return taken;
  }

  Recorder recorder_;
  HWND window_ = nullptr;
};

MATCHER_P2(IsPosted, hwnd, message, "") { return arg.hwnd == hwnd && arg.message == message; }

TEST_F(MessageQueueTest, PostedMessagesAreDispatchedInOrder) {
  recorder_.SetAnswer([](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return static_cast<LRESULT>(wParam) + lParam;
  });
  // Each message carries n and 10 * n, and the procedure adds them. For n = 2 that is 2 + 20 = 22,
  // the 11 * n expected from DispatchMessageW below.
  for (UINT n = 0; n < 3; ++n) ASSERT_TRUE(PostMessageW(window_, kFirst + n, n, 10 * n));

  for (UINT n = 0; n < 3; ++n) {
    MSG msg{};
    ASSERT_GT(GetMessageW(&msg, nullptr, kFirst, kLast), 0);
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.message, kFirst + n);
    EXPECT_EQ(msg.wParam, n);
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(10 * n));
    // False because these are not keyboard messages, so there is nothing to translate.
    EXPECT_FALSE(TranslateMessage(&msg));
    EXPECT_EQ(DispatchMessageW(&msg), static_cast<LRESULT>(11 * n));
  }
  EXPECT_THAT(recorder_.Numbers(), ElementsAre(WM_NCCREATE, WM_CREATE, kFirst, kFirst + 1, kFirst + 2));
}

TEST_F(MessageQueueTest, QuitComesAfterEveryPostedMessage) {
  ASSERT_TRUE(PostMessageW(window_, kFirst, 0, 0));
  // The quit is requested between two posts, yet the second post must still come out before
  // WM_QUIT.
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessageW(window_, kFirst + 1, 0, 0));

  std::vector<UINT> before;
  MSG msg{};
  BOOL result;
  // Without a filter, messages from the system may turn up and are skipped. The loop also stops on
  // -1, which is why the result is compared with 0 afterwards.
  while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0)
    if (msg.message >= kFirst && msg.message <= kLast) before.push_back(msg.message);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_THAT(before, ElementsAre(kFirst, kFirst + 1));
  // WM_QUIT is taken once.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MessageQueueTest, PeekLeavesOrTakesTheMessage) {
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_NOREMOVE));
  ASSERT_TRUE(PostMessageW(window_, kFirst, 5, 6));

  // Peeking twice shows that PM_NOREMOVE leaves the message in place: the second pass finds the
  // same one.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kFirst);
    EXPECT_EQ(msg.wParam, 5u);
  }
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_REMOVE));
  EXPECT_EQ(msg.lParam, 6);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_REMOVE));
  // Peeking dispatches nothing.
  EXPECT_THAT(recorder_.Numbers(), ElementsAre(WM_NCCREATE, WM_CREATE));
}

TEST_F(MessageQueueTest, FiltersSelectByNumberWindowAndThread) {
  // Five messages are queued, and each filter below takes its share out. Every step therefore
  // depends on what the earlier ones removed.
  Recorder otherRecorder;
  const HWND other = MakeWindow(otherRecorder);
  ASSERT_NE(other, nullptr);
  const DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  ASSERT_NE(thread, 0u);

  ASSERT_TRUE(PostMessageW(window_, kFirst, 0, 0));
  ASSERT_TRUE(PostMessageW(other, kFirst + 1, 0, 0));
  ASSERT_TRUE(PostThreadMessageW(thread, kFirst + 2, 0, 0));
  ASSERT_TRUE(PostMessageW(nullptr, kFirst + 3, 0, 0));  // hWnd 0: a thread message as well
  ASSERT_TRUE(PostMessageW(window_, kFirst + 4, 0, 0));

  MSG msg{};
  // A number filter reaches past the four older messages and takes the newest one first.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kFirst + 4, kFirst + 4, PM_REMOVE));
  EXPECT_EQ(msg.message, kFirst + 4);
  EXPECT_THAT(TakeAll(other), ElementsAre(IsPosted(other, kFirst + 1)));
  EXPECT_THAT(TakeAll(reinterpret_cast<HWND>(-1)),
              ElementsAre(IsPosted(HWND{}, kFirst + 2), IsPosted(HWND{}, kFirst + 3)));
  // By now only the first post is left, so an unfiltered read must find exactly that one.
  EXPECT_THAT(TakeAll(), ElementsAre(IsPosted(window_, kFirst)));
  DestroyWindow(other);
}

TEST_F(MessageQueueTest, MessagesForADestroyedWindowAreDropped) {
  Recorder otherRecorder;
  const HWND other = MakeWindow(otherRecorder);
  ASSERT_NE(other, nullptr);
  // The posts alternate between the two windows, so dropping the messages of one has to leave the
  // one in the middle intact.
  ASSERT_TRUE(PostMessageW(window_, kFirst, 0, 0));
  ASSERT_TRUE(PostMessageW(other, kFirst + 1, 0, 0));
  ASSERT_TRUE(PostMessageW(window_, kFirst + 2, 0, 0));
  ASSERT_TRUE(DestroyWindow(window_));

  EXPECT_THAT(TakeAll(), ElementsAre(IsPosted(other, kFirst + 1)));
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(window_, kFirst, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(other);
}

TEST_F(MessageQueueTest, AnInvalidWindowFilterFails) {
  Recorder goneRecorder;
  const HWND gone = MakeWindow(goneRecorder);
  ASSERT_TRUE(DestroyWindow(gone));
  MSG msg{};
  SetLastError(0);
  // The failure value is -1, not 0, so a loop that tests for nonzero would carry on; the loops in
  // these tests compare with > 0.
  EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Filled in by hand, because the queue would not hold a message for a window that is gone.
  MSG forGone{gone, kFirst, 0, 0, 0, {0, 0}};
  SetLastError(0);
  EXPECT_EQ(DispatchMessageW(&forGone), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageQueueTest, SendOnTheOwningThreadCallsTheProcedureDirectly) {
  // The answer is 14 * 3 = 42, and it comes back without any message loop running on this thread.
  recorder_.SetAnswer([](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wParam) * 3; });
  EXPECT_EQ(SendMessageW(window_, kFirst, 14, 0), 42);
  const auto messages = recorder_.Messages();
  ASSERT_EQ(messages.back().message, kFirst);
  EXPECT_EQ(messages.back().thread, std::this_thread::get_id());
  // Nothing was queued.
  EXPECT_TRUE(TakeAll().empty());
}

}  // namespace
