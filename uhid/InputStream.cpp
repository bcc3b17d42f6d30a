// uhid/InputStream.cpp - the stream's thread and the numbered report.
#include "uhid/InputStream.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace uhid {

InputStream::InputStream(Device& Target, Maker Make, double PerSecond, uint32_t Count, bool OwnClock)
    : FTarget(Target), FMake(std::move(Make)), FPerSecond(PerSecond), FCount(Count), FOwnClock(OwnClock) {
  // Started in the body, when the other members are initialised, because Run reads them at once.
  FThread = std::thread([this] { Run(); });
}

InputStream::~InputStream() {
  Stop();
  FThread.join();
}

void InputStream::Stop() {
  {
    // The flag is atomic, yet it is set under the lock: otherwise the change and its notify could
    // fall between the waiting thread's check and its sleep, and a paced stream would sleep on
    // until the next report is due.
    std::lock_guard Lock(FLock);
    FStop = true;
  }
  FChanged.notify_all();
}

bool InputStream::WaitDone(std::chrono::milliseconds Timeout) {
  std::unique_lock Lock(FLock);
  // A stopped stream ends with FDone too, so true does not by itself mean that FCount reports went
  // out; Sent and Refused tell.
  return FChanged.wait_for(Lock, Timeout, [this] { return FDone.load(); });
}

std::chrono::duration<double> InputStream::Elapsed() const {
  std::lock_guard Lock(FLock);
  return FLast - FStart;
}

std::chrono::duration<double> InputStream::MostLate() const {
  std::lock_guard Lock(FLock);
  return FMostLate;
}

void InputStream::Run() {
  using Clock = std::chrono::steady_clock;
  if (FOwnClock && FPerSecond > 0) {
    // Best effort: without the right the stream keeps the normal priority. A paced stream sleeps
    // between reports, so it never holds the processor for long.
    sched_param Priority{};
    Priority.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &Priority);
  }
  const Clock::time_point Start = Clock::now();
  {
    std::lock_guard Lock(FLock);
    FStart = FLast = Start;
  }
  for (uint32_t Sequence = 0; Sequence < FCount && !FStop; ++Sequence) {
    Clock::time_point Due = Start;
    if (FPerSecond > 0) {
      // Counted from Start and not from the previous report, so delays do not add up: at 1000 per
      // second, report 250 is due after 0.25 s however late 249 was.
      Due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Sequence / FPerSecond));
      std::unique_lock Lock(FLock);
      if (FChanged.wait_until(Lock, Due, [this] { return FStop.load(); })) break;
    }
    // Made and sent without the lock, so that Stop and the getters need not wait for the kernel.
    const std::vector<uint8_t> Report = FMake(Sequence);
    if (FTarget.SendInput(Report))
      ++FSent;
    else
      ++FRefused;
    const Clock::time_point Now = Clock::now();
    std::lock_guard Lock(FLock);
    FLast = Now;
    if (FPerSecond > 0) FMostLate = std::max(FMostLate, Now - Due);
  }
  std::lock_guard Lock(FLock);
  FDone = true;
  FChanged.notify_all();
}

std::vector<uint8_t> NumberedReport(uint32_t Sequence, size_t Size, int ReportId) {
  std::vector<uint8_t> Report;
  Report.reserve(Size);
  if (ReportId >= 0) Report.push_back(static_cast<uint8_t>(ReportId));
  char Head[16];
  // The modulo keeps the head at nine characters.
  std::snprintf(Head, sizeof Head, "#%07u ", static_cast<unsigned>(Sequence % 10000000));
  std::string Text = Head;
  while (Text.size() < Size) Text += std::to_string(Sequence);
  // With Size 12 and no ID, report 12 reads "#0000012 121": the repeated digits are cut where the
  // size ends.
  for (size_t I = 0; Report.size() < Size; ++I) Report.push_back(static_cast<uint8_t>(Text[I]));
  return Report;
}

}  // namespace uhid
