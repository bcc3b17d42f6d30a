// tests/vm/UsbTest.cpp - the controller and the tester on real USB HID devices: a composite gadget of
// the test's own on dummy_hcd (a vendor interface and a keyboard interface with two top-level
// collections, strings in two languages, a serial) and qemu's USB keyboard and tablet on the emulated
// xHCI controller. Runs as root in the VM of tools/vm, started with --usb-device usb-kbd,id=kbd and
// --usb-device usb-tablet,id=tablet.
#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Hid.h"
#include "tests/vm/TesterCommand.h"
#include "tests/vm/UsbDevices.h"
#include "tests/vm/VmFixture.h"

namespace vm_test {
namespace {

constexpr uint16_t kVid = 0x04D8, kPid = 0xFE12, kRelease = 0x0102;

// The keyboard interface: kTwoCollections with the keyboard's LED output report (report ID 1, five
// LEDs and three bits of padding) before the keyboard collection's end.
std::vector<uint8_t> KeyboardAndConsumer() {
  std::vector<uint8_t> Descriptor = kTwoCollections;
  const std::vector<uint8_t> Leds = {
      0x05, 0x08,  // Usage Page (LEDs)
      0x19, 0x01,  // Usage Minimum (1)
      0x29, 0x05,  // Usage Maximum (5)
      0x25, 0x01,  // Logical Maximum (1)
      0x75, 0x01,  // Report Size (1)
      0x95, 0x05,  // Report Count (5)
      0x91, 0x02,  // Output (Data, Variable, Absolute)
      0x95, 0x03,  // Report Count (3)
      0x91, 0x01,  // Output (Constant)
  };
  const auto KeyboardEnd = std::find(Descriptor.begin(), Descriptor.end(), 0xC0);
  Descriptor.insert(KeyboardEnd, Leds.begin(), Leds.end());
  return Descriptor;
}

// Interface 0: 64-byte vendor reports without IDs, no OUT endpoint, so that output and feature reports
// both reach the gadget as SET_REPORT. Interface 1: the keyboard (ID 1) and consumer control (ID 2),
// its LED report through the OUT endpoint. English strings first, German ones second.
usb_test::GadgetSpec CompositeSpec() {
  usb_test::GadgetSpec Spec;
  Spec.VendorID = kVid;
  Spec.ProductID = kPid;
  Spec.Release = kRelease;
  Spec.Strings = {{0x0409, "Marvik Labs", "USB Test Board", "SN-USB-42"},
                  {0x0407, "Marvik Labor", "USB-Testplatine", "SN-USB-42"}};
  Spec.Functions = {{sim::VendorDescriptor(64), 64, 0, 0, false}, {KeyboardAndConsumer(), 8, 0, 0, true}};
  return Spec;
}

std::vector<std::u16string> Items(const TStrings& List) {
  std::vector<std::u16string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) Result.push_back(List[I]);
  return Result;
}

// The part of a device path between the product ID and the instance: "&mi_01&col02", "" for none.
std::u16string PathParts(const std::u16string& Path) {
  const size_t Pid = Path.find(u"&pid_");
  if (Pid == std::u16string::npos) return u"?";
  const size_t Start = Pid + 9, End = Path.find(u'#', Start);
  return Path.substr(Start, End - Start);
}

std::string Narrow(const std::u16string& Text) { return {Text.begin(), Text.end()}; }

// The kernel's hidraw add and remove events, with the time each came, from the uevent netlink socket.
class KernelEvents {
public:
  KernelEvents() : FSocket(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT)) {
    sockaddr_nl Address{};
    Address.nl_family = AF_NETLINK;
    Address.nl_groups = 1;
    bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
    timeval Wait{0, 100000};
    setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
    FThread = std::thread([this] { Run(); });
  }
  ~KernelEvents() {
    FStop = true;
    FThread.join();
    close(FSocket);
  }

