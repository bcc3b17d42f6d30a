// tests/winapi/hidraw/EnumerationTest.cpp - hidraw nodes seen through the device-setup services: which
// nodes have interfaces, their paths and registry properties, and DevInst values that hold while a
// node is present.
#include <cstring>
#include <optional>

#include <cstdio>

#include "hidparse/HidParse.h"
#include "tests/winapi/hidraw/HidrawFixture.h"
#include "winapi/devices/HidNames.h"
#include "winapi/hidraw/SysfsScan.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/Trace.h"

namespace hidrawtest {
namespace {

using namespace winapi::setupapi;

// A registry property as the caller sees it: type and the text (REG_SZ) or texts (REG_MULTI_SZ).
struct Property {
  DWORD error = 0;
  DWORD type = 0;
  std::vector<std::u16string> texts;
};

Property Read(HDEVINFO set, SP_DEVINFO_DATA& devInfo, DWORD code) {
  Property result;
  DWORD required = 0;
  BYTE buffer[1024] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(set, &devInfo, code, &result.type, buffer, sizeof buffer,
                                         &required)) {
    result.error = GetLastError();
    return result;
  }
  std::u16string all(reinterpret_cast<const char16_t*>(buffer), required / 2);
  for (size_t at = 0; at < all.size() && all[at] != u'\0';) {
    const size_t end = all.find(u'\0', at);
    result.texts.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return result;
}

constexpr const char16_t* kGuidSuffix = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";

class EnumerationTest : public HidrawTest {};

TEST_F(EnumerationTest, PresentNodesWithParsableDescriptorsAreInterfaces) {
  FakeHid usb;  // hidraw0: a USB device with strings
  FakeHid bluetooth;
  bluetooth.Number = 1;
  bluetooth.HidId = "0005:0000054C:000009CC";
  bluetooth.Name = "Wireless Controller";
  bluetooth.Phys = "";
  bluetooth.Uniq = "a4:ae:12:00:00:01";
  bluetooth.Usb.reset();
  bluetooth.Descriptor = kReportIdDescriptor;
  FakeHid noNode;  // sysfs knows it, but udev has not made the node yet
  noNode.Number = 2;
  noNode.MakeNode = false;
  for (const auto& hid : {usb, bluetooth, noNode}) tree.Add(hid);

  HDEVINFO set = INVALID_HANDLE_VALUE;
  auto found = Enumerate(&set);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found[0].path.starts_with(u"\\\\?\\hid#vid_04d8&pid_fe12#7&"));
  EXPECT_TRUE(found[1].path.starts_with(u"\\\\?\\hid#vid_054c&pid_09cc#7&"));
  for (const auto& item : found) {
    EXPECT_TRUE(item.path.ends_with(kGuidSuffix));
    EXPECT_EQ(item.path, winapi::devices::ToLowerAscii(item.path));
  }
  EXPECT_NE(found[0].devInfo.DevInst, found[1].devInfo.DevInst);

