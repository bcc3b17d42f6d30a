// tests/winapi/hidraw/CollectionsTest.cpp - what a hidraw node presents beyond one plain interface:
// one interface per top-level collection with input routed by report ID and numbered in the node's
// order, the language list, and the HID class control codes on its handles.
#include <sys/ioctl.h>

#include <algorithm>
#include <utility>

#include "tests/winapi/hidraw/HidrawFixture.h"
#include "hidparse/HidParse.h"
#include "winapi/devices/ArrivalOrder.h"
#include "winapi/devices/HidIoControlCodes.h"
#include "winapi/kernel32/FileApi.h"

namespace hidrawtest {
namespace {

using namespace winapi::hid;

// Two application collections: a vendor one with input report 1 (3 bytes), a consumer one with
// input report 2 (1 byte).
const std::vector<uint8_t> kTwoCollections = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x03, 0x09, 0x02, 0x81, 0x02, 0xC0,
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x01, 0x09, 0xE9, 0x81, 0x02, 0xC0};

HIDP_CAPS CapsOf(HANDLE handle) {
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  HIDP_CAPS caps{};
  EXPECT_TRUE(HidD_GetPreparsedData(handle, &preparsed));
  hidparse::HidP_GetCaps(preparsed, &caps);
  HidD_FreePreparsedData(preparsed);
  return caps;
}

std::vector<BYTE> ReadOne(HANDLE handle, size_t length) {
  std::vector<BYTE> report(length);
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(handle, report.data(), static_cast<DWORD>(length), &read, nullptr));
  report.resize(read);
  return report;
}

using CollectionsTest = HidrawTest;

TEST_F(CollectionsTest, EachTopLevelCollectionIsAnInterfaceWithItsOwnCapsAndReports) {
  FakeHid hid;
  hid.Descriptor = kTwoCollections;
  tree.Add(hid);
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].path.find(u"&col01#"), std::u16string::npos);
  EXPECT_NE(found[1].path.find(u"&col02#"), std::u16string::npos);
  EXPECT_NE(found[0].devInfo.DevInst, found[1].devInfo.DevInst);  // a device node each, as the system gives

  Handle vendor = Open(found[0].path, GENERIC_READ);
  Handle consumer = Open(found[1].path, GENERIC_READ);
  ASSERT_TRUE(vendor.valid() && consumer.valid());
  const HIDP_CAPS vendorCaps = CapsOf(vendor.get()), consumerCaps = CapsOf(consumer.get());
  EXPECT_EQ(vendorCaps.UsagePage, 0xFF00);
  EXPECT_EQ(vendorCaps.InputReportByteLength, 4);
  EXPECT_EQ(consumerCaps.UsagePage, 0x0C);
  EXPECT_EQ(consumerCaps.InputReportByteLength, 2);

  // Each report reaches the interface whose collection declares its ID, and that one only. (A FIFO
  // keeps no report boundaries: each is sent once the one before it has been taken.)
  DeviceEnd device(tree.Node(0));
  device.Send({2, 0x42});
  EXPECT_EQ(ReadOne(consumer.get(), 2), (std::vector<BYTE>{2, 0x42}));
  device.Send({1, 0xA, 0xB, 0xC});
  EXPECT_EQ(ReadOne(vendor.get(), 4), (std::vector<BYTE>{1, 0xA, 0xB, 0xC}));
  device.Send({2, 0x43});
  EXPECT_EQ(ReadOne(consumer.get(), 2), (std::vector<BYTE>{2, 0x43}));
  // The vendor handle's ring holds nothing of the consumer collection's.
  HidD_FlushQueue(consumer.get());
  device.Send({1, 0xD, 0xE, 0xF});
  EXPECT_EQ(ReadOne(vendor.get(), 4), (std::vector<BYTE>{1, 0xD, 0xE, 0xF}));
}