  struct Event {
    bool Add;
    std::string DevPath;
    Clock::time_point At;
  };
  std::vector<Event> Take() {
    std::lock_guard Lock(FMutex);
    return std::exchange(FEvents, {});
  }

private:
  void Run() {
    char Buffer[8192];
    while (!FStop) {
      const ssize_t Got = recv(FSocket, Buffer, sizeof Buffer - 1, 0);
      if (Got <= 0) continue;
      const Clock::time_point At = Clock::now();
      Buffer[Got] = 0;
      // "ACTION@DEVPATH", then NAME=VALUE strings.
      const std::string Header(Buffer);
      const bool Add = Header.rfind("add@", 0) == 0, Remove = Header.rfind("remove@", 0) == 0;
      if ((!Add && !Remove) || Header.find("/hidraw/hidraw") == std::string::npos) continue;
      std::lock_guard Lock(FMutex);
      FEvents.push_back({Add, Header.substr(Header.find('@') + 1), At});
    }
  }

  int FSocket;
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<Event> FEvents;
  std::thread FThread;
};

// What the controller shows of one interface of the composite gadget.
struct TInterface {
  std::u16string Parts;  // of the path: "&mi_00", "&mi_01&col01"...
  USAGE UsagePage, Usage;
  uint16_t InputBytes, OutputBytes, FeatureBytes;
  std::u16string HardwareId0, HardwareId1;
  bool operator==(const TInterface&) const = default;
};

void PrintTo(const TInterface& I, std::ostream* Out) {
  char Text[128];
  std::snprintf(Text, sizeof Text, " %04X:%04X in %u out %u feature %u ", I.UsagePage, I.Usage, I.InputBytes,
                I.OutputBytes, I.FeatureBytes);
  *Out << "{" << Narrow(I.Parts) << Text << Narrow(I.HardwareId0) << " " << Narrow(I.HardwareId1) << "}";
}

class UsbTest : public VmTest {
protected:
  void SetUp() override {
    VmTest::SetUp();
    Gadget = std::make_unique<usb_test::Gadget>(CompositeSpec());
  }
  void TearDown() override {
    VmTest::TearDown();
    Gadget.reset();
  }

  // The gadget's interfaces, once all three are there.
  std::vector<THidDevice*> WaitForInterfaces(size_t Count = 3) {
    std::vector<THidDevice*> Found;
    PumpUntil([&] {
      Found = DevicesWithIds(kVid, kPid);
      return Found.size() >= Count;
    }, 20s);
    return Found;
  }

  // The checked-out interface whose path has these parts; null when there is none.
  THidDevice* CheckOutInterface(const std::u16string& Parts) {
    for (THidDevice* Dev : DevicesWithIds(kVid, kPid))
      if (PathParts(Dev->PnPInfo()->DevicePath()) == Parts && Dev->CheckOut()) return Dev;
    return nullptr;
  }

  std::unique_ptr<usb_test::Gadget> Gadget;
};

// One interface per top-level collection of each USB interface, with the system's path and ID parts:
// &mi_NN for the interface of a composite device, then &colNN where the interface has several
// collections; each with the caps of its own collection and the USB device's identity and strings.
TEST_F(UsbTest, CompositeGadgetInterfacesWithTheirPathsIdsAndCaps) {
  MakeController();
  const std::vector<THidDevice*> Found = WaitForInterfaces();
  ASSERT_EQ(Found.size(), 3u);
  std::vector<TInterface> Seen;
  for (THidDevice* Dev : Found) {
    ASSERT_TRUE(Dev->CheckOut());
    EXPECT_EQ(Dev->Attributes().VersionNumber, kRelease);
    EXPECT_EQ(Dev->VendorName(), u"Marvik Labs");
    EXPECT_EQ(Dev->ProductName(), u"USB Test Board");
    EXPECT_EQ(Dev->SerialNumber(), u"SN-USB-42");
    const HIDP_CAPS Caps = Dev->Caps();
    const THidPnPInfo& Info = *Dev->PnPInfo();
    const std::vector<std::u16string> HardwareIds = Items(Info.HardwareID());
    Seen.push_back({PathParts(Info.DevicePath()), Caps.UsagePage, Caps.Usage, Caps.InputReportByteLength,
                    Caps.OutputReportByteLength, Caps.FeatureReportByteLength,
                    HardwareIds.size() > 0 ? HardwareIds[0] : u"", HardwareIds.size() > 1 ? HardwareIds[1] : u""});
    EXPECT_EQ(Info.DevicePath().rfind(u"\\\\?\\hid#vid_04d8&pid_fe12&", 0), 0u) << Narrow(Info.DevicePath());
    Ctl->CheckIn(Dev);
  }
  std::sort(Seen.begin(), Seen.end(), [](const TInterface& A, const TInterface& B) { return A.Parts < B.Parts; });
  EXPECT_EQ(Seen, (std::vector<TInterface>{
                      {u"&mi_00", 0xFF00, 0x0001, 65, 65, 65, u"HID\\VID_04D8&PID_FE12&REV_0102&MI_00",
                       u"HID\\VID_04D8&PID_FE12&MI_00"},
                      {u"&mi_01&col01", 0x0001, 0x0006, 8, 2, 0, u"HID\\VID_04D8&PID_FE12&REV_0102&MI_01&Col01",
                       u"HID\\VID_04D8&PID_FE12&MI_01&Col01"},
                      {u"&mi_01&col02", 0x000C, 0x0001, 3, 0, 0, u"HID\\VID_04D8&PID_FE12&REV_0102&MI_01&Col02",
                       u"HID\\VID_04D8&PID_FE12&MI_01&Col02"},
                  }));
}