  struct Case {
    size_t device;
    DWORD code;
    DWORD type;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {0, SPDRP_CLASS, REG_SZ, {u"HIDClass"}},
      {0, SPDRP_CLASSGUID, REG_SZ, {u"{745a17a0-74d3-11d0-b6fe-00a0c90f57da}"}},
      {0, SPDRP_HARDWAREID, REG_MULTI_SZ,
       {u"HID\\VID_04D8&PID_FE12&REV_0100", u"HID\\VID_04D8&PID_FE12", u"HID\\VID_04D8&UP:FF00_U:0001"}},
      {0, SPDRP_COMPATIBLEIDS, REG_MULTI_SZ, {u"HID_DEVICE_UP:FF00_U:0001", u"HID_DEVICE"}},
      {0, SPDRP_DEVICEDESC, REG_SZ, {u"Marvik Labs HID Test Board"}},
      {0, SPDRP_MFG, REG_SZ, {u"(Standard system devices)"}},
      {0, SPDRP_LOCATION_INFORMATION, REG_SZ, {u"usb-0000:00:14.0-1/input0"}},
      {0, SPDRP_ENUMERATOR_NAME, REG_SZ, {u"HID"}},
      {0, SPDRP_SERVICE, REG_SZ, {u"HidUsb"}},
      {1, SPDRP_HARDWAREID, REG_MULTI_SZ,
       {u"HID\\VID_054C&PID_09CC&REV_0000", u"HID\\VID_054C&PID_09CC", u"HID\\VID_054C&UP:FF00_U:0001"}},
      {1, SPDRP_DEVICEDESC, REG_SZ, {u"Wireless Controller"}},
      {1, SPDRP_SERVICE, REG_SZ, {u"HidBth"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " property " << c.code);
    const Property property = Read(set, found[c.device].devInfo, c.code);
    EXPECT_EQ(property.error, 0u);
    EXPECT_EQ(property.type, c.type);
    EXPECT_EQ(property.texts, c.texts);
  }
  // No HID_PHYS: no location; never a friendly name.
  EXPECT_EQ(Read(set, found[1].devInfo, SPDRP_LOCATION_INFORMATION).error, DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(Read(set, found[0].devInfo, SPDRP_FRIENDLYNAME).error, DWORD(ERROR_INVALID_DATA));
  SetupDiDestroyDeviceInfoList(set);
}

// The kernel takes descriptors that the HID parser refuses (a Usage Minimum above its Usage Maximum,
// which the kernel clamps): such a node is a device node that cannot start, seen by every program
// that enumerates HID interfaces, whose opens fail with the parser's fault and its offset.
TEST_F(EnumerationTest, ANodeWhoseDescriptorTheParserRefusesIsADeviceThatCannotStart) {
  FakeHid broken;
  broken.HidId = "0003:00001209:0000D00B";
  broken.Name = "Broken Mouse";
  broken.Descriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x03,
                       0x29, 0x01, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01,
                       0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0xC0};
  FakeHid unbalanced;  // an End Collection without its Collection
  unbalanced.Number = 1;
  unbalanced.Descriptor = {0xC0};
  FakeHid sound;
  sound.Number = 2;
  for (const auto& hid : {broken, unbalanced, sound}) tree.Add(hid);

  HDEVINFO set = INVALID_HANDLE_VALUE;
  auto found = Enumerate(&set);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_TRUE(found[0].path.starts_with(u"\\\\?\\hid#vid_1209&pid_d00b#7&"));
  EXPECT_TRUE(found[1].path.starts_with(u"\\\\?\\hid#vid_04d8&pid_fe12#7&"));
  // The device's identity and name, without a usage: no collection was made of it.
  EXPECT_EQ(Read(set, found[0].devInfo, SPDRP_HARDWAREID).texts,
            (std::vector<std::u16string>{u"HID\\VID_1209&PID_D00B&REV_0100", u"HID\\VID_1209&PID_D00B"}));
  EXPECT_EQ(Read(set, found[0].devInfo, SPDRP_COMPATIBLEIDS).texts,
            std::vector<std::u16string>{u"HID_DEVICE"});
  EXPECT_EQ(Read(set, found[0].devInfo, SPDRP_DEVICEDESC).texts,
            std::vector<std::u16string>{u"Broken Mouse"});
  SetupDiDestroyDeviceInfoList(set);

