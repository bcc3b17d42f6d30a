// tests/winapi/hidraw/HidrawFixture.h - a fake sysfs tree and device directory for the hidraw provider.
//
// Each test gets a temporary directory with sys/ and dev/ laid out as the kernel lays them out: the
// USB device with its string attributes, the interface below it, the HID device with uevent and
// report_descriptor, its hidraw/hidrawN directory with the "device" link, the class link
// sys/class/hidraw/hidrawN, and dev/hidrawN as a FIFO that the test writes reports into.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winapi/Windows.h"
#include "winapi/hid/HidD.h"
#include "winapi/hidraw/Hidraw.h"
#include "winapi/hidraw/NodeOpener.h"
#include "winapi/setupapi/SetupApi.h"

namespace hidrawtest {

namespace fs = std::filesystem;

// Vendor page, no report IDs: 64-byte input (65 with the ID byte), 8-byte output (9), 8-byte feature (9).
inline const std::vector<uint8_t> kVendorDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // usage page FF00, usage 1, application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // logical 0..255, 8 bits
    0x09, 0x02, 0x95, 0x40, 0x81, 0x02,        // 64 input bytes
    0x09, 0x03, 0x95, 0x08, 0x91, 0x02,        // 8 output bytes
    0x09, 0x04, 0x95, 0x08, 0xB1, 0x02,        // 8 feature bytes
    0xC0};
inline constexpr uint16_t kVendorInputLength = 65;
inline constexpr uint16_t kVendorOutputLength = 9;

// Vendor page with report IDs: input 1 (4 bytes), feature 2 (2 bytes).
inline const std::vector<uint8_t> kReportIdDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x85, 0x01, 0x09, 0x02, 0x95, 0x04, 0x81, 0x02,
    0x85, 0x02, 0x09, 0x03, 0x95, 0x02, 0xB1, 0x02,
    0xC0};
inline constexpr uint16_t kReportIdInputLength = 5;

struct UsbParent {
  std::optional<std::string> Manufacturer, Product, Serial;
  std::string BcdDevice = "0100";
  // The USB port (0: the hidraw number + 1, a device of its own), the interface the HID device is
  // on, and how many the USB device has (more than one: a composite device).
  uint32_t Port = 0;
  uint8_t Interface = 0;
  uint32_t Interfaces = 1;
};

struct FakeHid {
  uint32_t Number = 0;
  std::string HidId = "0003:000004D8:0000FE12";
  std::string Name = "Marvik Labs HID Test Board";
  std::string Uniq, Phys = "usb-0000:00:14.0-1/input0";
  std::vector<uint8_t> Descriptor = kVendorDescriptor;
  std::optional<UsbParent> Usb = UsbParent{"Marvik Labs", "HID Test Board", "MV-0042"};
  bool MakeNode = true;  // dev/hidrawN
  // The kernel's sequence number in the HID device's name; every plug gets a new one. 0: the number.
  uint32_t Sequence = 0;
  // The HID device directory's "bus:vendor:product" as the kernel names it; empty: from HidId.
  std::string DirectoryId;
};

class FakeTree {
public:
  FakeTree() {
    char pattern[] = "/tmp/marvik-hidraw-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(Sys() / "class" / "hidraw");
    fs::create_directories(Dev());
  }
  ~FakeTree() {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;

  fs::path Sys() const { return root_ / "sys"; }
  fs::path Dev() const { return root_ / "dev"; }
  hidraw::Roots Roots() const { return {Sys().string(), Dev().string()}; }
  fs::path Node(uint32_t number) const { return Dev() / ("hidraw" + std::to_string(number)); }

  // Lays the device out and makes its node (a FIFO); again after Remove, it comes back.
  void Add(const FakeHid& hid) {
    const std::string n = std::to_string(hid.Number);
    // Each device on a port of its own unless told otherwise, so their USB interfaces differ.
    const std::string port = std::to_string(hid.Usb && hid.Usb->Port ? hid.Usb->Port : hid.Number + 1);
    const fs::path usb = Sys() / "devices" / "pci0000:00" / "usb1" / ("1-" + port);
    const fs::path parent = hid.Usb ? usb / ("1-" + port + ":1." + std::to_string(hid.Usb->Interface))
                                    : Sys() / "devices" / "virtual" / "misc" / ("bt" + n);
    const std::string directoryId =
        hid.DirectoryId.empty()
            ? hid.HidId.substr(0, 4) + ":" + hid.HidId.substr(9, 4) + ":" + hid.HidId.substr(18, 4)
            : hid.DirectoryId;
    const fs::path hidDir = parent / (directoryId + "." + SequenceText(hid));
    const fs::path hidrawDir = hidDir / "hidraw" / ("hidraw" + n);
    fs::create_directories(hidrawDir);
    if (hid.Usb) {
      Write(usb / "idVendor", hid.HidId.substr(9, 4) + "\n");
      if (hid.Usb->Manufacturer) Write(usb / "manufacturer", *hid.Usb->Manufacturer + "\n");
      if (hid.Usb->Product) Write(usb / "product", *hid.Usb->Product + "\n");
      if (hid.Usb->Serial) Write(usb / "serial", *hid.Usb->Serial + "\n");
      Write(usb / "bcdDevice", hid.Usb->BcdDevice + "\n");
      Write(usb / "bNumInterfaces", " " + std::to_string(hid.Usb->Interfaces) + "\n");
      char number[8];
      std::snprintf(number, sizeof number, "%02x\n", hid.Usb->Interface);
      fs::create_directories(parent);
      Write(parent / "bInterfaceNumber", number);
    }
    Write(hidDir / "uevent", "DRIVER=hid-generic\nHID_ID=" + hid.HidId + "\nHID_NAME=" + hid.Name +
                                 "\nHID_PHYS=" + hid.Phys + "\nHID_UNIQ=" + hid.Uniq + "\nMODALIAS=hid:x\n");
    Write(hidDir / "report_descriptor", std::string(hid.Descriptor.begin(), hid.Descriptor.end()));
    if (!fs::is_symlink(hidrawDir / "device")) fs::create_directory_symlink("../..", hidrawDir / "device");
    fs::create_directory_symlink(fs::relative(hidrawDir, Sys() / "class" / "hidraw"),
                                 Sys() / "class" / "hidraw" / ("hidraw" + n));
    if (hid.MakeNode) MakeNode(hid.Number);
  }

  static std::string SequenceText(const FakeHid& hid) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", hid.Sequence ? hid.Sequence : hid.Number);
    return text;
  }