// The language list is the device's string descriptor 0, read through usbfs: both languages, in the
// device's order; the strings are the first language's.
TEST_F(UsbTest, BothLanguagesAndTheSerialComeFromTheDevice) {
  MakeController();
  const std::vector<THidDevice*> Found = WaitForInterfaces();
  ASSERT_EQ(Found.size(), 3u);
  for (THidDevice* Dev : Found) {
    ASSERT_TRUE(Dev->CheckOut());
    EXPECT_EQ(Items(Dev->LanguageStrings()),
              (std::vector<std::u16string>{u"English (United States)", u"German (Germany)"}));
    EXPECT_EQ(Dev->SerialNumber(), u"SN-USB-42");
    ASSERT_TRUE(Dev->OpenFile());
    WCHAR Languages[64] = {};
    ASSERT_TRUE(HidD_GetIndexedString(Dev->HidFileHandle(), 0, Languages, sizeof Languages));
    EXPECT_EQ(Languages[0], 0x0409);
    EXPECT_EQ(Languages[1], 0x0407);
    EXPECT_EQ(Languages[2], 0);
    Ctl->CheckIn(Dev);
  }
}

// An output report written to the vendor interface and a feature report set on it arrive at the
// gadget as sent (without the 0 of a device without IDs); the keyboard's LED report, through the OUT
// endpoint, with its report ID.
TEST_F(UsbTest, OutputAndFeatureReportsReachTheGadget) {
  MakeController();
  ASSERT_EQ(WaitForInterfaces().size(), 3u);
  usb_test::GadgetNode Vendor(Gadget->DeviceNode(0)), Keyboard(Gadget->DeviceNode(1));
  ASSERT_TRUE(Vendor.IsOpen() && Keyboard.IsOpen()) << Gadget->DeviceNode(0) << " " << Gadget->DeviceNode(1);

  THidDevice* Dev = CheckOutInterface(u"&mi_00");
  if (!Dev) Dev = CheckOutInterface(u"");  // before the interface part
  ASSERT_NE(Dev, nullptr);
  std::vector<uint8_t> Output(65);
  for (size_t I = 1; I < Output.size(); ++I) Output[I] = static_cast<uint8_t>(I * 3);
  ASSERT_TRUE(Dev->SetOutputReport(Output));
  EXPECT_EQ(Vendor.Read(64, 5000), std::vector<uint8_t>(Output.begin() + 1, Output.end()));

  std::vector<uint8_t> Written = Output;
  Written[1] = 0xA5;
  DWORD Count = 0;
  ASSERT_TRUE(Dev->OpenFile());
  ASSERT_TRUE(Dev->WriteFile(Written.data(), 65, Count));
  EXPECT_EQ(Count, 65u);
  EXPECT_EQ(Vendor.Read(64, 5000), std::vector<uint8_t>(Written.begin() + 1, Written.end()));

  std::vector<uint8_t> Feature(65);
  for (size_t I = 1; I < Feature.size(); ++I) Feature[I] = static_cast<uint8_t>(0xF0 ^ I);
  const bool FeatureSet = Dev->SetFeature(Feature);
  const std::vector<uint8_t> FeatureSeen = Vendor.Read(64, 5000);
  std::printf("vm_usb: feature set %s, the gadget read %zu bytes\n", FeatureSet ? "succeeded" : "failed",
              FeatureSeen.size());
  EXPECT_TRUE(FeatureSet);
  EXPECT_EQ(FeatureSeen, std::vector<uint8_t>(Feature.begin() + 1, Feature.end()));
  // usb_f_hid answers GET_REPORT by itself, with zeros: it does not ask its user space.
  std::vector<uint8_t> Got(65, 0xEE);
  const bool FeatureGot = Dev->GetFeature(Got);
  std::printf("vm_usb: feature get %s:", FeatureGot ? "succeeded" : "failed");
  for (size_t I = 0; I < 8; ++I) std::printf(" %02x", Got[I]);
  std::printf(" ...\n");
  Ctl->CheckIn(Dev);

  THidDevice* Kbd = CheckOutInterface(u"&mi_01&col01");
  if (!Kbd) Kbd = CheckOutInterface(u"&col01");  // before the interface part
  ASSERT_NE(Kbd, nullptr);
  std::vector<uint8_t> Leds{1, 0x05};
  ASSERT_TRUE(Kbd->OpenFile());
  ASSERT_TRUE(Kbd->WriteFile(Leds.data(), 2, Count));
  EXPECT_EQ(Keyboard.Read(8, 5000), Leds);
  Ctl->CheckIn(Kbd);
}