  struct Case {
    size_t device;
    std::string cause;
  };
  const Case cases[] = {
      {0,
       "report descriptor refused at offset 0x0014: a Minimum is above its Maximum, or on another page; on "
       "Windows such a device does not start"},
      {1,
       "report descriptor refused at offset 0x0000: Collection and End Collection items do not pair; on "
       "Windows "
       "such a device does not start"},
  };
  for (const Case& c : cases) {
    for (DWORD access : {DWORD{0}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
      SCOPED_TRACE(testing::Message() << "device " << c.device << " access " << access);
      Handle refused = Open(found[c.device].path, access);
      EXPECT_FALSE(refused.valid());
      EXPECT_EQ(GetLastError(), DWORD{ERROR_GEN_FAILURE});
      EXPECT_EQ(winapi::LastErrorCause(), c.cause);
    }
  }
  Handle opened = Open(found[2].path, GENERIC_READ);
  EXPECT_TRUE(opened.valid()) << "the sound device beside them is not touched";

  tree.Remove(0);
  const auto left = Enumerate();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].path, found[1].path);
}

// A composite USB device: interface 0 with one collection, interface 1 with two. Each collection is
// a device node of its own, named with its interface and collection as the system names them.
TEST_F(EnumerationTest, CompositeUsbDeviceNamesCarryInterfaceAndCollection) {
  const std::vector<uint8_t> keyboardAndConsumer = {
      0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,
      0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0,
      0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
      0x95, 0x01, 0x09, 0xE9, 0x81, 0x02, 0xC0};
  FakeHid vendor;
  vendor.Usb->BcdDevice = "0102";
  vendor.Usb->Port = 7;
  vendor.Usb->Interfaces = 2;
  FakeHid keys = vendor;
  keys.Number = 1;
  keys.Usb->Interface = 1;
  keys.Descriptor = keyboardAndConsumer;
  FakeHid single;  // one interface: no interface part
  single.Number = 2;
  for (const auto& hid : {vendor, keys, single}) tree.Add(hid);

  HDEVINFO set = INVALID_HANDLE_VALUE;
  auto found = Enumerate(&set);
  ASSERT_EQ(found.size(), 4u);
  const char16_t* prefixes[] = {u"\\\\?\\hid#vid_04d8&pid_fe12&mi_00#7&", u"\\\\?\\hid#vid_04d8&pid_fe12&mi_01&col01#7&",
                                u"\\\\?\\hid#vid_04d8&pid_fe12&mi_01&col02#7&", u"\\\\?\\hid#vid_04d8&pid_fe12#7&"};
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(found[i].path.starts_with(prefixes[i])) << i;
  EXPECT_TRUE(found[1].path.ends_with(u"&0&0000" + std::u16string(kGuidSuffix)));
  EXPECT_TRUE(found[2].path.ends_with(u"&0&0001" + std::u16string(kGuidSuffix)));
  EXPECT_NE(found[1].devInfo.DevInst, found[2].devInfo.DevInst);

  struct Case {
    size_t device;
    DWORD code;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {0, SPDRP_HARDWAREID,
       {u"HID\\VID_04D8&PID_FE12&REV_0102&MI_00", u"HID\\VID_04D8&PID_FE12&MI_00", u"HID\\VID_04D8&UP:FF00_U:0001"}},
      {1, SPDRP_HARDWAREID,
       {u"HID\\VID_04D8&PID_FE12&REV_0102&MI_01&Col01", u"HID\\VID_04D8&PID_FE12&MI_01&Col01",
        u"HID\\VID_04D8&UP:0001_U:0006"}},
      {1, SPDRP_COMPATIBLEIDS, {u"HID_DEVICE_SYSTEM_KEYBOARD", u"HID_DEVICE_UP:0001_U:0006", u"HID_DEVICE"}},
      {2, SPDRP_HARDWAREID,
       {u"HID\\VID_04D8&PID_FE12&REV_0102&MI_01&Col02", u"HID\\VID_04D8&PID_FE12&MI_01&Col02",
        u"HID\\VID_04D8&UP:000C_U:0001"}},
      {3, SPDRP_HARDWAREID,
       {u"HID\\VID_04D8&PID_FE12&REV_0100", u"HID\\VID_04D8&PID_FE12", u"HID\\VID_04D8&UP:FF00_U:0001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " property " << c.code);
    EXPECT_EQ(Read(set, found[c.device].devInfo, c.code).texts, c.texts);
  }
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(EnumerationTest, DevInstHoldsWhilePresentAndTheSetIsASnapshot) {
  FakeHid first, second;
  second.Number = 1;
  tree.Add(first);
  tree.Add(second);
  HDEVINFO before = INVALID_HANDLE_VALUE;
  const auto was = Enumerate(&before);
  ASSERT_EQ(was.size(), 2u);

  tree.Remove(0);
  const auto now = Enumerate();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].path, was[1].path);
  EXPECT_EQ(now[0].devInfo.DevInst, was[1].devInfo.DevInst);

  // The older set still answers as it was made.
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  EXPECT_TRUE(SetupDiEnumDeviceInterfaces(before, nullptr, &winapi::hid::HidInterfaceClassGuid, 1, &data));
  SetupDiDestroyDeviceInfoList(before);

  // The same device back on hidraw0 is a new node.
  first.Sequence = 7;
  tree.Add(first);
  const auto back = Enumerate();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_NE(back[0].path, was[0].path);
  EXPECT_NE(back[0].devInfo.DevInst, was[0].devInfo.DevInst);
  EXPECT_NE(back[0].devInfo.DevInst, was[1].devInfo.DevInst);

  // Unplugged and plugged back between two scans, on the same node number: a new instance too.
  tree.Remove(0);
  first.Sequence = 8;
  tree.Add(first);
  const auto replugged = Enumerate();
  ASSERT_EQ(replugged.size(), 2u);
  EXPECT_NE(replugged[0].path, back[0].path);
  EXPECT_NE(replugged[0].devInfo.DevInst, back[0].devInfo.DevInst);
}

TEST_F(EnumerationTest, QueryOnlyHandleAnswersIdentityStringsAndCaps) {
  FakeHid usb;
  FakeHid bluetooth;
  bluetooth.Number = 1;
  bluetooth.HidId = "0005:0000054C:000009CC";
  bluetooth.Name = "Wireless Controller";
  bluetooth.Uniq = "a4:ae:12:00:00:01";
  // Below a USB Bluetooth adapter, whose strings are not the controller's.
  bluetooth.Usb = UsbParent{"Adapter Maker", "Bluetooth Adapter", "ADAPTER-1"};
  bluetooth.Descriptor = kReportIdDescriptor;
  tree.Add(usb);
  tree.Add(bluetooth);
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 2u);

  using namespace winapi::hid;
  Handle board = Open(found[0].path, 0);
  ASSERT_TRUE(board.valid()) << GetLastError();
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(attributes);
  ASSERT_TRUE(HidD_GetAttributes(board.get(), &attributes));
  EXPECT_EQ(attributes.VendorID, 0x04D8);
  EXPECT_EQ(attributes.ProductID, 0xFE12);
  EXPECT_EQ(attributes.VersionNumber, 0x0100);

  PHIDP_PREPARSED_DATA preparsed = nullptr;
  ASSERT_TRUE(HidD_GetPreparsedData(board.get(), &preparsed));
  HIDP_CAPS caps{};
  EXPECT_EQ(hidparse::HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.UsagePage, 0xFF00);
  EXPECT_EQ(caps.InputReportByteLength, kVendorInputLength);
  EXPECT_EQ(caps.OutputReportByteLength, kVendorOutputLength);
  EXPECT_TRUE(HidD_FreePreparsedData(preparsed));

  Handle controller = Open(found[1].path, 0);
  ASSERT_TRUE(controller.valid());
  ASSERT_TRUE(HidD_GetAttributes(controller.get(), &attributes));
  EXPECT_EQ(attributes.VendorID, 0x054C);
  EXPECT_EQ(attributes.VersionNumber, 0) << "not the adapter's bcdDevice";
  struct Case {
    HANDLE handle;
    BOOLEAN(WINAPI* get)(HANDLE, PVOID, ULONG);
    const char16_t* text;  // null: the device has none (ERROR_GEN_FAILURE)
  };
  const Case cases[] = {
      {board.get(), HidD_GetManufacturerString, u"Marvik Labs"},
      {board.get(), HidD_GetProductString, u"HID Test Board"},
      {board.get(), HidD_GetSerialNumberString, u"MV-0042"},
      {controller.get(), HidD_GetManufacturerString, nullptr},
      {controller.get(), HidD_GetProductString, u"Wireless Controller"},
      {controller.get(), HidD_GetSerialNumberString, u"a4:ae:12:00:00:01"},
  };
  for (const auto& c : cases) {
    char16_t buffer[128] = {};
    const BOOLEAN ok = c.get(c.handle, buffer, sizeof buffer);
    if (!c.text) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
      continue;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::u16string(buffer), c.text);
  }

