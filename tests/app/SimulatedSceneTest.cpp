// tests/app/SimulatedSceneTest.cpp - the devices of --simulate as a program that starts late finds
// them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/SimulatedScene.h"
#include "app/cli/DirectReader.h"
#include "platform/Hid.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/sim/SimBus.h"

namespace {

// The demo board's first report waits for its reader, however long the program takes to start
// reading: the reader's first report is #0.
TEST(SimulatedScene, TheDemoBoardsFirstReportReachesALateReader) {
  winapi::ResetLoader();
  {
    TSimulatedScene Scene;
    ASSERT_TRUE(LoadHid());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a program slow to start
    sim::Bus& Bus = sim::Bus::Instance();
    const sim::DeviceId Board = Bus.Devices().front();
    std::string First;
    {
      TDirectReader Reader({{Bus.DevicePath(Board), Bus.InputReportByteLength(Board)}});
      TDirectReader::TBatch Batch;
      const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (First.empty() && std::chrono::steady_clock::now() < Until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Reader.Take(Batch);
        if (!Batch.Reports.empty())
          First.assign(Batch.Reports.front().Bytes.begin() + 1, Batch.Reports.front().Bytes.end());
      }
    }
    UnloadHid();
    EXPECT_EQ(First.c_str(), std::string("Hello from the simulated bus #0"));
  }
  winapi::ResetLoader();
}

}  // namespace