// ---- unplug and plug ----

struct TPlug {
  bool Arrival;
  THidDevice* Dev;
  std::u16string Path;
  Clock::time_point At;
};

class UsbHotPlug : public UsbTest {
protected:
  void SetUp() override {
    UsbTest::SetUp();
    MakeController();
    Ctl->SetOnArrival(THidPlugEvent::Bind<&UsbHotPlug::Arrived>(this));
    Ctl->SetOnRemoval(THidPlugEvent::Bind<&UsbHotPlug::Removed>(this));
  }
  void Arrived(THidDevice* Dev) { Events.push_back({true, Dev, Dev->PnPInfo()->DevicePath(), Clock::now()}); }
  void Removed(THidDevice* Dev) { Events.push_back({false, Dev, Dev->PnPInfo()->DevicePath(), Clock::now()}); }

  size_t Count(bool Arrival, const std::u16string& Prefix) const {
    return std::count_if(Events.begin(), Events.end(), [&](const TPlug& E) {
      return E.Arrival == Arrival && E.Path.rfind(Prefix, 0) == 0;
    });
  }

  // Waits for Expected arrivals or removals of devices whose paths start with Prefix; then the
  // delays from each kernel event (hidraw add or remove, in time order) to each notice (in time order).
  bool Wait(bool Arrival, const std::u16string& Prefix, size_t Expected, std::vector<double>& Delays) {
    const bool Done = PumpUntil([&] { return Count(Arrival, Prefix) >= Expected; }, 20s);
    PumpUntil([] { return false; }, 300ms);  // anything more that comes is a fault
    std::vector<KernelEvents::Event> Kernel = Uevents.Take();
    std::erase_if(Kernel, [&](const KernelEvents::Event& E) { return E.Add != Arrival; });
    std::vector<Clock::time_point> Noticed;
    for (const TPlug& E : Events)
      if (E.Arrival == Arrival && E.Path.rfind(Prefix, 0) == 0) Noticed.push_back(E.At);
    for (size_t I = 0; I < std::min(Kernel.size(), Noticed.size()); ++I)
      Delays.push_back(Milliseconds(Noticed[I] - Kernel[I].At));
    return Done;
  }

  static void Report(const char* What, std::vector<double> Delays) {
    if (Delays.empty()) return;
    std::sort(Delays.begin(), Delays.end());
    std::printf("vm_usb_hotplug: %s ms min=%.1f median=%.1f max=%.1f (%zu interfaces) goal=100\n", What,
                Delays.front(), Delays[Delays.size() / 2], Delays.back(), Delays.size());
  }

  KernelEvents Uevents;
  std::vector<TPlug> Events;
};

