// tests/app/CliJsonTest.cpp - the subcommands' JSON, read back by a strict JSON reader, and
// list --watch seeing devices of the simulated bus come and go.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app/CommandLine.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "tests/app/CliRun.h"
#include "tests/app/JsonValue.h"
#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SimBus.h"

namespace {

class CliJson : public testing::Test {
protected:
  void SetUp() override { sim::Bus::Instance().Reset(); }
};

TEST_F(CliJson, ListHasHidapisKeysAndWhatItLacks) {
  const TCliRun Run = RunCli({"list", "--simulate", "--json"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Notes;
  const TJson List = ParseJson(Run.Out);
  ASSERT_EQ(List.Kind, TJson::TKind::Array);
  ASSERT_EQ(List.Array.size(), 3u);
  const TJson& Board = List.Array[0];
  EXPECT_EQ(Board["index"].Number, 1);
  EXPECT_EQ(Board["vendor_id"].Number, 0x04D8);
  EXPECT_EQ(Board["product_id"].Number, 0xFE12);
  EXPECT_EQ(Board["release_number"].Number, 0x0100);
  EXPECT_EQ(Board["serial_number"].String, "SIM-0001");
  EXPECT_EQ(Board["manufacturer_string"].String, "Marvik Labs");
  EXPECT_EQ(Board["product_string"].String, "Marvik HID Demo Board");
  EXPECT_EQ(Board["usage_page"].Number, 0xFF00);
  EXPECT_EQ(Board["usage"].Number, 1);
  EXPECT_EQ(Board["interface_number"].Number, -1);  // no "&mi_" in the simulated paths
  EXPECT_EQ(Board["bus_type"].Number, 1);           // USB, as the node's service HidUsb says
  EXPECT_EQ(Board["bus_name"].String, "USB");
  EXPECT_EQ(Board["path"].String.substr(0, 8), "\\\\?\\hid#");
  EXPECT_EQ(Board["open_error"].Kind, TJson::TKind::Null);
  EXPECT_EQ(List.Array[2]["open_error"].String, "Access is denied.");

  // Filters keep each interface's number in the whole list.
  const TJson Keyboard = ParseJson(RunCli({"list", "--simulate", "--json", "--usage-page", "1", "--usage=6"}).Out);
  ASSERT_EQ(Keyboard.Array.size(), 1u);
  EXPECT_EQ(Keyboard.Array[0]["index"].Number, 3);
  EXPECT_EQ(ParseJson(RunCli({"list", "--simulate", "--json", "1209"}).Out).Array.size(), 2u);
  EXPECT_EQ(ParseJson(RunCli({"list", "--simulate", "--json", "1209:0001"}).Out).Array.size(), 1u);
  EXPECT_EQ(RunCli({"list", "--simulate", "abcd"}).Out, "No HID devices.\n");
}

TEST_F(CliJson, ListBriefIsOneLinePerInterface) {
  const TCliRun Run = RunCli({"list", "--simulate", "-b"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Notes;
  EXPECT_EQ(Run.Out.substr(0, Run.Out.find('\n') + 1),
            "#1  04d8:fe12  ff00:0001  USB  Marvik Labs Marvik HID Demo Board  (Vendor Specific 0xff00: Usage 0x0001)\n")
      << Run.Out;
  int Lines = 0;
  for (const char C : Run.Out) Lines += C == '\n';
  EXPECT_EQ(Lines, 3);
  EXPECT_NE(Run.Out.find("#3  1209:0002  0001:0006  USB  "), std::string::npos);
  EXPECT_NE(Run.Out.find("[cannot open: Access is denied.]\n"), std::string::npos);
}

TEST_F(CliJson, ReadGivesOneObjectPerReportWithoutAnInventedId) {
  const TCliRun Run = RunCli({"read", "--simulate", "04d8:fe12", "-n", "2", "--json", "--decode"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Notes;
  const std::vector<TJson> Reports = ParseJsonLines(Run.Out);
  ASSERT_EQ(Reports.size(), 2u);
  for (const TJson& Report : Reports) {
    EXPECT_GE(Report["time"].Number, 0);
    EXPECT_EQ(Report["report_id"].Number, 0);
    // The demo board has no report IDs: its 64 bytes as sent, "Hello ..." first.
    EXPECT_EQ(Report["data"].String.substr(0, 10), "48656c6c6f");
    ASSERT_EQ(Report["bytes"].Array.size(), 64u);
    EXPECT_EQ(Report["bytes"].Array[0].Number, 0x48);
    ASSERT_EQ(Report["decoded"].Array.size(), 1u);
    EXPECT_EQ(Report["decoded"].Array[0].String.substr(0, 40), "Vendor Specific 0xff00: Usage 0x0002 = 6");
  }
  EXPECT_LE(Reports[0]["time"].Number, Reports[1]["time"].Number);

  // The text form: the same bytes, no ID byte in front.
  const TCliRun Text = RunCli({"read", "--simulate", "04d8:fe12", "-n", "1"});
  EXPECT_NE(Text.Out.find("  48 65 6c 6c 6f 20"), std::string::npos) << Text.Out;
}

TEST_F(CliJson, ReadEndsAfterTheTimeoutWithoutReports) {
  // The mouse sends nothing: the read ends, failing, once 300 ms have passed without a report.
  const auto Start = std::chrono::steady_clock::now();
  const TCliRun Run = RunCli({"read", "--simulate", "1209:0001", "--timeout", "300", "--seconds", "20"});
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_EQ(Run.Out, "");
  EXPECT_NE(Run.Notes.find("marvik-hid-tester: no input report within 300 ms\n"), std::string::npos) << Run.Notes;
  // Reports that keep coming keep it going until --count.
  EXPECT_EQ(RunCli({"read", "--simulate", "04d8:fe12", "--timeout", "2000", "-n", "2"}).ExitCode, 0);
}

TEST_F(CliJson, FeatureAndInputGet) {
  const TCliRun Feature = RunCli({"feature", "get", "--simulate", "04d8:fe12", "0", "--json", "--timeout", "5000"});
  ASSERT_EQ(Feature.ExitCode, 0) << Feature.Notes;
  const TJson Report = ParseJson(Feature.Out);
  EXPECT_EQ(Report["report_id"].Number, 0);
  EXPECT_EQ(Report["bytes"].Array.size(), 64u);  // the feature report without the system's ID byte
  EXPECT_EQ(Report["data"].String, std::string(128, '0'));

  // A device that answers an input report request (64 bytes, no report IDs), plugged in while the
  // session runs: the scene of --simulate starts with a bus of its own.
  const TCliCommand Command = *ParseCommandLine(std::vector<std::string_view>{"input", "get", "--simulate", "1209:0042", "0", "-j"})
                                   .Options.Subcommand;
  TCliSession Session(Command);
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x0042;
  Spec.ReportDescriptor = sim::VendorDescriptor();
  std::vector<uint8_t> Answer(65, 0);
  Answer[1] = 0xAB;
  Answer[64] = 0x01;
  Spec.InputReports[0] = Answer;
  sim::Bus::Instance().Plug(Spec);
  Session.Run(2, [&] {
    for (const TDeviceEntry& Entry : Session.Devices())
      if (Entry.ProductID == 0x0042) return true;
    return false;
  });
  std::FILE* Out = std::tmpfile();
  std::FILE* Notes = std::tmpfile();
  ASSERT_EQ(RunReportCommand(Session, Command, Out, Notes), 0) << ReadAll(Notes);
  const TJson Got = ParseJson(ReadAll(Out));
  std::fclose(Out);
  std::fclose(Notes);
  EXPECT_EQ(Got["report_id"].Number, 0);
  ASSERT_EQ(Got["bytes"].Array.size(), 64u);  // as the device sent it: no ID byte in front
  EXPECT_EQ(Got["bytes"].Array[0].Number, 0xAB);
  EXPECT_EQ(Got["bytes"].Array[63].Number, 0x01);
  EXPECT_EQ(Got["data"].String, "ab" + std::string(124, '0') + "01");
}

TEST_F(CliJson, DescriptorItemsAndCaps) {
  const TCliRun Run = RunCli({"descriptor", "--simulate", "1209:0001", "--json"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Notes;
  const TJson Descriptor = ParseJson(Run.Out);
  EXPECT_EQ(Descriptor["vendor_id"].Number, 0x1209);
  EXPECT_EQ(Descriptor["product_string"].String, "Simulated Mouse");
  EXPECT_EQ(Descriptor["descriptor"].String.substr(0, 8), "05010902");
  EXPECT_EQ(Descriptor["error"].Kind, TJson::TKind::Null);
  const std::vector<TJson>& Items = Descriptor["items"].Array;
  ASSERT_EQ(Items.size(), 26u);
  EXPECT_EQ(Items[0]["offset"].Number, 0);
  EXPECT_EQ(Items[0]["bytes"].String, "0501");
  EXPECT_EQ(Items[2]["text"].String, "Collection (Application)");
  EXPECT_EQ(Items[3]["depth"].Number, 1);
  ASSERT_EQ(Descriptor["collections"].Array.size(), 1u);
  const TJson& Caps = Descriptor["collections"].Array[0];
  EXPECT_EQ(Caps["usage"].Number, 2);
  EXPECT_EQ(Caps["input_report_length"].Number, 4);
  ASSERT_EQ(Caps["input"]["buttons"].Array.size(), 1u);
  EXPECT_EQ(Caps["input"]["buttons"].Array[0]["usage_max"].Number, 3);
  ASSERT_EQ(Caps["input"]["values"].Array.size(), 2u);
  EXPECT_EQ(Caps["input"]["values"].Array[0]["logical_min"].Number, -127);
  EXPECT_EQ(Caps["link_collections"].Array.size(), 2u);

  // A descriptor file: an array, one object per descriptor, with its fault.
  const std::string File = testing::TempDir() + "cli-json-broken.hex";
  std::ofstream(File) << "05 01 09 02 a1 01 c0 c0\n";
  const TCliRun Broken = RunCli({"descriptor", "--file", File, "--json"});
  EXPECT_EQ(Broken.ExitCode, 1);
  const TJson Array = ParseJson(Broken.Out);
  ASSERT_EQ(Array.Array.size(), 1u);
  EXPECT_NE(Array.Array[0]["error"].String.find("at offset 0x0007"), std::string::npos) << Broken.Out;
}

// list --watch: what is there, then each arrival and removal, with its time, as JSON lines.
TEST_F(CliJson, ListWatchSeesADeviceArriveAndLeave) {
  std::thread Plugger([] {
    using namespace std::chrono_literals;
    sim::Bus& Bus = sim::Bus::Instance();
    std::this_thread::sleep_for(600ms);
    sim::DeviceSpec Spec;
    Spec.VendorID = 0x1209;
    Spec.ProductID = 0x0042;
    Spec.Product = u"Watched Arrival";
    Spec.ReportDescriptor = sim::VendorDescriptor();
    const sim::DeviceId Id = Bus.Plug(Spec);
    std::this_thread::sleep_for(600ms);
    Bus.Unplug(Id);
  });
  const TCliRun Run = RunCli({"list", "--simulate", "--watch", "--json", "--seconds", "3", "1209"});
  Plugger.join();
  ASSERT_EQ(Run.ExitCode, 0) << Run.Notes;
  const std::vector<TJson> Events = ParseJsonLines(Run.Out);
  ASSERT_EQ(Events.size(), 4u) << Run.Out;  // the filter leaves out the demo board
  EXPECT_EQ(Events[0]["event"].String, "present");
  EXPECT_EQ(Events[1]["event"].String, "present");
  EXPECT_EQ(Events[2]["event"].String, "arrived");
  EXPECT_EQ(Events[2]["device"]["product_string"].String, "Watched Arrival");
  EXPECT_EQ(Events[2]["device"]["product_id"].Number, 0x42);
  EXPECT_EQ(Events[3]["event"].String, "removed");
  EXPECT_EQ(Events[3]["device"]["path"].String, Events[2]["device"]["path"].String);
  for (const TJson& Event : Events) EXPECT_EQ(Event["time"].String.size(), std::string("2026-12-17T21:50:01.123Z").size());
  EXPECT_LE(Events[2]["time"].String, Events[3]["time"].String);

  // The text form says the same in one line each.
  sim::Bus::Instance().Reset();
  const TCliRun Text = RunCli({"list", "--simulate", "--watch", "-s", "0"});
  EXPECT_NE(Text.Out.find("Z  present  04d8:fe12  ff00:0001  USB  Marvik Labs Marvik HID Demo Board"), std::string::npos)
      << Text.Out;
}

}  // namespace
