// winapi/user32/MessageQueue.h - one thread's message queue.
//
// Other threads put posted messages and sent messages into it; only the owning thread takes them
// out. Sent messages are kept apart from posted ones because they are run first and their sender
// waits for the result. The owning thread also waits here, in GetMessageW and while its own
// SendMessageW to another thread waits for the reply.
#pragma once

#include "winapi/user32/User32.h"
#include "winapi/user32/WakeFd.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace winapi::user32 {

class MessageQueue;

// A message sent from one thread to a window of another. The receiver runs it and replies into
// the sender's queue, which guards done and result.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<MessageQueue> replyTo;
  bool done = false;
  LRESULT result = 0;
};

// Which posted messages a retrieval takes (the hWnd and range arguments of GetMessageW).
struct MessageFilter {
  HWND hwnd;
  UINT min;
  UINT max;
  bool Accepts(const MSG& msg) const;
};

// The most posted messages one queue holds; further posts fail with ERROR_NOT_ENOUGH_QUOTA.
inline constexpr size_t kPostedMessageQuota = 10000;

class MessageQueue {
public:
  explicit MessageQueue(DWORD threadId) : threadId_(threadId) {}
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  DWORD ThreadId() const { return threadId_; }
  int WakeDescriptor() const { return wake_.Fd(); }

  // Any thread. 0 on success, else the error code (the queue is full, or closed).
  DWORD Post(const MSG& msg);
  // Any thread. False when the queue is closed (its thread has ended).
  bool PushSent(std::shared_ptr<SentMessage> message);
  void PostQuit(int exitCode);
  // Drops the posted messages for a window that no longer exists.
  void Purge(HWND hwnd);

  // The owner's next incoming sent message, or null.
  std::shared_ptr<SentMessage> TakeSent();

  enum class Next { Message, Empty, SentArrived };
  // The owner looks for a posted message (or WM_QUIT) that passes the filter. SentArrived: a sent
  // message is waiting and must be run first. With wait, blocks until something new arrives
  // instead of answering Empty.
  Next NextPosted(const MessageFilter& filter, bool remove, bool wait, MSG& out);

  // The sender waits in its own queue: null once the reply is in, or the next message sent to it
  // meanwhile, which it must run before waiting again.
  std::shared_ptr<SentMessage> WaitForReply(const SentMessage& pending);
  // The receiver stores the result in the sender's queue and wakes the sender.
  void Reply(SentMessage& message, LRESULT result);

  // The owning thread ends: later posts and sends fail, queued posts are dropped. Returns the sent
  // messages that were never run, for the caller to answer.
  std::vector<std::shared_ptr<SentMessage>> Close();

private:
  bool HasWorkLocked() const { return !posted_.empty() || !sent_.empty() || quitPending_; }
  void WorkArrivedLocked();
  void UpdateWakeLocked();
  bool TakePostedLocked(const MessageFilter& filter, bool remove, MSG& out);

  const DWORD threadId_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<MSG> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  bool closed_ = false;
  uint64_t arrivals_ = 0;  // counts every post, send and quit, so that a waiter sees news
  WakeFd wake_;
};

}  // namespace winapi::user32
