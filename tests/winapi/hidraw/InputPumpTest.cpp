// tests/winapi/hidraw/InputPumpTest.cpp - the pump over a pipe: every byte is taken, also while the
// source is left to the periodic drains, and a source goes back to being watched when traffic stops.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "winapi/hidraw/InputPump.h"

namespace {

using namespace std::chrono_literals;

class PipeSource : public hidraw::InputSource {
public:
  PipeSource() {
    EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
  }
  ~PipeSource() override {
    close(fds_[0]);
    close(fds_[1]);
  }

  int Fd() const override { return fds_[0]; }
  size_t OnReady() override {
    size_t taken = 0;
    char byte = 0;
    while (read(fds_[0], &byte, 1) == 1) ++taken;
    taken_ += taken;
    return taken;
  }
  void OnLost() override {}
  bool ReportsCanWait() const override { return canWait_; }

  void Send() { ASSERT_EQ(write(fds_[1], "r", 1), 1); }
  size_t Taken() const { return taken_; }
  void SetCanWait(bool canWait) { canWait_ = canWait; }

  // Waits until `count` bytes were taken, or 10 s have passed.
  bool WaitTaken(size_t count) const {
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      if (taken_ >= count) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

private:
  int fds_[2] = {-1, -1};
  std::atomic<size_t> taken_ = 0;
  std::atomic<bool> canWait_ = false;
};

TEST(InputPump, TakesEveryReportWhetherTheSourceIsWatchedOrLeftToTheDrains) {
  for (const bool canWait : {false, true}) {
    SCOPED_TRACE(canWait ? "reports can wait" : "reports are taken at once");
    hidraw::InputPump pump;
    auto source = std::make_shared<PipeSource>();
    source->SetCanWait(canWait);
    ASSERT_NE(pump.Add(source), 0u);
    for (size_t sent = 1; sent <= 200; ++sent) {
      source->Send();
      if (sent % 20 == 0) std::this_thread::sleep_for(200us);
    }
    EXPECT_TRUE(source->WaitTaken(200)) << source->Taken() << " of 200";

    // Traffic has stopped: a source that was left to the drains is watched again, so a report
    // that comes much later is still taken.
    std::this_thread::sleep_for(hidraw::InputPump::kMaxDrainInterval * 5);
    source->Send();
    EXPECT_TRUE(source->WaitTaken(201)) << source->Taken() << " of 201";
  }
}

}  // namespace