  ULONG buffers = 0;
  EXPECT_TRUE(HidD_GetNumInputBuffers(board.get(), &buffers));
  EXPECT_EQ(buffers, 32u);
  EXPECT_TRUE(HidD_SetNumInputBuffers(board.get(), 64));
  EXPECT_FALSE(HidD_SetNumInputBuffers(board.get(), 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(HidD_GetNumInputBuffers(board.get(), &buffers));
  EXPECT_EQ(buffers, 64u);
}

// Attributes the kernel would not write: the scan takes no invented value from them.
TEST_F(EnumerationTest, SysfsValuesTheKernelWouldNotWriteAreNotTrusted) {
  std::vector<uint8_t> longestDescriptor(hidrawtest::kVendorDescriptor);
  // Logical Minimum items without data, harmless, until the kernel's 4096-byte limit.
  longestDescriptor.insert(longestDescriptor.begin(), 4096 - longestDescriptor.size(), uint8_t{0x14});
  std::vector<uint8_t> tooLongDescriptor(longestDescriptor);
  tooLongDescriptor.insert(tooLongDescriptor.begin(), uint8_t{0x14});

  struct Case {
    const char* what;
    std::string hidId;
    std::vector<uint8_t> descriptor;
    bool listed;
  };
  const Case cases[] = {
      {"well formed", "0003:000004D8:0000FE12", kVendorDescriptor, true},
      {"vendor not hex", "0003:0000ZZZZ:0000FE12", kVendorDescriptor, false},
      {"product not hex", "0003:000004D8:0000FE1G", kVendorDescriptor, false},
      {"vendor above 16 bits", "0003:000104D8:0000FE12", kVendorDescriptor, false},
      {"signed vendor", "0003:-00004D8:0000FE12", kVendorDescriptor, false},
      {"no product field", "0003:000004D8;0000FE12", kVendorDescriptor, false},
      {"descriptor at the kernel's limit", "0003:000004D8:0000FE12", longestDescriptor, true},
      {"descriptor beyond it", "0003:000004D8:0000FE12", tooLongDescriptor, false},
  };
  std::vector<uint32_t> expected;
  for (uint32_t number = 0; number < std::size(cases); ++number) {
    FakeHid hid;
    hid.Number = number;
    hid.HidId = cases[number].hidId;
    hid.Descriptor = cases[number].descriptor;
    tree.Add(hid);
    if (cases[number].listed) expected.push_back(number);
  }
  std::vector<uint32_t> listed;
  for (const hidraw::ScannedNode& node : hidraw::ScanHidraw(tree.Roots())) {
    EXPECT_EQ(node.VendorID, 0x04D8) << cases[node.Number].what;
    EXPECT_EQ(node.ProductID, 0xFE12) << cases[node.Number].what;
    if (!node.ReportDescriptor.empty()) listed.push_back(node.Number);
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(Enumerate().size(), expected.size());
}

// The kernel writes a device's name, physical path and serial number into uevent as the device gave
// them, line breaks and all (a USB product string becomes the name). Only what the kernel wrote
// itself says who the device is: the HID device directory's name and the HID_ID line before the
// name, and they must agree.
TEST_F(EnumerationTest, TextADeviceWroteCannotChangeItsIdentity) {
  struct Case {
    const char* what;
    std::string name, phys, uniq;
    std::string directoryId;  // empty: as HID_ID says
    bool listed;
  };
  const std::string kSpoofing = "Honest Board\nHID_ID=0003:00000BAD:0000F00D\nHID_NAME=Spoofed Name";
  const Case cases[] = {
      {"a name that adds HID_ID and HID_NAME lines", kSpoofing, "usb-1/input0", "", "", true},
      {"a name that adds a driver", "Board\nDRIVER=hid-impostor", "usb-2/input0", "S1", "", true},
      {"a serial number that adds HID_ID", "Board", "usb-3/input0", "S2\nHID_ID=0003:00000BAD:0000F00D", "",
       true},
      {"a physical path that adds lines", "Board", "usb-4\nHID_UNIQ=forged\nMODALIAS=hid:x", "S3", "", true},
      {"a directory that says otherwise", "Board", "usb-5/input0", "", "0003:0BAD:F00D", false},
  };
  std::vector<uint32_t> expected;
  for (uint32_t number = 0; number < std::size(cases); ++number) {
    FakeHid hid;
    hid.Number = number;
    hid.HidId = "0003:00001209:0000D00A";
    hid.Name = cases[number].name;
    hid.Phys = cases[number].phys;
    hid.Uniq = cases[number].uniq;
    hid.DirectoryId = cases[number].directoryId;
    tree.Add(hid);
    if (cases[number].listed) expected.push_back(number);
  }
  std::vector<uint32_t> listed;
  for (const hidraw::ScannedNode& node : hidraw::ScanHidraw(tree.Roots())) {
    const Case& c = cases[node.Number];
    SCOPED_TRACE(c.what);
    listed.push_back(node.Number);
    EXPECT_EQ(node.Bus, 3u);
    EXPECT_EQ(node.VendorID, 0x1209);
    EXPECT_EQ(node.ProductID, 0xD00A);
    EXPECT_EQ(node.HidName, c.name);
    EXPECT_EQ(node.HidPhys, c.phys);
    EXPECT_EQ(node.HidUniq, c.uniq);
    EXPECT_EQ(node.Driver, "hid-generic");
  }
  EXPECT_EQ(listed, expected);
  const auto found = Enumerate();
  EXPECT_EQ(found.size(), expected.size());
  for (const auto& item : found)
    EXPECT_TRUE(item.path.starts_with(u"\\\\?\\hid#vid_1209&pid_d00a#")) << winapi::trace::Narrow(item.path);
}

TEST_F(EnumerationTest, UsbfsNodeNumbersAreDecimalWithoutSign) {
  struct Case {
    const char* busnum;
    const char* devnum;
    std::optional<uint32_t> bus, device;
  };
  const Case cases[] = {
      {"3\n", "17\n", 3u, 17u},
      {"-1\n", "17\n", std::nullopt, std::nullopt},
      {"3\n", "-1\n", std::nullopt, std::nullopt},
      {"4294967296\n", "17\n", std::nullopt, std::nullopt},
      {"0x3\n", "17\n", std::nullopt, std::nullopt},
      {"", "17\n", std::nullopt, std::nullopt},
  };
  for (uint32_t number = 0; number < std::size(cases); ++number) {
    FakeHid hid;
    hid.Number = number;
    tree.Add(hid);
    const fs::path usb = tree.Sys() / "devices" / "pci0000:00" / "usb1" / ("1-" + std::to_string(number + 1));
    FakeTree::Write(usb / "busnum", cases[number].busnum);
    FakeTree::Write(usb / "devnum", cases[number].devnum);
  }
  const auto nodes = hidraw::ScanHidraw(tree.Roots());
  ASSERT_EQ(nodes.size(), std::size(cases));
  for (const hidraw::ScannedNode& node : nodes) {
    const Case& c = cases[node.Number];
    EXPECT_EQ(node.UsbBusNumber, c.bus) << c.busnum << " " << c.devnum;
    EXPECT_EQ(node.UsbDeviceNumber, c.device) << c.busnum << " " << c.devnum;
  }
}

// A device descriptor followed by configurations {bConfigurationValue, bNumInterfaces}, each with
// room for its interfaces' descriptors, as sysfs "descriptors" holds them.
std::vector<uint8_t> RawDescriptors(std::initializer_list<std::pair<uint8_t, uint8_t>> configurations) {
  std::vector<uint8_t> raw(18, 0);
  raw[0] = 18;
  raw[1] = 1;
  for (const auto& [value, interfaces] : configurations) {
    const size_t total = 9 + 9 * interfaces;
    const std::vector<uint8_t> header = {9, 2, uint8_t(total), 0, interfaces, value, 0, 0x80, 50};
    raw.insert(raw.end(), header.begin(), header.end());
    raw.resize(raw.size() + total - header.size(), 0);
  }
  return raw;
}

// The interface count comes from the raw descriptors of the configuration the HID device's
// interface belongs to ("1-1:2.0": configuration 2), which the kernel gives while it is still
// configuring the device; bNumInterfaces only where they do not hold it.
TEST_F(EnumerationTest, InterfaceCountComesFromTheActiveConfigurationsDescriptors) {
  struct Case {
    const char* what;
    std::vector<uint8_t> raw;
    uint8_t configuration;
    std::optional<uint32_t> count;
  };
  std::vector<uint8_t> truncated = RawDescriptors({{1, 2}});
  truncated[18 + 2] = 4;  // wTotalLength shorter than the configuration descriptor itself
  std::vector<uint8_t> notConfiguration = RawDescriptors({{1, 2}});
  notConfiguration[18 + 1] = 4;
  const Case cases[] = {
      {"one configuration", RawDescriptors({{1, 2}}), 1, 2},
      {"the second of two", RawDescriptors({{1, 1}, {2, 3}}), 2, 3},
      {"no such configuration", RawDescriptors({{1, 1}, {2, 3}}), 3, std::nullopt},
      {"only the device descriptor", RawDescriptors({}), 1, std::nullopt},
      {"a length that would not advance", truncated, 2, std::nullopt},
      {"not a configuration descriptor", notConfiguration, 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hidraw::InterfaceCountInDescriptors(c.raw, c.configuration), c.count) << c.what;

  // Through the scan: bNumInterfaces not yet telling (as while the kernel configures the device),
  // the descriptors make the node a composite device's interface.
  FakeHid hid;
  hid.MakeNode = false;  // the node comes once the attributes are written: no scan sees them before
  tree.Add(hid);
  const fs::path usb = tree.Sys() / "devices" / "pci0000:00" / "usb1" / "1-1";
  FakeTree::Write(usb / "bNumInterfaces", "");
  const std::vector<uint8_t> raw = RawDescriptors({{1, 2}});
  FakeTree::Write(usb / "descriptors", std::string(raw.begin(), raw.end()));
  tree.MakeNode(0);
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].path.find(u"&mi_00"), std::u16string::npos);
}

// This machine's own sysfs, whatever it holds: the scan must cope (no number is expected).
TEST(HidrawRealSysfs, ScanOfThisMachineCompletes) {
  auto& provider = hidraw::Provider::Instance();
  provider.SetRoots({});
  const size_t present = provider.Rescan();
  std::printf("hidraw interfaces on this machine: %zu\n", present);
  provider.SetRoots({});
}

}  // namespace
}  // namespace hidrawtest
