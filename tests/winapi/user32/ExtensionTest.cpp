// tests/winapi/user32/ExtensionTest.cpp - the queue's wake descriptor, the device-change broadcast
// and C++ exceptions from window procedures: what our user32 offers beyond the Win32 contract.
// Also the posted-message quota, which the system documents but Wine does not enforce.
#include "tests/winapi/user32/TestWindows.h"
#include "winapi/user32/DeviceChangeBroadcast.h"
#include "winapi/user32/QueueWakeFd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <stdexcept>

using namespace user32test;

namespace {

// Checks the descriptor that reports waiting messages, the device-change broadcast, exceptions
// leaving window procedures, the posted-message quota and the answer a sender gets when the
// receiver ends. The descriptor tests poll it, then use PeekMessageW to take or run what woke it,
// and expect it to be quiet once nothing is left. The exception tests share a Recorder whose
// answer throws for kFirst, and then check that the queue, the window and the waiting sender are
// still in order. Tests that send from a second thread must let the receiving thread retrieve
// messages before they join the sender.
constexpr UINT kFirst = WM_APP + 1;
constexpr UINT kLast = WM_APP + 0x100;

// Returns true only when poll reports input on the descriptor; a time-out, an error or another
// event alone gives false. A timeoutMs of 0 checks the present state without waiting.
bool Readable(int fd, int timeoutMs) {
  pollfd watched{fd, POLLIN, 0};
  return poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN) != 0;
}

class WakeFdTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_ = MakeWindow(recorder_);
    ASSERT_NE(window_, nullptr);
    // Asked on the thread that made the window, since the descriptor belongs to the calling
    // thread's queue. The fixture does not close it.
    fd_ = winapi::MessageQueueWakeFd();
    ASSERT_GE(fd_, 0);
    MSG msg;
    // Empties the queue without dispatching, so that a later wake-up can only come from what the
    // test itself does.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    ASSERT_FALSE(Readable(fd_, 0));
  }
  void TearDown() override { DestroyWindow(window_); }

  Recorder recorder_;
  HWND window_ = nullptr;
  int fd_ = -1;
};

TEST_F(WakeFdTest, PostFromAnotherThreadMakesItReadableUntilTheQueueIsEmpty) {
  // Joining the poster first means both messages are queued before the checks, which makes the
  // count of waiting messages certain.
  std::thread([this] {
    PostMessageW(window_, kFirst, 0, 0);
    PostMessageW(window_, kFirst + 1, 0, 0);
  }).join();
  EXPECT_TRUE(Readable(fd_, 5000));
  // Asking again gives the same descriptor, so a caller may keep watching the one it has.
  EXPECT_EQ(winapi::MessageQueueWakeFd(), fd_);

  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(Readable(fd_, 0)) << "one message is still waiting";
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(Readable(fd_, 0)) << "peeking without removing leaves it waiting";
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kFirst + 1);
  EXPECT_FALSE(Readable(fd_, 0));
}

TEST_F(WakeFdTest, QuitMakesItReadable) {
  // Nothing is posted here: the pending quit alone has to wake the descriptor, and taking WM_QUIT
  // has to quiet it again.
  PostQuitMessage(3);
  EXPECT_TRUE(Readable(fd_, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_FALSE(Readable(fd_, 0));
}

TEST_F(WakeFdTest, AnOutsideLoopRunsMessagesSentFromAnotherThread) {
  // The main thread waits on the descriptor alone, as the Qt loop does, and PeekMessageW runs the
  // sent message.
  recorder_.SetAnswer([](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wParam) + 1; });
  std::promise<LRESULT> reply;
  auto replied = reply.get_future();
  // SendMessageW needs a thread of its own, because it blocks until the main thread runs the
  // message; the answer is 41 + 1 = 42.
  std::thread sender([&] { reply.set_value(SendMessageW(window_, kFirst, 41, 0)); });

  ASSERT_TRUE(Readable(fd_, 5000));
  MSG msg;
  // The call returns false, yet the window procedure has run inside it. The join must come after
  // this, or each thread would wait for the other.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "sent messages are run, not returned";
  sender.join();
  EXPECT_EQ(replied.get(), 42);
  EXPECT_EQ(recorder_.Messages().back().thread, std::this_thread::get_id());
  EXPECT_FALSE(Readable(fd_, 0));
}

TEST(DeviceChangeBroadcast, PostsDevNodesChangedToTopLevelWindowsOfEveryThread) {
  Recorder workerRecorder;
  HWND workerWindow = nullptr;
  LoopThread worker([&] { workerWindow = MakeWindow(workerRecorder, nullptr); });
  Recorder recorder;
  const HWND topLevel = MakeWindow(recorder, nullptr);
  const HWND messageOnly = MakeWindow(recorder, HWND_MESSAGE);
  const HWND child = MakeWindow(recorder, topLevel, WS_CHILD);
  ASSERT_TRUE(workerWindow && topLevel && messageOnly && child);

  // Unlike a plain HWND_BROADCAST post, the call takes no arguments; the checks below fix the
  // message and both parameters it must deliver.
  winapi::BroadcastDeviceNodesChanged();

  ASSERT_TRUE(workerRecorder.WaitFor(WM_DEVICECHANGE));
  MSG msg{};
  // No filter is used, so this also checks that nothing else is waiting ahead of the broadcast on
  // the main thread.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, topLevel);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_DEVICECHANGE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(DBT_DEVNODES_CHANGED));
  EXPECT_EQ(msg.lParam, 0);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "nothing for message-only or child windows";
  // The record is read after the join, when it can no longer grow.
  worker.Stop();
  for (const Received& r : workerRecorder.Messages()) {
    if (r.message != WM_DEVICECHANGE) continue;
    EXPECT_EQ(r.hwnd, workerWindow);
    EXPECT_EQ(r.wParam, static_cast<WPARAM>(DBT_DEVNODES_CHANGED));
    EXPECT_EQ(r.lParam, 0);
  }
  DestroyWindow(topLevel);
  DestroyWindow(messageOnly);
}

// Window procedures here are C++: an exception from one reaches the caller of DispatchMessageW (or
// SendMessageW, CreateWindowExW), and the queue and the window table stay usable.
class ThrowingProcedureTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Only kFirst throws. The creation and destruction messages still go to DefWindowProcW, so
    // SetUp and TearDown work as usual.
    recorder_.SetAnswer([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == kFirst) throw std::runtime_error("from the window procedure");
      return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    window_ = MakeWindow(recorder_);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  Recorder recorder_;
  HWND window_ = nullptr;
};

TEST_F(ThrowingProcedureTest, DispatchLetsTheExceptionThroughAndTheQueueGoesOn) {
  ASSERT_TRUE(PostMessageW(window_, kFirst, 0, 0));
  ASSERT_TRUE(PostMessageW(window_, kFirst + 1, 0, 0));
  MSG msg{};
  ASSERT_GT(GetMessageW(&msg, nullptr, kFirst, kLast), 0);
  // GetMessageW has already removed the message, so the exception can't cause it to be delivered
  // again; the next GetMessageW finds kFirst + 1.
  EXPECT_THROW(DispatchMessageW(&msg), std::runtime_error);

  ASSERT_GT(GetMessageW(&msg, nullptr, kFirst, kLast), 0);
  EXPECT_EQ(msg.message, kFirst + 1);
  DispatchMessageW(&msg);
  EXPECT_EQ(recorder_.Numbers().back(), kFirst + 1);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_REMOVE));
}