// An unplug takes every interface of the composite device away, a plug brings them all back; each
// notice's delay after the kernel's event is printed (the goal is 100 ms). A checked-out interface
// reads again once checked out after the plug.
TEST_F(UsbHotPlug, TheCompositeGadgetLeavesAndComesBackWhole) {
  const std::u16string Prefix = u"\\\\?\\hid#vid_04d8&pid_fe12";
  ASSERT_TRUE(PumpUntil([&] { return Count(true, Prefix) >= 3 || DevicesWithIds(kVid, kPid).size() >= 3; }, 20s));
  PumpUntil([] { return false; }, 300ms);
  Uevents.Take();
  std::vector<double> Removals, Arrivals;
  for (int Round = 0; Round < 3; ++Round) {
    Events.clear();
    Gadget->Unplug();
    ASSERT_TRUE(Wait(false, Prefix, 3, Removals)) << "round " << Round;
    EXPECT_EQ(Count(false, Prefix), 3u);
    EXPECT_EQ(Count(true, Prefix), 0u);
    EXPECT_TRUE(DevicesWithIds(kVid, kPid).empty());
    Events.clear();
    Gadget->Plug();
    ASSERT_TRUE(Wait(true, Prefix, 3, Arrivals)) << "round " << Round;
    EXPECT_EQ(Count(true, Prefix), 3u);
    EXPECT_EQ(Count(false, Prefix), 0u);
  }
  Report("removal", Removals);
  Report("arrival", Arrivals);
  for (double Delay : Removals) EXPECT_LT(Delay, 2000.0);
  for (double Delay : Arrivals) EXPECT_LT(Delay, 2000.0);

  // Reading after the plug: the vendor interface, checked out again, gets the gadget's input reports.
  THidDevice* Dev = CheckOutInterface(u"&mi_00");
  if (!Dev) Dev = CheckOutInterface(u"");
  ASSERT_NE(Dev, nullptr);
  std::vector<std::vector<uint8_t>> Reports;
  struct TRecorder {
    std::vector<std::vector<uint8_t>>* Into;
    void Data(THidDevice*, uint8_t ReportID, const void* Data, uint16_t Size) {
      std::vector<uint8_t> Report{ReportID};
      Report.insert(Report.end(), static_cast<const uint8_t*>(Data), static_cast<const uint8_t*>(Data) + Size);
      Into->push_back(std::move(Report));
    }
  } Recorder{&Reports};
  Dev->SetOnData(THidDataEvent::Bind<&TRecorder::Data>(&Recorder));
  ASSERT_TRUE(PumpUntil([&] { return Dev->HidOverlappedRead() != INVALID_HANDLE_VALUE; }));
  usb_test::GadgetNode Vendor(Gadget->DeviceNode(0));
  std::vector<uint8_t> Input(64);
  for (size_t I = 0; I < Input.size(); ++I) Input[I] = static_cast<uint8_t>(I + 7);
  ASSERT_TRUE(Vendor.Write(Input));
  ASSERT_TRUE(PumpUntil([&] { return !Reports.empty(); }, 5s)) << "no report after the plug";
  std::vector<uint8_t> Expected{0};
  Expected.insert(Expected.end(), Input.begin(), Input.end());
  EXPECT_EQ(Reports.front(), Expected);
  Dev->SetOnData({});
  Ctl->CheckIn(Dev);
}

// qemu's keyboard, unplugged and plugged through qemu's monitor: a real USB disconnect and connect.
TEST_F(UsbHotPlug, QemusKeyboardLeavesAndComesBack) {
  const std::u16string Prefix = u"\\\\?\\hid#vid_0627&pid_0001";
  ASSERT_TRUE(PumpUntil([&] { return DevicesWithIds(0x0627, 0x0001).size() >= 2; }, 20s));
  PumpUntil([] { return false; }, 300ms);
  Uevents.Take();
  std::vector<double> Removals, Arrivals;
  for (int Round = 0; Round < 2; ++Round) {
    Events.clear();
    ASSERT_EQ(usb_test::QemuUsb("unplug", "kbd"), "");
    ASSERT_TRUE(Wait(false, Prefix, 1, Removals));
    EXPECT_EQ(Count(false, Prefix), 1u);
    Events.clear();
    ASSERT_EQ(usb_test::QemuUsb("plug", "kbd"), "");
    ASSERT_TRUE(Wait(true, Prefix, 1, Arrivals));
    EXPECT_EQ(Count(true, Prefix), 1u);
  }
  Report("qemu removal", Removals);
  Report("qemu arrival", Arrivals);
  EXPECT_NE(usb_test::QemuUsb("plug", "no-such-device"), "");
}

