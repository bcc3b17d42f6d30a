// tests/vm/CliProviderTest.cpp - the hidraw provider on the real kernel, as users of the command line
// see it: a device's name cannot change its identity, a storm of devices leaving is seen whole by
// list --watch, and a hot-plug watch the machine refuses is said. Runs as root in the VM of tools/vm.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/vm/TesterCommand.h"
#include "uhid/UhidDevice.h"

namespace {

using vm_test::Tester;

using namespace std::chrono_literals;

// A vendor collection with one 8-byte input report.
const std::vector<uint8_t> kVendorDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                                0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                                                0x95, 0x08, 0x09, 0x02, 0x81, 0x02, 0xC0};

// The tester run through the shell with its standard error joined to its output.
std::string TesterWithNotes(const std::string& Args, int& Code) { return Tester(Args + " 2>&1", Code); }

TEST(CliProvider, ANameWithLineBreaksCannotChangeTheDevicesIdentity) {
  uhid::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0xD00A;
  Spec.Name = "Honest Board\nHID_ID=0003:00000BAD:0000F00D\nHID_NAME=Spoofed Name";
  Spec.Phys = "usb-0000:00:14.0-5/input0";
  Spec.ReportDescriptor = kVendorDescriptor;
  uhid::Device Device(Spec);
  std::ifstream Uevent(Device.SysfsPath() + "/uevent");
  std::stringstream Written;
  Written << Uevent.rdbuf();
  std::printf("the kernel's uevent of %s:\n%s", Device.SysfsPath().c_str(), Written.str().c_str());

  int Code = -1;
  const std::string List = Tester("list --json", Code);
  EXPECT_EQ(Code, 0);
  std::printf("list --json:\n%s", List.c_str());
  EXPECT_NE(List.find("\"vendor_id\": 4617, \"product_id\": 53258,"), std::string::npos) << List;
  EXPECT_NE(List.find("vid_1209&pid_d00a"), std::string::npos) << List;
  EXPECT_EQ(List.find("\"vendor_id\": 2989"), std::string::npos) << List;
  EXPECT_EQ(List.find("0bad"), std::string::npos) << List;
  // A script that selects the impostor's claimed IDs finds nothing.
  Tester("descriptor 0bad:f00d --raw 2>/dev/null", Code);
  EXPECT_NE(Code, 0);
}

// A uhid device made and destroyed without waiting for the kernel: its file's end destroys it.
class RawUhidDevice {
public:
  explicit RawUhidDevice(int Number) : FFd(open("/dev/uhid", O_RDWR | O_CLOEXEC)) {
    if (FFd < 0) return;
    auto Event = std::make_unique<uhid_event>();
    std::memset(Event.get(), 0, sizeof *Event);
    Event->type = UHID_CREATE2;
    std::snprintf(reinterpret_cast<char*>(Event->u.create2.name), sizeof Event->u.create2.name, "Storm %d",
                  Number);
    Event->u.create2.rd_size = static_cast<uint16_t>(kVendorDescriptor.size());
    Event->u.create2.bus = 0x03;
    Event->u.create2.vendor = 0x1209;
    Event->u.create2.product = 0x5700;
    std::memcpy(Event->u.create2.rd_data, kVendorDescriptor.data(), kVendorDescriptor.size());
    if (write(FFd, Event.get(), sizeof *Event) != static_cast<ssize_t>(sizeof *Event)) Destroy();
  }
  ~RawUhidDevice() { Destroy(); }
  RawUhidDevice(const RawUhidDevice&) = delete;
  RawUhidDevice& operator=(const RawUhidDevice&) = delete;
  bool Made() const { return FFd >= 0; }
  void Destroy() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }

private:
  int FFd;
};

std::string Field(const std::string& Line, const std::string& Name) {
  const std::string Key = "\"" + Name + "\": \"";
  const size_t At = Line.find(Key);
  if (At == std::string::npos) return {};
  const size_t Start = At + Key.size();
  return Line.substr(Start, Line.find('"', Start) - Start);
}

TEST(CliProvider, ListWatchSeesEveryDeviceOfAStormLeave) {
  constexpr int kDevices = 200;
  std::string Watch;
  int Code = -1;
  std::thread Watcher([&] { Watch = Tester("list --watch --json --seconds 25", Code); });
  std::this_thread::sleep_for(5s);  // the program starts slowly in the emulated VM
  std::vector<std::unique_ptr<RawUhidDevice>> Devices;
  for (int Number = 0; Number < kDevices; ++Number)
    Devices.push_back(std::make_unique<RawUhidDevice>(Number));
  EXPECT_TRUE(Devices.back()->Made());
  std::this_thread::sleep_for(8s);
  Devices.clear();
  Watcher.join();
  EXPECT_EQ(Code, 0);

  std::map<std::string, int> Arrived, Removed;
  std::istringstream Lines(Watch);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Field(Line, "event") == "arrived") ++Arrived[Field(Line, "path")];
    if (Field(Line, "event") == "removed") ++Removed[Field(Line, "path")];
  }
  int Unmatched = 0;
  for (const auto& [Path, Count] : Arrived)
    if (Removed[Path] != Count) ++Unmatched;
  std::printf("%zu devices arrived, %zu removed, %d arrivals without their removal\n", Arrived.size(),
              Removed.size(), Unmatched);
  EXPECT_GE(Arrived.size(), 32u) << Watch;
  EXPECT_EQ(Unmatched, 0) << Watch;
}

// With fs.inotify.max_user_instances at 0 the kernel refuses every inotify instance: the tester
// says that it cannot watch for devices coming and going.
TEST(CliProvider, AHotPlugWatchTheMachineRefusesIsSaid) {
  const std::string Limit = "/proc/sys/fs/inotify/max_user_instances";
  std::string Kept;
  std::ifstream(Limit) >> Kept;
  ASSERT_FALSE(Kept.empty());
  std::ofstream(Limit) << "0\n";
  int Code = -1;
  const std::string Out = TesterWithNotes("list --watch --seconds 1", Code);
  std::ofstream(Limit) << Kept << "\n";
  std::printf("$ sysctl fs.inotify.max_user_instances=0; marvik-hid-tester list --watch --seconds 1\n%s",
              Out.c_str());
  EXPECT_NE(
      Out.find(
          "marvik-hid-tester: hot-plug watch unavailable: inotify_init1: Too many open files (EMFILE)\n"),
      std::string::npos)
      << Out;
}

}  // namespace
