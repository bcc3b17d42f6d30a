// tests/winapi/devices/DeviceTreeTest.cpp - the names the tree gives each top-level collection, the
// split of a descriptor into collections, and the nodes and interfaces the tree presents, with a bus
// of the test's own in place of the simulated bus and the hidraw provider.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "winapi/devices/DeviceProvider.h"
#include "winapi/devices/DeviceTree.h"

namespace {

using namespace winapi::devices;

const std::u16string kHidClass = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";

HidDeviceFacts Facts(std::optional<uint8_t> compositeInterface) {
  HidDeviceFacts facts;
  facts.VendorID = 0x04D8;
  facts.ProductID = 0xFE12;
  facts.VersionNumber = 0x0102;
  facts.CompositeInterface = compositeInterface;
  facts.InstanceHash = 0x1A2B3C4D;
  return facts;
}

TEST(CollectionIdentity, NamesFollowTheInterfaceAndTheCollection) {
  struct Case {
    const char* What;
    std::optional<uint8_t> Interface;
    size_t Index, Count;
    uint16_t Page, Usage;
    std::u16string InstanceId, Path;
    std::vector<std::u16string> HardwareIds, CompatibleIds;
  };
  const Case cases[] = {
      {"one interface, one collection: no &MI_, no &COL", std::nullopt, 0, 1, 0x01, 0x06,
       u"HID\\VID_04D8&PID_FE12\\7&1A2B3C4D&0&0000",
       u"\\\\?\\hid#vid_04d8&pid_fe12#7&1a2b3c4d&0&0000" + kHidClass,
       {u"HID\\VID_04D8&PID_FE12&REV_0102", u"HID\\VID_04D8&PID_FE12", u"HID\\VID_04D8&UP:0001_U:0006"},
       {u"HID_DEVICE_SYSTEM_KEYBOARD", u"HID_DEVICE_UP:0001_U:0006", u"HID_DEVICE"}},
      {"composite interface 1, second of two collections", 1, 1, 2, 0x0C, 0x01,
       u"HID\\VID_04D8&PID_FE12&MI_01&COL02\\7&1A2B3C4D&0&0001",
       u"\\\\?\\hid#vid_04d8&pid_fe12&mi_01&col02#7&1a2b3c4d&0&0001" + kHidClass,
       {u"HID\\VID_04D8&PID_FE12&REV_0102&MI_01&Col02", u"HID\\VID_04D8&PID_FE12&MI_01&Col02",
        u"HID\\VID_04D8&UP:000C_U:0001"},
       {u"HID_DEVICE_UP:000C_U:0001", u"HID_DEVICE"}},
      {"composite interface 0, its only collection: &MI_ only", 0, 0, 1, 0x01, 0x02,
       u"HID\\VID_04D8&PID_FE12&MI_00\\7&1A2B3C4D&0&0000",
       u"\\\\?\\hid#vid_04d8&pid_fe12&mi_00#7&1a2b3c4d&0&0000" + kHidClass,
       {u"HID\\VID_04D8&PID_FE12&REV_0102&MI_00", u"HID\\VID_04D8&PID_FE12&MI_00", u"HID\\VID_04D8&UP:0001_U:0002"},
       {u"HID_DEVICE_SYSTEM_MOUSE", u"HID_DEVICE_UP:0001_U:0002", u"HID_DEVICE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const CollectionIdentity identity = IdentifyCollection(Facts(c.Interface), c.Index, c.Count, c.Page, c.Usage);
    EXPECT_EQ(identity.InstanceId, c.InstanceId);
    EXPECT_EQ(identity.Path, c.Path);
    EXPECT_EQ(identity.HardwareIds, c.HardwareIds);
    EXPECT_EQ(identity.CompatibleIds, c.CompatibleIds);
  }
}

// A keyboard collection (report ID 1, 8-byte input) and a consumer-control one (report ID 2, 2-byte
// input), as a composite keyboard's second interface has them.
const std::vector<uint8_t> kKeyboardAndConsumer = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // Generic Desktop, Keyboard, Application
    0x85, 0x01, 0x05, 0x07, 0x19, 0x00, 0x29, 0xFF, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x08, 0x81, 0x00,  // 8 key codes
    0xC0,
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,  // Consumer, Consumer Control, Application
    0x85, 0x02, 0x19, 0x00, 0x2A, 0xFF, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x03,
    0x75, 0x10, 0x95, 0x01, 0x81, 0x00,  // one 16-bit usage
    0xC0,
};

class NoDevice final : public HidDevicePort {
public:
  DWORD OpenIo(const ShareAccess::Open&, std::unique_ptr<HidDeviceIo>&) override { return ERROR_GEN_FAILURE; }
};

TEST(SplitIntoCollections, GivesEachTopLevelCollectionItsInterface) {
  const auto port = std::make_shared<NoDevice>();
  const SplitDevice split = SplitIntoCollections(Facts(1), kKeyboardAndConsumer, port, 10);
  ASSERT_EQ(split.Interfaces.size(), 2u);
  EXPECT_EQ(split.Interfaces[0].InstanceId, u"HID\\VID_04D8&PID_FE12&MI_01&COL01\\7&1A2B3C4D&0&0000");
  EXPECT_EQ(split.Interfaces[1].InstanceId, u"HID\\VID_04D8&PID_FE12&MI_01&COL02\\7&1A2B3C4D&0&0001");
  EXPECT_EQ(split.Interfaces[0].Order, 10u);
  EXPECT_EQ(split.Interfaces[1].Order, 11u);
  EXPECT_EQ(split.LongestInputReport, 9u) << "the keyboard's 8 bytes and its ID byte";

  EXPECT_TRUE(SplitIntoCollections(Facts(1), {}, port, 0).Interfaces.empty()) << "no descriptor, no device";
  // A descriptor the parser refuses is a device that cannot start: one node with the device's
  // identity, no usage, and an interface whose opens fail with the parser's fault.
  const SplitDevice refused = SplitIntoCollections(Facts(1), std::vector<uint8_t>{0x05, 0x01, 0xA1}, port, 4);
  ASSERT_EQ(refused.Interfaces.size(), 1u);
  EXPECT_EQ(refused.Interfaces[0].InstanceId, u"HID\\VID_04D8&PID_FE12&MI_01\\7&1A2B3C4D&0&0000");
  EXPECT_EQ(refused.Interfaces[0].Order, 4u);
  ASSERT_TRUE(refused.Interfaces[0].Problem);
  EXPECT_EQ(refused.Interfaces[0].Problem->Error, DWORD{ERROR_GEN_FAILURE});
  EXPECT_EQ(
      refused.Interfaces[0].Problem->Cause,
      "report descriptor refused at offset 0x0002: an item runs past the end of the report descriptor; on "
      "Windows such a device does not start");
  EXPECT_EQ(refused.LongestInputReport, 0u);
}

DeviceSnapshot Snapshot() {
  DeviceSnapshot snapshot;
  DeviceProvider* provider = ActiveDeviceProvider();
  if (provider) {
    EXPECT_EQ(provider->TakeSnapshot(snapshot), DWORD{ERROR_SUCCESS});
  }
  return snapshot;
}

// The tree presents what an attached bus adds, one node per collection, and forgets a removed device
// whole; a device added again is a new node with a DevInst never given before.
TEST(DeviceTree, PresentsTheNodesOfAnAttachedBus) {
  class TestBus final : public BusDriver {};
  TestBus bus;
  DeviceTree& tree = DeviceTree::Instance();
  tree.Attach(bus);
  ASSERT_NE(ActiveDeviceProvider(), nullptr);

  const auto port = std::make_shared<NoDevice>();
  SplitDevice split = SplitIntoCollections(Facts(1), kKeyboardAndConsumer, port, 0);
  std::vector<std::shared_ptr<HidCollection>> collections;
  for (const NodeInterface& added : split.Interfaces) collections.push_back(added.Collection);
  tree.Add(bus, split.Interfaces);

  DeviceSnapshot present = Snapshot();
  ASSERT_EQ(present.Nodes.size(), 2u);
  ASSERT_EQ(present.Interfaces.size(), 2u);
  EXPECT_NE(present.Nodes[0].DevInst, present.Nodes[1].DevInst);
  EXPECT_EQ(present.Interfaces[0].Path,
            u"\\\\?\\hid#vid_04d8&pid_fe12&mi_01&col01#7&1a2b3c4d&0&0000" + kHidClass);
  EXPECT_EQ(tree.DevInstOf(*collections[1]), present.Interfaces[1].DevInst);
  EXPECT_EQ(tree.InterfacesEver(u"HID\\VID_04D8&PID_FE12&MI_01&COL02\\7&1A2B3C4D&0&0001"), 1u);

  // The same paths again while present: refused whole.
  SplitDevice twin = SplitIntoCollections(Facts(1), kKeyboardAndConsumer, port, 0);
  EXPECT_THROW(tree.Add(bus, twin.Interfaces), std::invalid_argument);
  EXPECT_EQ(Snapshot().Interfaces.size(), 2u);

  tree.Remove(collections);
  EXPECT_TRUE(Snapshot().Nodes.empty());
  EXPECT_EQ(tree.DevInstOf(*collections[0]), 0u);

  tree.Add(bus, twin.Interfaces);
  const DeviceSnapshot again = Snapshot();
  ASSERT_EQ(again.Nodes.size(), 2u);
  for (const DeviceNodeRecord& node : again.Nodes)
    for (const DeviceNodeRecord& old : present.Nodes) EXPECT_NE(node.DevInst, old.DevInst);

  std::vector<std::shared_ptr<HidCollection>> twins;
  for (const NodeInterface& added : twin.Interfaces) twins.push_back(added.Collection);
  tree.Remove(twins);
  tree.Detach(bus);
  EXPECT_EQ(ActiveDeviceProvider(), nullptr);
}

}  // namespace
