// winapi/user32/MessageQueue.cpp - one thread's message queue.
#include "winapi/user32/MessageQueue.h"

#include "winapi/base/WinError.h"

#include <algorithm>
#include <chrono>

namespace winapi::user32 {

namespace {

DWORD TickCount() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; compare two
  // stamps by unsigned subtraction.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool MessageFilter::Accepts(const MSG& msg) const {
  const bool anyNumber = min == 0 && max == 0;
  if (!anyNumber && (msg.message < min || msg.message > max)) return false;
  if (hwnd == nullptr) return true;
  // The value -1 asks for messages posted to the thread itself, which carry no window.
  if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return msg.hwnd == nullptr;
  return msg.hwnd == hwnd;
}

DWORD MessageQueue::Post(const MSG& msg) {
  std::lock_guard lock(mutex_);
  if (closed_) return ERROR_INVALID_THREAD_ID;
  // The quota covers posted messages only; sent messages and a pending quit are not counted.
  if (posted_.size() >= kPostedMessageQuota) return ERROR_NOT_ENOUGH_QUOTA;
  posted_.push_back(msg);
  posted_.back().time = TickCount();
  posted_.back().pt = POINT{0, 0};
  WorkArrivedLocked();
  return 0;
}

bool MessageQueue::PushSent(std::shared_ptr<SentMessage> message) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  sent_.push_back(std::move(message));
  WorkArrivedLocked();
  return true;
}

void MessageQueue::PostQuit(int exitCode) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  // The quit is a flag, not a queue entry: a second call before retrieval replaces the exit code,
  // and one WM_QUIT comes out.
  quitPending_ = true;
  quitCode_ = exitCode;
  WorkArrivedLocked();
}

void MessageQueue::Purge(HWND hwnd) {
  std::lock_guard lock(mutex_);
  std::erase_if(posted_, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
  UpdateWakeLocked();
}

std::shared_ptr<SentMessage> MessageQueue::TakeSent() {
  std::lock_guard lock(mutex_);
  if (sent_.empty()) return nullptr;
  auto message = std::move(sent_.front());
  sent_.pop_front();
  UpdateWakeLocked();
  return message;
}

MessageQueue::Next MessageQueue::NextPosted(const MessageFilter& filter, bool remove, bool wait, MSG& out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The caller has to take the message with TakeSent, run it, and then call again.
    if (!sent_.empty()) return Next::SentArrived;
    if (TakePostedLocked(filter, remove, out)) {
      UpdateWakeLocked();
      return Next::Message;
    }
    UpdateWakeLocked();
    if (!wait) return Next::Empty;
    // Messages the filter rejects stay queued, so waiting for a non-empty queue would spin.
    // Waiting for the count to change sleeps until something new arrives, and reading it under the
    // lock misses no arrival.
    const uint64_t seen = arrivals_;
    changed_.wait(lock, [&] { return arrivals_ != seen; });
  }
}

bool MessageQueue::TakePostedLocked(const MessageFilter& filter, bool remove, MSG& out) {
  const auto found = std::find_if(posted_.begin(), posted_.end(),
                                  [&](const MSG& msg) { return filter.Accepts(msg); });
  if (found != posted_.end()) {
    out = *found;
    if (remove) posted_.erase(found);
    return true;
  }
  // WM_QUIT comes only once no other message passes the filter, whenever the quit was asked for.
  if (!quitPending_) return false;
  const MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, TickCount(), POINT{0, 0}};
  const bool anyNumber = filter.min == 0 && filter.max == 0;
  if (!anyNumber && (WM_QUIT < filter.min || WM_QUIT > filter.max)) return false;
  out = quit;
  if (remove) quitPending_ = false;
  return true;
}

std::shared_ptr<SentMessage> MessageQueue::WaitForReply(const SentMessage& pending) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return pending.done || !sent_.empty(); });
  // A finished reply wins over waiting sent messages, which stay queued for the next retrieval.
  if (pending.done) return nullptr;
  auto message = std::move(sent_.front());
  sent_.pop_front();
  UpdateWakeLocked();
  return message;
}

void MessageQueue::Reply(SentMessage& message, LRESULT result) {
  // This must run on the sender's queue, message.replyTo: WaitForReply reads done under that
  // queue's mutex and sleeps on its condition variable.
  std::lock_guard lock(mutex_);
  message.done = true;
  message.result = result;
  changed_.notify_all();
}

std::vector<std::shared_ptr<SentMessage>> MessageQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  posted_.clear();
  quitPending_ = false;
  // The senders of these may still be in WaitForReply, so the caller has to answer each one or
  // they go on waiting.
  std::vector<std::shared_ptr<SentMessage>> unanswered(sent_.begin(), sent_.end());
  sent_.clear();
  UpdateWakeLocked();
  return unanswered;
}

void MessageQueue::WorkArrivedLocked() {
  ++arrivals_;
  wake_.Signal();
  changed_.notify_all();
}

void MessageQueue::UpdateWakeLocked() {
  // The wake descriptor is drained only when no work is left, so messages a filter passed over
  // keep it signalled.
  if (!HasWorkLocked()) wake_.Drain();
}

}  // namespace winapi::user32