// ---- the tester's list ----

// The lines of list --json that hold all of these parts.
std::vector<std::string> Entries(const std::string& Json, const std::vector<std::string>& Parts) {
  std::vector<std::string> Found;
  size_t Start = 0;
  for (size_t End; (End = Json.find('\n', Start)) != std::string::npos; Start = End + 1) {
    const std::string Line = Json.substr(Start, End - Start);
    if (std::all_of(Parts.begin(), Parts.end(), [&](const std::string& P) { return Line.find(P) != std::string::npos; }))
      Found.push_back(Line);
  }
  return Found;
}

// qemu's keyboard and tablet as list shows them: single-interface devices (no &mi_ part), with the
// strings of their USB devices.
TEST(UsbList, QemusKeyboardAndTabletWithTheirStrings) {
  int Code = -1;
  const std::string Json = Tester("list --json", Code);
  EXPECT_EQ(Code, 0);
  const std::vector<std::string> Keyboard = Entries(Json, {"\"product_string\": \"QEMU USB Keyboard\""});
  const std::vector<std::string> Tablet = Entries(Json, {"\"product_string\": \"QEMU USB Tablet\""});
  ASSERT_EQ(Keyboard.size(), 1u) << Json;
  ASSERT_EQ(Tablet.size(), 1u) << Json;
  for (const std::string& Entry : {Keyboard[0], Tablet[0]}) {
    EXPECT_NE(Entry.find("\"path\": \"\\\\\\\\?\\\\hid#vid_0627&pid_0001#"), std::string::npos) << Entry;
    EXPECT_NE(Entry.find("\"vendor_id\": 1575, \"product_id\": 1,"), std::string::npos) << Entry;
    EXPECT_NE(Entry.find("\"manufacturer_string\": \"QEMU\""), std::string::npos) << Entry;
    EXPECT_NE(Entry.find("-0000:00:02.0-"), std::string::npos) << "the serial names the port: " << Entry;
  }
  EXPECT_NE(Keyboard[0].find("\"usage_page\": 1, \"usage\": 6,"), std::string::npos) << Keyboard[0];
  EXPECT_NE(Keyboard[0].find("\"input_report_length\": 9, \"output_report_length\": 2,"), std::string::npos)
      << Keyboard[0];
  EXPECT_NE(Tablet[0].find("\"usage_page\": 1, \"usage\": 2,"), std::string::npos) << Tablet[0];
}

// The composite gadget as list shows it: three entries, the strings of the USB device on each.
TEST(UsbList, TheCompositeGadgetsInterfaces) {
  usb_test::Gadget Gadget(CompositeSpec());
  int Code = -1;
  std::string Json;
  for (auto Deadline = Clock::now() + 20s; Clock::now() < Deadline;) {
    Json = Tester("list --json", Code);
    if (Entries(Json, {"\"vendor_id\": 1240, \"product_id\": 65042,"}).size() >= 3) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(Code, 0);
  const std::vector<std::string> Found = Entries(
      Json, {"\"vendor_id\": 1240, \"product_id\": 65042,", "\"release_number\": 258,",
             "\"product_string\": \"USB Test Board\"", "\"manufacturer_string\": \"Marvik Labs\"",
             "\"serial_number\": \"SN-USB-42\""});
  ASSERT_EQ(Found.size(), 3u) << Json;
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {"hid#vid_04d8&pid_fe12&mi_00#", "\"usage_page\": 65280, \"usage\": 1,"},
      {"hid#vid_04d8&pid_fe12&mi_01&col01#", "\"usage_page\": 1, \"usage\": 6,"},
      {"hid#vid_04d8&pid_fe12&mi_01&col02#", "\"usage_page\": 12, \"usage\": 1,"}};
  for (const auto& [Path, Usage] : Expected)
    EXPECT_EQ(Entries(Json, {Path, Usage}).size(), 1u) << Path << "\n" << Json;
}

}  // namespace
}  // namespace vm_test