// The reports of the two collections, alternating in uneven runs, are numbered in the order the node
// gave them: the numbers of what each handle read put them back in that order.
TEST_F(CollectionsTest, ReportsOfBothCollectionsAreNumberedInTheNodesOrder) {
  FakeHid hid;
  hid.Descriptor = kTwoCollections;
  tree.Add(hid);
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 2u);
  Handle vendor = Open(found[0].path, GENERIC_READ);
  Handle consumer = Open(found[1].path, GENERIC_READ);
  ASSERT_TRUE(vendor.valid() && consumer.valid());

  // The first data byte counts; each report is sent once the provider has taken the one before.
  DeviceEnd device(tree.Node(0));
  const std::vector<uint8_t> ids = {1, 2, 2, 1, 1, 1, 2, 1, 2, 2, 2, 1};
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint8_t count = static_cast<uint8_t>(i);
    device.Send(ids[i] == 1 ? std::vector<uint8_t>{1, count, 0, 0} : std::vector<uint8_t>{2, count});
    for (int wait = 0; wait < 5000 && device.Unread() != 0; ++wait) Sleep(1);
  }
  std::vector<std::pair<uint64_t, uint8_t>> numbered;
  for (size_t i = 0; i < ids.size(); ++i) {
    HANDLE handle = ids[i] == 1 ? vendor.get() : consumer.get();
    const std::vector<BYTE> report = ReadOne(handle, ids[i] == 1 ? 4 : 2);
    ASSERT_EQ(report.size(), ids[i] == 1 ? 4u : 2u);
    std::vector<uint64_t> arrivals;
    uint64_t readBelow = 0;
    ASSERT_TRUE(winapi::devices::LastReadArrivals(handle, arrivals, readBelow));
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_GT(readBelow, arrivals[0]);
    numbered.emplace_back(arrivals[0], report[1]);
  }
  std::sort(numbered.begin(), numbered.end());
  for (size_t i = 0; i < numbered.size(); ++i) EXPECT_EQ(numbered[i].second, i);
}

TEST_F(CollectionsTest, LanguageListIsUsEnglishForADeviceWithStrings) {
  struct Case {
    const char* what;
    std::optional<UsbParent> usb;
    std::string uniq;
    std::vector<char16_t> languages;  // empty: the request fails
  };
  FakeHid plain;
  const Case cases[] = {
      {"USB device with strings (its usbfs node cannot be asked here)", UsbParent{}, "", {0x0409}},
      {"no USB parent, a HID name", std::nullopt, "SN123", {0x0409}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHid hid;
    hid.Usb = c.usb;
    hid.Uniq = c.uniq;
    tree.Add(hid);
    const auto found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    Handle handle = Open(found[0].path, 0);
    ASSERT_TRUE(handle.valid());
    char16_t list[8] = {};
    ASSERT_TRUE(HidD_GetIndexedString(handle.get(), 0, list, sizeof list));
    EXPECT_EQ(std::vector<char16_t>(list, list + c.languages.size()), c.languages);
    EXPECT_EQ(list[c.languages.size()], 0);
    char16_t serial[32] = {};
    if (!c.uniq.empty()) {
      ASSERT_TRUE(HidD_GetSerialNumberString(handle.get(), serial, sizeof serial));
      EXPECT_EQ(std::u16string(serial), u"SN123");
    }
    tree.Remove(0);
    provider.Rescan();
  }
}

TEST_F(CollectionsTest, ControlCodesAnswerOnAHidrawHandle) {
  tree.Add(FakeHid{});
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1u);
  Handle handle = Open(found[0].path, GENERIC_READ);
  ASSERT_TRUE(handle.valid());
  ULONG count = 0;
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(handle.get(), winapi::devices::IOCTL_GET_NUM_DEVICE_INPUT_BUFFERS, nullptr, 0,
                              &count, sizeof count, &returned, nullptr));
  EXPECT_EQ(count, 32u);
  count = 512;
  ASSERT_TRUE(DeviceIoControl(handle.get(), winapi::devices::IOCTL_SET_NUM_DEVICE_INPUT_BUFFERS, &count,
                              sizeof count, nullptr, 0, &returned, nullptr));
  ULONG viaService = 0;
  ASSERT_TRUE(HidD_GetNumInputBuffers(handle.get(), &viaService));
  EXPECT_EQ(viaService, 512u);
  EXPECT_FALSE(DeviceIoControl(handle.get(), 0x00220000, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
}

}  // namespace
}  // namespace hidrawtest
