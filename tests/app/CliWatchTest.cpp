// tests/app/CliWatchTest.cpp - list --watch over hidraw nodes (a fake sysfs tree and FIFOs): every
// arrival it printed gets its removal, however many devices leave at once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/CliRun.h"
#include "tests/winapi/hidraw/HidrawFixture.h"

namespace {

using namespace std::chrono_literals;

// The "event" and "path" of each line of list --watch --json, counted per path.
struct TWatchEvents {
  std::map<std::string, int> Arrived, Removed;
};

std::string Field(const std::string& Line, const std::string& Name) {
  const std::string Key = "\"" + Name + "\": \"";
  const size_t At = Line.find(Key);
  if (At == std::string::npos) return {};
  const size_t Start = At + Key.size();
  return Line.substr(Start, Line.find('"', Start) - Start);
}

TWatchEvents Events(const std::string& Out) {
  TWatchEvents Events;
  std::istringstream Lines(Out);
  for (std::string Line; std::getline(Lines, Line);) {
    const std::string Event = Field(Line, "event"), Path = Field(Line, "path");
    if (Event == "arrived") ++Events.Arrived[Path];
    if (Event == "removed") ++Events.Removed[Path];
  }
  return Events;
}

// A listed device whose node refuses opens (it is being removed) while another arrives: the scan
// that the arrival brings cannot open it (not connected); once its node has gone it is removed, as a
// device object or as an interface that could not be opened.
TEST(CliWatch, ADeviceThatFailedToOpenOnItsWayOutIsRemoved) {
  hidrawtest::FakeTree Tree;
  hidrawtest::FakeHid Leaving, Coming;
  Coming.Number = 1;
  Coming.HidId = "0003:00001209:0000D00A";
  Tree.Add(Leaving);
  hidraw::Provider& Provider = hidraw::Provider::Instance();
  Provider.SetRoots(Tree.Roots());
  std::thread Changes([&] {
    std::this_thread::sleep_for(500ms);
    Tree.Linger(Leaving.Number);
    Tree.Add(Coming);
    std::this_thread::sleep_for(500ms);
    Tree.Remove(Leaving.Number);
    Tree.Remove(Coming.Number);
  });
  const TCliRun Watch = RunCli({"list", "--watch", "--json", "--seconds", "2"});
  Changes.join();
  Provider.SetRoots({});

  EXPECT_EQ(Watch.ExitCode, 0) << Watch.Notes;
  std::istringstream Lines(Watch.Out);
  std::map<std::string, std::vector<std::string>> EventsOf;  // by path: present, arrived, removed
  for (std::string Line; std::getline(Lines, Line);)
    EventsOf[Field(Line, "path")].push_back(Field(Line, "event"));
  ASSERT_EQ(EventsOf.size(), 2u) << Watch.Out;
  for (const auto& [Path, Events] : EventsOf) {
    SCOPED_TRACE(Path);
    ASSERT_FALSE(Events.empty());
    EXPECT_TRUE(Events.front() == "present" || Events.front() == "arrived") << Watch.Out;
    EXPECT_EQ(Events.back(), "removed") << Watch.Out;
  }
}

// Devices come in one burst and leave in another, each leaving a few milliseconds after the one
// before, as the kernel removes a storm of devices: the watch's scans run while some of them are
// half gone (listed, their nodes refusing opens).
TEST(CliWatch, EveryArrivalPrintedGetsItsRemovalAfterABurst) {
  constexpr uint32_t kDevices = 64;
  hidrawtest::FakeTree Tree;
  hidraw::Provider& Provider = hidraw::Provider::Instance();
  Provider.SetRoots(Tree.Roots());
  std::thread Storm([&Tree] {
    std::this_thread::sleep_for(500ms);
    for (uint32_t Number = 0; Number < kDevices; ++Number) {
      hidrawtest::FakeHid Hid;
      Hid.Number = Number;
      Hid.HidId = "0003:00001209:0000D00A";
      Tree.Add(Hid);
    }
    std::this_thread::sleep_for(1500ms);
    // A few nodes at a time refuse opens before they are removed.
    constexpr uint32_t kLingering = 3;
    for (uint32_t Step = 0; Step < kDevices + kLingering; ++Step) {
      if (Step < kDevices) Tree.Linger(Step);
      if (Step >= kLingering) Tree.Remove(Step - kLingering);
      std::this_thread::sleep_for(3ms);
    }
  });
  const TCliRun Watch = RunCli({"list", "--watch", "--json", "--seconds", "5"});
  Storm.join();
  Provider.SetRoots({});

  EXPECT_EQ(Watch.ExitCode, 0) << Watch.Notes;
  const TWatchEvents Seen = Events(Watch.Out);
  // How many of the burst a scan catches before the removals start depends on the machine's pace (a
  // sanitizer build scans slower); what must hold is that every arrival printed is followed by its
  // removal.
  EXPECT_GT(Seen.Arrived.size(), 0u) << Watch.Out;
  size_t Unmatched = 0;
  for (const auto& [Path, Count] : Seen.Arrived)
    if (Seen.Removed.count(Path) == 0 || Seen.Removed.at(Path) != Count) ++Unmatched;
  EXPECT_EQ(Unmatched, 0u) << Seen.Removed.size() << " paths removed\n" << Watch.Out;
}

}  // namespace
