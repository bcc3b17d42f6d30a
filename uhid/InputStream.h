// uhid/InputStream.h - numbered input reports sent to a uhid device at a chosen rate.
//
// A stream sends reports 0, 1, 2 ... Count-1 from a thread of its own, report i due at i / PerSecond
// seconds after the start. A stream that falls behind (the thread was not scheduled) sends the
// reports that are due at once, so the average rate holds; PerSecond 0 sends as fast as the kernel
// takes them. A report the kernel refuses (the device does not exist at that moment) is counted and
// skipped: the numbers stay those of the schedule, so a reader sees the gap.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "uhid/UhidDevice.h"

namespace uhid {

class InputStream {
public:
  // Makes the whole report number Sequence, report-ID byte first when the device has IDs.
  using Maker = std::function<std::vector<uint8_t>(uint32_t Sequence)>;

  // OwnClock: a paced stream's thread runs at real-time priority where it may (as root), so that it
  // sends on schedule as a device does, whatever the readers on the same processors do; without it
  // a reader that takes much of the processor also slows the stream down.
  InputStream(Device& Target, Maker Make, double PerSecond, uint32_t Count, bool OwnClock = false);
  // Stops the stream (the report being sent is finished) and waits for its thread.
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  void Stop();
  // Waits until every report was sent or refused; false when the time ran out.
  bool WaitDone(std::chrono::milliseconds Timeout);
  // Whether every report was sent or refused, without a lock: a reader's loop may ask after every
  // report without slowing the stream down.
  [[nodiscard]] bool Done() const noexcept { return FDone; }

  [[nodiscard]] uint32_t Sent() const noexcept { return FSent; }
  [[nodiscard]] uint32_t Refused() const noexcept { return FRefused; }
  // From the first report to the last one handed to the kernel.
  [[nodiscard]] std::chrono::duration<double> Elapsed() const;
  // The most a report was handed to the kernel after it was due: how far the stream fell behind its
  // schedule, which tells a reader's loss from a machine too busy to keep the rate.
  [[nodiscard]] std::chrono::duration<double> MostLate() const;

private:
  void Run();

  Device& FTarget;
  Maker FMake;
  double FPerSecond;
  uint32_t FCount;
  bool FOwnClock;
  std::atomic<uint32_t> FSent{0};
  std::atomic<uint32_t> FRefused{0};
  std::atomic<bool> FStop{false};
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::atomic<bool> FDone{false};
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLast;
  std::chrono::steady_clock::duration FMostLate{};
  std::thread FThread;
};

// A report of Size bytes that carries its sequence number as text, readable where a program shows
// the report as characters: "#0000012 " then the sequence's digits repeated, after the report-ID
// byte when ReportId is not negative. Two different numbers give different reports.
std::vector<uint8_t> NumberedReport(uint32_t Sequence, size_t Size, int ReportId = -1);

}  // namespace uhid
