// winapi/hidraw/InputPump.h - one thread that reads the input reports of every open hidraw node.
//
// Internal to winapi/hidraw. The kernel keeps only a short queue of reports per open descriptor
// (about 64, newest dropped when full) and nothing while no read is pending on ours would let it
// overflow, so reports are taken from the kernel by one thread waiting in epoll on every node that
// has a handle with read access, and handed to the node's collections, whose handles keep them in
// their rings (as the system's class driver does).
//
// Taking every report the moment it arrives costs a wake-up of this thread per report, which is
// wasted while the application is behind: its reports only go to a ring. So a source whose reports
// can wait (no read is waiting for one, and its rings already hold several) is taken out of the epoll
// set and drained instead. Each source is drained often enough that the kernel's queue never holds
// more than a quarter of what it can (kReportsPerDrain) at the rate its own last drain saw (the
// reports it found since the source was last read), and at least every kMaxDrainInterval, at any
// rate a HID device sends; the first drain after a source left the set comes after
// kMinDrainInterval. A source goes back into the set only when a drain finds nothing or a read
// starts waiting (ReadStarted), so a waiting read is completed as soon as its report arrives; a
// reader that catches up with its rings between two drains without leaving a read waiting (one
// that reads every millisecond what gathered) keeps the source with the drains.
//
// A source is a descriptor plus what to do with it; it stays alive while the pump reads it, so
// removing one never races a read in progress. Every member is safe to call from any thread; OnReady
// and OnLost run on the pump's thread without any lock of the pump held.
//
// The pump can fail: the machine may refuse its epoll instance (no thread then, and Add refuses every
// source), and epoll_wait may fail, which ends its thread. Either is said once, as it happens, through
// the `failed` function given at construction ("input pump unavailable: epoll_create1: Too many open
// files (EMFILE)"), and kept (Failure): the sources watched when the thread ends hear OnPumpStopped,
// so that the reads waiting for their reports end instead of waiting forever.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hidraw {

class InputSource {
public:
  virtual ~InputSource() = default;
  virtual int Fd() const = 0;
  // The descriptor is readable: read what is there (non-blocking). Returns the reports read.
  virtual size_t OnReady() = 0;
  // The descriptor failed or hung up (the device is gone); it is no longer watched.
  virtual void OnLost() = 0;
  // Whether the reports read from the descriptor may wait for the next drain: no read waits for
  // one and the rings hold several already. Never true for a source that cannot tell.
  virtual bool ReportsCanWait() const { return false; }
  // The pump's thread has ended on a failure (InputPump::Failure): nothing is read any more.
  virtual void OnPumpStopped() {}
};

// Why the pump does not read: the text for users, and the errno value behind it.
struct PumpFailure {
  std::string Text;
  int Errno = 0;
};

class InputPump {
public:
  static constexpr size_t kReportsPerDrain = 16;
  static constexpr std::chrono::milliseconds kMinDrainInterval{1};
  static constexpr std::chrono::milliseconds kMaxDrainInterval{8};

  using FailedFunction = std::function<void(const std::string& failure)>;

  explicit InputPump(FailedFunction failed = {});
  ~InputPump();
  InputPump(const InputPump&) = delete;
  InputPump& operator=(const InputPump&) = delete;

  // Watches the source until Remove, or until it is lost. Returns a key for Remove; 0 when the source
  // cannot be watched.
  uint64_t Add(std::shared_ptr<InputSource> source);
  void Remove(uint64_t key);
  // A read started waiting for a report of the source: watch its descriptor again if it was left to
  // the drains.
  void ReadStarted(uint64_t key);
  // Why nothing is read: the pump could not start, or its thread ended on a failure. Empty while it
  // reads.
  std::optional<PumpFailure> Failure() const;

private:
  using Clock = std::chrono::steady_clock;

  struct Watched {
    std::shared_ptr<InputSource> source;
    bool inEpoll = true;  // else left to the drains
    Clock::time_point served;          // when it was last read
    Clock::duration drainEvery{};      // while left to the drains: from its last drain's rate
  };

  void Run();
  // Keeps the failure and says it; with `stopped`, the sources watched hear OnPumpStopped.
  void Fail(const std::string& call, int error, bool stopped);
  std::shared_ptr<InputSource> Find(uint64_t key);
  // Reads the source, then decides whether it stays in the epoll set. Returns the reports read.
  size_t Serve(uint64_t key);
  // Serves the sources left to the drains whose drain is due.
  void Drain();
  // The time between drains for a source that had `reports` waiting after `covered`.
  static Clock::duration NextDrainInterval(size_t reports, Clock::duration covered);
  // When the next drain is due; Clock::time_point::max() while every source is watched.
  Clock::time_point NextDrain();
  // Puts a source into the epoll set or takes it out. Under mutex_.
  void Watch(Watched& watched, uint64_t key, bool inEpoll);

  const FailedFunction failed_;
  int epollFd_ = -1;
  int stopFd_ = -1;
  std::atomic<bool> down_ = false;  // failure_ is set
  mutable std::mutex mutex_;
  std::optional<PumpFailure> failure_;  // guarded by mutex_
  std::map<uint64_t, Watched> sources_;
  uint64_t nextKey_ = 1;
  std::vector<uint64_t> draining_;  // Drain's working storage, the pump thread's only
  std::thread thread_;
};

}  // namespace hidraw