  void MakeNode(uint32_t number) { ASSERT_EQ(mkfifo(Node(number).c_str(), 0600), 0); }

  // The device is going: its node is still there but refuses every open (ENXIO), as the kernel's node
  // of a destroyed device does for the few milliseconds until it is removed.
  // The node is swapped at once (a socket made aside, renamed over it): no scan sees it missing.
  void Linger(uint32_t number) {
    const fs::path aside = Dev() / (".lingering" + std::to_string(number));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(aside.string().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, aside.c_str(), aside.string().size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    fs::rename(aside, Node(number));
  }

  // The device goes: its node and its class entry disappear, as when it is unplugged.
  void Remove(uint32_t number) {
    fs::remove(Node(number));
    fs::remove(Sys() / "class" / "hidraw" / ("hidraw" + std::to_string(number)));
  }

  // Whole or not at all, as sysfs shows an attribute: a scan on the provider's monitor thread may read
  // the USB device's attributes while a second interface of it is being added.
  static void Write(const fs::path& path, const std::string& content) {
    const fs::path part = path.string() + ".part";
    std::ofstream(part, std::ios::binary) << content;
    fs::rename(part, path);
  }

private:
  fs::path root_;
};

// The writing end of a node's FIFO: the device side, where reports come from.
class DeviceEnd {
public:
  explicit DeviceEnd(const fs::path& node, int flags = O_WRONLY | O_NONBLOCK)
      : fd_(open(node.c_str(), flags | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << node;
  }
  ~DeviceEnd() { Close(); }
  DeviceEnd(const DeviceEnd&) = delete;
  DeviceEnd& operator=(const DeviceEnd&) = delete;

  void Send(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Bytes sent that the provider has not read yet.
  int Unread() const {
    int count = 0;
    return ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
  }
  std::vector<uint8_t> Receive(size_t length) {
    std::vector<uint8_t> bytes(length);
    const ssize_t got = read(fd_, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

private:
  int fd_;
};

// A CreateFileW handle that closes itself.
class Handle {
public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE handle_;
};

inline Handle Open(const std::u16string& path, DWORD access, DWORD flags = 0) {
  return Handle(CreateFileW(winapi::WStr(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, flags, nullptr));
}

// The interfaces SetupDi enumerates now: path and device node of each.
struct Interface {
  std::u16string path;
  SP_DEVINFO_DATA devInfo{};
};

// Every test starts with an active provider on an empty fake tree and leaves it inactive.
class HidrawTest : public ::testing::Test {
protected:
  // CreateFileW waits for its open here as long as it takes: the FIFOs open at once, and a test that
  // writes to a node right after CreateFileW needs it open even on a loaded machine. The tests of
  // opens that take long set their own times.
  void SetUp() override {
    hidraw::SetOpenTimesForTests({.CreateFileWait = std::chrono::seconds(30)});
    provider.SetRoots(tree.Roots());
    provider.Activate();
  }
  void TearDown() override {
    provider.Deactivate();
    provider.SetRoots({});
    hidraw::SetOpenTimesForTests({});
  }

  // The interfaces of a fresh set; `properties` receives each node's set handle for property reads
  // (destroyed by the caller through DestroySet).
  std::vector<Interface> Enumerate(HDEVINFO* keepSet = nullptr) {
    using namespace winapi::setupapi;
    const GUID& guid = winapi::hid::HidInterfaceClassGuid;
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    std::vector<Interface> found;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &data); ++index) {
      Interface item;
      item.devInfo.cbSize = sizeof(SP_DEVINFO_DATA);
      DWORD required = 0;
      SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
      std::vector<uint8_t> buffer(required);
      auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
      EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &item.devInfo));
      item.path = winapi::FromWStr(detail->DevicePath);
      found.push_back(item);
    }
    if (keepSet) *keepSet = set;
    else SetupDiDestroyDeviceInfoList(set);
    return found;
  }

  FakeTree tree;
  hidraw::Provider& provider = hidraw::Provider::Instance();
};

}  // namespace hidrawtest
