// tests/app/CliRefusedDescriptorTest.cpp - a hidraw node whose report descriptor the kernel took and
// the HID parser refuses: list shows it with the parser's fault and offset, list --watch sees it come
// and go, read says why it cannot be used, and descriptor decodes its bytes with the fault. On a fake
// sysfs tree.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/CliRun.h"
#include "tests/app/JsonValue.h"
#include "tests/winapi/hidraw/HidrawFixture.h"

namespace {

// A three-button mouse whose Usage Minimum (3) is above its Usage Maximum (1). The parser resolves the
// usages at the Input item that follows, at offset 0x14, and refuses the descriptor there.
const std::vector<uint8_t> kReversedUsageRange = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x03,
                                                  0x29, 0x01, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01,
                                                  0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0xC0};

const std::string kFault = "a Minimum is above its Maximum, or on another page";
const std::string kOpenError =
    "A device attached to the system is not functioning. (report descriptor refused at "
    "offset 0x0014: " +
    kFault + "; on Windows such a device does not start)";

class CliRefusedDescriptor : public testing::Test {
protected:
  CliRefusedDescriptor() {
    Broken.HidId = "0003:00001209:0000D00B";
    Broken.Name = "Broken Mouse";
    Broken.Descriptor = kReversedUsageRange;
  }
  void SetUp() override { Provider.SetRoots(Tree.Roots()); }
  void TearDown() override { Provider.SetRoots({}); }

  hidrawtest::FakeTree Tree;
  hidrawtest::FakeHid Broken;
  hidraw::Provider& Provider = hidraw::Provider::Instance();
};

TEST_F(CliRefusedDescriptor, ListShowsTheNodeWithTheParsersFault) {
  Tree.Add(Broken);
  const TCliRun Text = RunCli({"list"});
  EXPECT_EQ(Text.ExitCode, 0) << Text.Notes;
  EXPECT_EQ(Text.Out.rfind("#1  1209:d00b  ", 0), 0u) << Text.Out;
  EXPECT_NE(Text.Out.find("\n    cannot open   " + kOpenError + "\n"), std::string::npos) << Text.Out;

  const TCliRun Json = RunCli({"list", "--json"});
  EXPECT_EQ(Json.ExitCode, 0) << Json.Notes;
  const TJson Devices = ParseJson(Json.Out);
  ASSERT_EQ(Devices.Array.size(), 1u) << Json.Out;
  EXPECT_EQ(Devices.Array[0]["vendor_id"].Number, 0x1209);
  EXPECT_EQ(Devices.Array[0]["product_id"].Number, 0xD00B);
  EXPECT_EQ(Devices.Array[0]["open_error"].String, kOpenError);

  // A command that needs the device says why it cannot have it.
  const TCliRun Read = RunCli({"read", "1209:d00b", "--count", "1"});
  EXPECT_EQ(Read.ExitCode, 1);
  EXPECT_EQ(Read.Notes, "marvik-hid-tester: the HID device 1209:d00b cannot be opened: " + kOpenError + "\n");
}

// The system's copy of the descriptor, decoded item by item up to the end, and the parser's verdict
// with the offset of the item it refused.
TEST_F(CliRefusedDescriptor, DescriptorDecodesTheBytesAndNamesTheFault) {
  Tree.Add(Broken);
  const TCliRun Text = RunCli({"descriptor", "1209:d00b"});
  EXPECT_EQ(Text.ExitCode, 1) << Text.Notes;
  EXPECT_EQ(Text.Out.rfind("Report descriptor of 1209:d00b, 29 bytes; the device cannot be opened: " +
                               kOpenError + "\n0000  05 01 ",
                           0),
            0u)
      << Text.Out;
  EXPECT_NE(Text.Out.find("\n0008  19 03           "), std::string::npos) << Text.Out;
  EXPECT_NE(Text.Out.find("\n0014  81 02           "), std::string::npos) << Text.Out;
  EXPECT_NE(Text.Out.find("\n001c  c0              End Collection\n"), std::string::npos) << Text.Out;
  EXPECT_TRUE(Text.Out.ends_with("\nError: the HidP services refuse it: " + kFault + " (at offset 0x0014)\n"))
      << Text.Out;

  const TCliRun Raw = RunCli({"descriptor", "1209:d00b", "--raw"});
  EXPECT_EQ(Raw.ExitCode, 0) << Raw.Notes;
  EXPECT_EQ(Raw.Out,
            "05 01 09 02 a1 01 05 09 19 03 29 01 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 c0\n");

  const TCliRun Json = RunCli({"descriptor", "1209:d00b", "--json"});
  EXPECT_EQ(Json.ExitCode, 1) << Json.Notes;
  const TJson Object = ParseJson(Json.Out);
  EXPECT_EQ(Object["vendor_id"].Number, 0x1209);
  EXPECT_EQ(Object["open_error"].String, kOpenError);
  EXPECT_EQ(Object["descriptor"].String, "05010902a10105091903290115002501950375018102950175058101c0");
  EXPECT_EQ(Object["items"].Array.size(), 15u);
  EXPECT_EQ(Object["error"].String, "the HidP services refuse it: " + kFault + " (at offset 0x0014)");
  EXPECT_TRUE(Object["collections"].Array.empty());
}

// A USB device's node address is its USB device number, which is not its hidraw number: the
// descriptor is the one of the node that has the interface.
TEST_F(CliRefusedDescriptor, DescriptorReadsTheNodeOfTheInterfaceNotOfItsUsbAddress) {
  hidrawtest::FakeHid Board;  // hidraw0 on USB device 1-1, address 5
  hidrawtest::FakeHid Other;  // hidraw5
  Other.Number = 5;
  Other.HidId = "0003:00001209:00000005";
  Other.Descriptor = hidrawtest::kReportIdDescriptor;
  Tree.Add(Board);
  Tree.Add(Other);
  const auto Usb = Tree.Sys() / "devices" / "pci0000:00" / "usb1" / "1-1";
  hidrawtest::FakeTree::Write(Usb / "busnum", "1\n");
  hidrawtest::FakeTree::Write(Usb / "devnum", "5\n");
  const TCliRun Raw = RunCli({"descriptor", "04d8:fe12", "--raw"});
  EXPECT_EQ(Raw.ExitCode, 0) << Raw.Notes;
  EXPECT_EQ(
      Raw.Out,
      "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 09 02 95 40 81 02 09 03 95 08 91 02 09 04 95 08 b1 02 c0\n");
}

TEST_F(CliRefusedDescriptor, ListWatchSeesTheNodeArriveAndLeave) {
  std::thread Plugger([this] {
    using namespace std::chrono_literals;
    std::this_thread::sleep_for(600ms);
    Tree.Add(Broken);
    std::this_thread::sleep_for(600ms);
    Tree.Remove(Broken.Number);
  });
  const TCliRun Run = RunCli({"list", "--watch", "--json", "--seconds", "3"});
  Plugger.join();
  ASSERT_EQ(Run.ExitCode, 0) << Run.Notes;
  const std::vector<TJson> Events = ParseJsonLines(Run.Out);
  ASSERT_EQ(Events.size(), 2u) << Run.Out;
  EXPECT_EQ(Events[0]["event"].String, "arrived");
  EXPECT_EQ(Events[0]["device"]["product_id"].Number, 0xD00B);
  EXPECT_EQ(Events[0]["device"]["open_error"].String, kOpenError);
  EXPECT_EQ(Events[1]["event"].String, "removed");
  EXPECT_EQ(Events[1]["device"]["path"].String, Events[0]["device"]["path"].String);
}

}  // namespace
