// tests/app/CliReportRequestsTest.cpp - feature get and input get against devices that answer short,
// leave during the request or never answer. On the simulated bus, each command on a session whose
// device the test has set up first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/ReportRequest.h"
#include "tests/app/CliRun.h"
#include "winapi/sim/SimBus.h"

namespace {

using namespace std::chrono_literals;

// The scene's demo board (04d8:fe12): 64-byte feature and input reports, no report IDs.
sim::DeviceId DemoBoard() {
  sim::Bus& Bus = sim::Bus::Instance();
  for (const sim::DeviceId Id : Bus.Devices())
    if (Bus.DevicePath(Id).find(u"vid_04d8&pid_fe12") != std::u16string::npos) return Id;
  ADD_FAILURE() << "no demo board";
  return 0;
}

// Runs the command on a session of its own once Prepare has set the scene's devices up, as the
// program runs it (its error on Notes with the program's prefix).
TCliRun RunPrepared(std::vector<std::string_view> Args, const std::function<void(sim::DeviceId)>& Prepare) {
  const TParsedCommandLine Parsed = ParseCommandLine(Args);
  EXPECT_EQ(Parsed.Error, "");
  TCliRun Result;
  if (!Parsed.Options.Subcommand) return Result;
  const TCliCommand& Command = *Parsed.Options.Subcommand;
  std::FILE* Out = std::tmpfile();
  std::FILE* Notes = std::tmpfile();
  {
    TCliSession Session(Command);
    Prepare(DemoBoard());
    try {
      Result.ExitCode = RunReportCommand(Session, Command, Out, Notes);
    } catch (const ECliError& E) {
      std::fprintf(Notes, "marvik-hid-tester: %s\n", E.what());
      Result.ExitCode = E.ExitCode();
    }
  }
  Result.Out = ReadAll(Out);
  Result.Notes = ReadAll(Notes);
  std::fclose(Out);
  std::fclose(Notes);
  return Result;
}

class CliReportRequests : public testing::Test {
protected:
  void SetUp() override { sim::Bus::Instance().Reset(); }
};

// The bytes the device answered, and a notice that the system's buffer has zeros after them.
TEST_F(CliReportRequests, AShortAnswerIsShownAsAnswered) {
  struct TCase {
    std::vector<std::string_view> Args;
    std::vector<uint8_t> Answer;
    std::string Out;
    std::string Notes;
  };
  const TCase Cases[] = {
      {{"feature", "get", "--simulate", "04d8:fe12", "0"},
       {0x00, 0x11, 0x22},
       "11 22\n",
       "marvik-hid-tester: the device answered 3 of the 65 bytes of its feature report 0 (report ID byte "
       "included); "
       "the system's buffer of 65 bytes has zeros after them\n"},
      {{"input", "get", "--simulate", "04d8:fe12", "0", "--json"},
       {0x00, 0x41},
       "{\"report_id\": 0, \"data\": \"41\", \"bytes\": [65]}\n",
       "marvik-hid-tester: the device answered 2 of the 65 bytes of its input report 0 (report ID byte "
       "included); "
       "the system's buffer of 65 bytes has zeros after them\n"},
  };
  for (const TCase& Case : Cases) {
    const bool Feature = Case.Args[0] == "feature";
    const TCliRun Result = RunPrepared(Case.Args, [&](sim::DeviceId Board) {
      Feature ? sim::Bus::Instance().SetFeatureReport(Board, Case.Answer)
              : sim::Bus::Instance().SetInputReport(Board, Case.Answer);
    });
    EXPECT_EQ(Result.ExitCode, 0) << Result.Notes;
    EXPECT_EQ(Result.Out, Case.Out);
    EXPECT_EQ(Result.Notes, Case.Notes);
  }
  // A whole answer needs no word.
  const TCliRun Whole =
      RunPrepared({"feature", "get", "--simulate", "04d8:fe12", "0"}, [](sim::DeviceId Board) {
        std::vector<uint8_t> Report(65, 0x5a);
        Report[0] = 0;
        sim::Bus::Instance().SetFeatureReport(Board, Report);
      });
  EXPECT_EQ(Whole.ExitCode, 0) << Whole.Notes;
  EXPECT_EQ(Whole.Out.size(), 64u * 3);
  EXPECT_EQ(Whole.Notes, "");
}

// A device pulled out while it is asked: the request ends with its departure, said as such.
TEST_F(CliReportRequests, ADeviceThatLeavesDuringTheRequestWasUnplugged) {
  std::thread Unplugger;
  const TCliRun Result =
      RunPrepared({"feature", "get", "--simulate", "04d8:fe12", "0"}, [&](sim::DeviceId Board) {
        sim::Bus& Bus = sim::Bus::Instance();
        sim::DeviceFaults Faults;
        Faults.ReportRequestsUnanswered = true;
        Bus.SetFaults(Board, Faults);
        Unplugger = std::thread([Board, &Bus] {
          while (Bus.IsPlugged(Board) && Bus.Counters(Board).UnansweredRequests == 0)
            std::this_thread::sleep_for(1ms);
          Bus.Unplug(Board);
        });
      });
  Unplugger.join();
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Notes,
            "marvik-hid-tester: the device gave no feature report 0: the device was unplugged\n");
  EXPECT_EQ(Result.Out, "");
}

// A device that never answers: the command ends at its time limit while the request still waits
// (a watchdog unplugs the device, which ends the request, only if the command has not ended by then).
TEST_F(CliReportRequests, ACommandEndsAtItsTimeoutWhileTheDeviceKeepsSilent) {
  std::atomic<sim::DeviceId> Board{0};
  std::promise<void> Ended;
  std::atomic<bool> Unplugged{false};
  std::thread Watchdog([&, Done = Ended.get_future()] {
    if (Done.wait_for(10s) == std::future_status::ready) return;
    Unplugged = true;
    sim::Bus::Instance().Unplug(Board);
  });
  const TCliRun Result = RunPrepared({"feature", "get", "--simulate", "04d8:fe12", "0", "--timeout", "200"},
                                     [&](sim::DeviceId Id) {
                                       Board = Id;
                                       sim::DeviceFaults Faults;
                                       Faults.ReportRequestsUnanswered = true;
                                       sim::Bus::Instance().SetFaults(Id, Faults);
                                     });
  Ended.set_value();
  Watchdog.join();
  EXPECT_FALSE(Unplugged) << "the command waited for the device beyond its time limit";
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Notes, "marvik-hid-tester: the device gave no feature report 0 within 200 ms\n");
  EXPECT_EQ(Result.Out, "");
  // The request left behind ends once the device goes.
  sim::Bus::Instance().Unplug(Board);
  for (int Look = 0; Look < 1000 && ReportRequestsLeftRunning(); ++Look) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(ReportRequestsLeftRunning());
}

}  // namespace