// One throw has two effects: the exception surfaces from PeekMessageW on the receiving thread, and
// the sender on the other thread is released with a result of 0.
TEST_F(ThrowingProcedureTest, ASentMessageThatThrowsStillAnswersItsSender) {
  std::promise<LRESULT> reply;
  auto replied = reply.get_future();
  // The promise is fulfilled only when SendMessageW returns, so a sender left unanswered would
  // block the join below.
  std::thread sender([&] { reply.set_value(SendMessageW(window_, kFirst, 0, 0)); });
  MSG msg{};
  EXPECT_THROW(
      {
        while (replied.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
          PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      },
      std::runtime_error);
  sender.join();
  EXPECT_EQ(replied.get(), 0);
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(ThrowingProcedureTest, CreationThatThrowsLeavesNoWindow) {
  const std::u16string name = u"MarvikUser32TestThrowsOnCreate";
  WNDCLASSW windowClass{};
  // This class needs its own procedure with no Recorder. WM_NCCREATE passes through to
  // DefWindowProcW, so the window is already partly created when WM_CREATE throws.
  windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CREATE) throw std::runtime_error("refused");
    return DefWindowProcW(hwnd, message, wParam, lParam);
  };
  windowClass.lpszClassName = winapi::WStr(name);
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  // The exception travels out of CreateWindowExW, so the caller never gets a handle it could
  // destroy; the cleanup has to happen inside the call.
  EXPECT_THROW(CreateWindowExW(0, winapi::WStr(name), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
               std::runtime_error);
  // No window of the class is left behind.
  EXPECT_TRUE(UnregisterClassW(winapi::WStr(name), nullptr));
}

// The loop tries up to 10001 posts, so it ends at the first refusal or one past the quota; a count
// of exactly 10000 means that post number 10001 failed.
TEST(PostMessage, AQueueHoldsAtMostTenThousandPostedMessages) {
  constexpr int kQuota = 10000;
  Recorder recorder;
  const HWND window = MakeWindow(recorder);
  ASSERT_NE(window, nullptr);
  int posted = 0;
  while (posted < kQuota + 1 && PostMessageW(window, kFirst, 0, 0)) ++posted;
  EXPECT_EQ(posted, kQuota);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_REMOVE));
  EXPECT_TRUE(PostMessageW(window, kFirst, 0, 0)) << "room again once one is taken";
  DestroyWindow(window);
  // One message was taken and one added, so 10000 were still queued; destroying their window must
  // drop them.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kFirst, kLast, PM_REMOVE));
}

TEST(SendMessage, ASenderIsAnsweredWhenTheReceivingThreadEnds) {
  // The receiver creates its window and ends, without running messages, once the send is queued.
  Recorder recorder;
  std::promise<HWND> created;
  auto window = created.get_future();
  std::thread receiver([&] {
    created.set_value(MakeWindow(recorder));
    // Waits for the send to arrive without calling PeekMessageW, which would run it. After 10
    // seconds the thread ends even if nothing came.
    Readable(winapi::MessageQueueWakeFd(), 10000);
  });
  const HWND hwnd = window.get();
  // The thread's end has to release this call; otherwise the join below would never be reached.
  EXPECT_EQ(SendMessageW(hwnd, kFirst, 0, 0), 0);
  receiver.join();
  EXPECT_FALSE(IsWindow(hwnd));
  // DefWindowProcW could also have answered 0, so the record is what shows that the procedure
  // never ran for this message.
  for (const Received& r : recorder.Messages()) EXPECT_NE(r.message, kFirst);
}

}  // namespace
