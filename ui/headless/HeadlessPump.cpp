// ui/headless/HeadlessPump.cpp - the headless message loop.
//
// Work comes from two places: the main thread's winapi message queue (the HID controller's hidden
// window receives its device-change messages there) and the TThread::Synchronize queue, whose
// wake-ups this pump turns into a wait object of its own. The loop waits for either, then runs the
// synchronized calls and a bounded batch of messages, so a flood of one never starves the other,
// and checks for termination after every callout.
//
// Linux: poll() on the queue's wake descriptor and an eventfd. Windows: MsgWaitForMultipleObjectsEx
// on an event.
#include <cstdio>
#include <string>

#include "rtl/MainThread.h"
#include "rtl/Utf16.h"
#include "ui/Application.h"
#include "winapi/Windows.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "winapi/user32/QueueWakeFd.h"
#endif

namespace ui::headless {

namespace {

// Messages dispatched per pass before synchronized calls get their turn again.
constexpr int MessagesPerPass = 64;

#ifdef _WIN32

// An auto-reset event that the synchronize hook sets.
class TWakeSignal {
public:
  TWakeSignal() : FEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!FEvent) throw Exception(u"Cannot create the message loop's wake event");
  }
  ~TWakeSignal() { CloseHandle(FEvent); }
  TWakeSignal(const TWakeSignal&) = delete;
  TWakeSignal& operator=(const TWakeSignal&) = delete;

  void Signal() noexcept { SetEvent(FEvent); }
  void Clear() noexcept {}  // auto-reset: the wait consumed it
  void Wait() noexcept {
    MsgWaitForMultipleObjectsEx(1, &FEvent, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

private:
  HANDLE FEvent;
};

#else

// An eventfd that the synchronize hook writes, polled together with the winapi queue's descriptor.
class TWakeSignal {
public:
  TWakeSignal() : FFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), FQueueFd(winapi::MessageQueueWakeFd()) {
    if (FFd < 0) throw Exception(u"Cannot create the message loop's wake descriptor");
  }
  ~TWakeSignal() { close(FFd); }
  TWakeSignal(const TWakeSignal&) = delete;
  TWakeSignal& operator=(const TWakeSignal&) = delete;

  void Signal() noexcept {
    const std::uint64_t One = 1;
    [[maybe_unused]] const ssize_t Written = write(FFd, &One, sizeof One);
  }
  void Clear() noexcept {
    std::uint64_t Count = 0;
    [[maybe_unused]] const ssize_t Read = read(FFd, &Count, sizeof Count);
  }
  void Wait() noexcept {
    pollfd Fds[2] = {{FFd, POLLIN, 0}, {FQueueFd, POLLIN, 0}};
    const nfds_t Count = FQueueFd >= 0 ? 2 : 1;
    while (poll(Fds, Count, -1) < 0 && errno == EINTR) {
    }
  }

private:
  int FFd;
  int FQueueFd;
};

#endif

class THeadlessPump final : public IPump {
public:
  explicit THeadlessPump(TApplication& App) : FApp(App) {
    SetWakeMainThread([this] { FWake.Signal(); });
  }
  ~THeadlessPump() override { SetWakeMainThread({}); }
  THeadlessPump(const THeadlessPump&) = delete;
  THeadlessPump& operator=(const THeadlessPump&) = delete;

  void Run() override {
    while (!FApp.Terminated()) {
      ProcessMessages();
      if (FApp.Terminated()) return;
      FWake.Wait();
    }
  }

  // Terminate runs on the main thread, inside a callout of Run, which checks the flag next.
  void Quit() override { FWake.Signal(); }

  void ProcessMessages() override {
    FWake.Clear();
    Guarded(nullptr, [] { CheckSynchronize(); });
    if (FApp.Terminated()) return;
    DispatchMessages();
  }

  void ShowException(const Exception& E) override {
    const std::string Text = Utf16ToUtf8(E.Message()) + "\n";
    std::fputs(Text.c_str(), stderr);
    std::fflush(stderr);
  }

private:
  void DispatchMessages() {
    MSG Msg;
    for (int I = 0; I < MessagesPerPass && !FApp.Terminated(); ++I) {
      if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return;
      if (Msg.message == WM_QUIT) {
        FApp.Terminate();
        return;
      }
      TranslateMessage(&Msg);
      Guarded(nullptr, [&Msg] { DispatchMessageW(&Msg); });
    }
    // More messages may be waiting: come round again without sleeping.
    FWake.Signal();
  }

  TApplication& FApp;
  TWakeSignal FWake;
};

}  // namespace

std::unique_ptr<IPump> CreateHeadlessPump(TApplication& App) { return std::make_unique<THeadlessPump>(App); }

}  // namespace ui::headless
