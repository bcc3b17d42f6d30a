// tests/winapi/sim/SetupDiTest.cpp - the device-setup protocol over the simulated bus: sets are
// snapshots, sizes are asked first, records are checked by cbSize, properties come typed and whole.
#include <cstring>

#include "tests/winapi/sim/SimFixture.h"

namespace simtest {
namespace {

using namespace winapi::setupapi;
using winapi::hid::HidInterfaceClassGuid;

// Follows the SetupDi calls from a device information set down to single property values. InfoSet
// takes its set on construction, enumerates interfaces by index and fetches each one's path and
// device record, which the tests compare with what the bus reports. PropertyTest keeps one such
// set and the record of its first interface, and reads registry properties through that pair.
// Devices have to be plugged before the InfoSet is built, since later changes on the bus do not
// reach it. Variable-sized data is fetched in two calls, the first of which is expected to fail
// with ERROR_INSUFFICIENT_BUFFER and give the size.
constexpr DWORD kFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;

// The setup class expected in each device record, not the interface class GUID that the
// enumeration is given and that ends the device paths.
const GUID kHidClass = {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};

// What Detail brings back for one interface. The device record is also the key for property calls
// on the set it came from.
struct Found {
  std::u16string path;
  SP_DEVINFO_DATA devInfo{};
};

// A device information set that destroys itself.
class InfoSet {
public:
  // A failed call leaves INVALID_HANDLE_VALUE in set_, which the destructor skips.
  InfoSet() : set_(SetupDiGetClassDevsW(&HidInterfaceClassGuid, nullptr, nullptr, kFlags)) {}
  ~InfoSet() {
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }
  HDEVINFO get() const { return set_; }

  // Clears the record and sets cbSize on each call, because a record with a wrong cbSize is
  // refused. False can mean the end of the set or an error; only GetLastError tells which.
  bool Interface(DWORD index, SP_DEVICE_INTERFACE_DATA& data) const {
    data = {};
    data.cbSize = sizeof(data);
    return SetupDiEnumDeviceInterfaces(set_, nullptr, &HidInterfaceClassGuid, index, &data) != FALSE;
  }

  // The controller's two-step detail fetch; fails the test on any deviation from the protocol.
  Found Detail(DWORD index) const {
    SP_DEVICE_INTERFACE_DATA data;
    EXPECT_TRUE(Interface(index, data));
    Found found;
    found.devInfo.cbSize = sizeof(SP_DEVINFO_DATA);
    DWORD required = 0;
    // The size query: no buffer, so failure is the expected outcome and required receives the byte
    // count.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set_, &data, nullptr, 0, &required, &found.devInfo));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<uint8_t> buffer(required);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
    // cbSize is the size of the fixed structure, not of the allocated buffer; passing the buffer
    // size is an error tested further down.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set_, &data, detail, required, &required, &found.devInfo)) {
      ADD_FAILURE() << "detail fetch failed with " << GetLastError();
      return found;
    }
    // The 6 bytes are the 4-byte cbSize field and one 2-byte terminator. A path of 80 units gives
    // 4 + 160 + 2 = 166 bytes, and (166 - 6) / 2 is 80 again.
    found.path = winapi::FromWBuf(detail->DevicePath, (required - 6) / 2);
    EXPECT_EQ(found.path.size(), (required - 6) / 2) << "the size counts exactly one terminator";
    return found;
  }

  // Steps the index until enumeration stops, then checks that it stopped at the end of the set;
  // otherwise an error halfway would pass for a smaller set. An empty set gives 0.
  DWORD Count() const {
    SP_DEVICE_INTERFACE_DATA data;
    DWORD n = 0;
    while (Interface(n, data)) ++n;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    return n;
  }

private:
  HDEVINFO set_;
};

class SetupDiTest : public SimTest {};

TEST_F(SetupDiTest, EnumeratesPresentInterfacesWithPathsAndSharedDevInst) {
  sim::DeviceSpec first = WatchedDevice();
  first.DeviceInstanceId = u"HID\\VID_04D8&PID_FE12\\7&AAAA&0&0000";
  first.ReportDescriptor = kTwoCollectionDescriptor;
  // The copy keeps the instance ID and differs only in its collection, so both interfaces should
  // hang on one device node.
  sim::DeviceSpec second = first;
  second.Collection = 1;
  sim::DeviceSpec other = WatchedDevice();
  other.ProductID = 0x0001;
  const sim::DeviceId a = bus.Plug(first), b = bus.Plug(second), c = bus.Plug(other);

  InfoSet set;
  ASSERT_NE(set.get(), INVALID_HANDLE_VALUE);
  ASSERT_EQ(set.Count(), 3u);
  // The loop relies on interfaces being enumerated in the order they were plugged.
  const sim::DeviceId ids[] = {a, b, c};
  for (DWORD i = 0; i < 3; ++i) {
    const Found found = set.Detail(i);
    EXPECT_EQ(found.path, bus.DevicePath(ids[i]));
    EXPECT_EQ(found.devInfo.DevInst, bus.DevInst(ids[i]));
    EXPECT_TRUE(found.devInfo.ClassGuid == kHidClass);
  }
  // The same node but two paths: the second collection adds a col02 part, while the first has
  // none.
  EXPECT_EQ(bus.DevInst(a), bus.DevInst(b));
  EXPECT_NE(bus.DevInst(a), bus.DevInst(c));
  EXPECT_NE(bus.DevicePath(a), bus.DevicePath(b));
  // The path is the instance ID in lower case with its backslashes turned into #, followed by the
  // interface class GUID.
  EXPECT_EQ(bus.DevicePath(a),
            u"\\\\?\\hid#vid_04d8&pid_fe12#7&aaaa&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
  EXPECT_EQ(bus.DevicePath(b),
            u"\\\\?\\hid#vid_04d8&pid_fe12&col02#7&aaaa&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
}

// A device plugged whole: every top-level collection a node of its own, named as the system names the
// collections of one interface of a composite USB device; a single-collection device on a single
// interface has neither part.
TEST_F(SetupDiTest, WholeDeviceGivesEachCollectionItsOwnNodeWithInterfaceAndCollectionParts) {
  sim::DeviceSpec composite = WatchedDevice();
  composite.ReportDescriptor = kTwoCollectionDescriptor;
  composite.InterfaceNumber = 1;
  // PlugDevice returns one ID per top-level collection, in descriptor order, whereas Plug adds the
  // single collection the spec selects.
  const std::vector<sim::DeviceId> ids = bus.PlugDevice(composite);
  const std::vector<sim::DeviceId> plain = bus.PlugDevice(WatchedDevice());
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_EQ(plain.size(), 1u);

  InfoSet set;
  ASSERT_EQ(set.Count(), 3u);
  const std::u16string paths[] = {set.Detail(0).path, set.Detail(1).path, set.Detail(2).path};
  // Only the start of the path is compared, as the instance part after 7& is generated. Interface
  // number 1 appears as mi_01, while collection index 0 appears as col01.
  EXPECT_EQ(paths[0].find(u"\\\\?\\hid#vid_04d8&pid_fe12&mi_01&col01#7&"), 0u);
  EXPECT_EQ(paths[1].find(u"\\\\?\\hid#vid_04d8&pid_fe12&mi_01&col02#7&"), 0u);
  EXPECT_EQ(paths[2].find(u"\\\\?\\hid#vid_04d8&pid_fe12#7&"), 0u);
  // One device: one instance hash, the collection's index last.
  EXPECT_EQ(paths[0].substr(paths[0].find(u"#7&"), 12), paths[1].substr(paths[1].find(u"#7&"), 12));
  // The last field counts collections from 0, so col01 ends in 0000 and col02 in 0001.
  EXPECT_NE(paths[0].find(u"&0&0000#"), std::u16string::npos);
  EXPECT_NE(paths[1].find(u"&0&0001#"), std::u16string::npos);
  // Here the collections have separate nodes, unlike the two specs plugged under one instance ID
  // in the previous test.
  EXPECT_NE(bus.DevInst(ids[0]), bus.DevInst(ids[1]));
}

TEST_F(SetupDiTest, SetIsASnapshotOfItsMoment) {
  const sim::DeviceId a = bus.Plug(WatchedDevice());
  InfoSet set;
  bus.Plug(WatchedDevice());
  // The set was taken between the two plugs, so it must still list the first device, now gone, and
  // not the second. Its detail fetch has to work after the unplug as well.
  bus.Unplug(a);
  EXPECT_EQ(set.Count(), 1u);
  EXPECT_EQ(set.Detail(0).path.find(u"\\\\?\\hid#vid_04d8&pid_fe12#7&"), 0u);
  // A fresh set also counts 1, but that one is the second device.
  EXPECT_EQ(InfoSet().Count(), 1u);
}

TEST_F(SetupDiTest, FailureSwitches) {
  bus.SetClassDevsFails(true);
  EXPECT_EQ(SetupDiGetClassDevsW(&HidInterfaceClassGuid, nullptr, nullptr, kFlags), INVALID_HANDLE_VALUE);
  // Switched back at once, because the InfoSet below needs the same call to succeed.
  bus.SetClassDevsFails(false);

  sim::DeviceSpec broken = WatchedDevice();
  broken.Faults.InterfaceDetailFails = true;
  bus.Plug(broken);
  bus.Plug(WatchedDevice());
  InfoSet set;
  // The two steps are spelled out here because Detail would record the expected failure as a test
  // failure.
  SP_DEVICE_INTERFACE_DATA data;
  ASSERT_TRUE(set.Interface(0, data));
  DWORD required = 0;
  // The size query still behaves normally; the fault shows only in the fetch that follows.
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &data, nullptr, 0, &required, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<uint8_t> buffer(required);
  auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &data, detail, required, nullptr, nullptr));
  // The error must differ from the one that asks for a larger buffer, since a larger buffer would
  // not help.
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(set.Detail(1).path.empty()) << "only the broken interface fails";
}

TEST_F(SetupDiTest, RecordSizesAndBuffersAreChecked) {
  bus.Plug(WatchedDevice());
  InfoSet set;
  SP_DEVICE_INTERFACE_DATA data;
  ASSERT_TRUE(set.Interface(0, data));
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailW(set.get(), &data, nullptr, 0, &required, nullptr);
  // Allocated larger than any size the cases state, so the sizes being tested are those passed in
  // the call.
  std::vector<uint8_t> buffer(required + 16);
  auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
  SP_DEVINFO_DATA devInfo{};

  struct Case {
    const char* what;
    DWORD detailCbSize;
    DWORD size;
    DWORD devInfoCbSize;
    DWORD error;
  };
  // Each row breaks one thing and keeps the rest valid. A size of 4 is too small as well, but
  // since it cannot hold the fixed part it gives ERROR_INVALID_USER_BUFFER, while one byte short
  // of the full size gives ERROR_INSUFFICIENT_BUFFER.
  const Case cases[] = {
      {"detail cbSize counts the whole buffer", required, required, sizeof(SP_DEVINFO_DATA),
       ERROR_INVALID_USER_BUFFER},
      {"devinfo cbSize wrong", sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), required, 20,
       ERROR_INVALID_USER_BUFFER},
      {"one byte short", sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), required - 1, sizeof(SP_DEVINFO_DATA),
       ERROR_INSUFFICIENT_BUFFER},
      {"below the fixed part", sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), 4, sizeof(SP_DEVINFO_DATA),
       ERROR_INVALID_USER_BUFFER},
  };
  for (const Case& c : cases) {
    detail->cbSize = c.detailCbSize;
    devInfo.cbSize = c.devInfoCbSize;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &data, detail, c.size, nullptr, &devInfo)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }

  SP_DEVICE_INTERFACE_DATA wrong{};
  wrong.cbSize = 20;
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set.get(), nullptr, &HidInterfaceClassGuid, 0, &wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));

  // A bare handle instead of an InfoSet, whose destructor would destroy the set once more.
  HDEVINFO destroyed = SetupDiGetClassDevsW(&HidInterfaceClassGuid, nullptr, nullptr, kFlags);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(destroyed));
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(destroyed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A valid cbSize leaves the destroyed set as the only reason for the refusal.
  data.cbSize = sizeof(data);
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(destroyed, nullptr, &HidInterfaceClassGuid, 0, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- registry properties ----

class PropertyTest : public SetupDiTest {
protected:
  // Plugs first and takes the set second, because the set would otherwise miss the device. Index 0
  // is the new device only as long as nothing was plugged before it.
  void PlugAndSelect(const sim::DeviceSpec& spec) {
    bus.Plug(spec);
    set_ = std::make_unique<InfoSet>();
    devInfo_ = set_->Detail(0).devInfo;
  }

  BOOL Get(DWORD property, DWORD* type, void* buffer, DWORD size, DWORD* required) {
    return SetupDiGetDeviceRegistryPropertyW(set_->get(), &devInfo_, property, type,
                                             static_cast<PBYTE>(buffer), size, required);
  }

  // The text reader's protocol: size query, then a fetch with exactly that size.
  std::vector<uint8_t> Read(DWORD property, DWORD& type) {
    DWORD required = 0;
    EXPECT_FALSE(Get(property, nullptr, nullptr, 0, &required));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<uint8_t> data(required);
    // The type is requested only here; the size query passes null for it.
    EXPECT_TRUE(Get(property, &type, data.data(), required, &required));
    return data;
  }

  // Gives the stored form of a string, terminator included: "HIDClass" has 8 units, so (8 + 1) * 2
  // = 18 bytes.
  static std::vector<uint8_t> Units(const std::u16string& text) {
    std::vector<uint8_t> bytes((text.size() + 1) * 2);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
  }

  // Must outlive the use of devInfo_, as property calls pass the two together. It is a pointer
  // because the set can be taken only once the device is plugged.
  std::unique_ptr<InfoSet> set_;
  SP_DEVINFO_DATA devInfo_{};
};

TEST_F(PropertyTest, DefaultsAreTypedAsTheSystemStoresThem) {
  PlugAndSelect(WatchedDevice());
  struct Case {
    DWORD property;
    DWORD type;
    std::vector<uint8_t> data;
  };
  // A multi-string: Units ends each ID with its own terminator, and the two extra zero bytes close
  // the list. The order counts, from the ID with the revision to the one with only vendor and
  // usage.
  std::vector<uint8_t> hardwareIds = Units(u"HID\\VID_04D8&PID_FE12&REV_0100");
  for (uint8_t b : Units(u"HID\\VID_04D8&PID_FE12")) hardwareIds.push_back(b);
  for (uint8_t b : Units(u"HID\\VID_04D8&UP:FF00_U:0001")) hardwareIds.push_back(b);
  hardwareIds.insert(hardwareIds.end(), {0, 0});
  // REG_DWORD data is compared as raw bytes, low byte first, so 0xA0 is followed by three zeros.
  const Case cases[] = {
      {SPDRP_CLASS, REG_SZ, Units(u"HIDClass")},
      {SPDRP_CLASSGUID, REG_SZ, Units(u"{745a17a0-74d3-11d0-b6fe-00a0c90f57da}")},
      {SPDRP_DEVICEDESC, REG_SZ, Units(u"HID-compliant device")},
      {SPDRP_ENUMERATOR_NAME, REG_SZ, Units(u"HID")},
      {SPDRP_SERVICE, REG_SZ, Units(u"HidUsb")},
      {SPDRP_HARDWAREID, REG_MULTI_SZ, hardwareIds},
      {SPDRP_CAPABILITIES, REG_DWORD, {0xA0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(Read(c.property, type), c.data) << "property " << c.property;
    EXPECT_EQ(type, c.type) << "property " << c.property;
  }
}

TEST_F(PropertyTest, AbsentPropertiesAndDataThatDoesNotFit) {
  sim::DeviceSpec spec = WatchedDevice();
  // None() makes the property absent, and it must then answer like the two that the spec does not
  // set.
  spec.Properties[SPDRP_MFG] = sim::PropertyValue::None();
  PlugAndSelect(spec);
  for (DWORD property : {DWORD{SPDRP_FRIENDLYNAME}, DWORD{SPDRP_LOWERFILTERS}, DWORD{SPDRP_MFG}}) {
    DWORD required = 0;
    EXPECT_FALSE(Get(property, nullptr, nullptr, 0, &required));
    // An absent property gives a different error from a size query and a required size of 0, so a
    // caller can tell it from data that needs a buffer.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(required, 0u);
  }

  // Too small a buffer: the size comes back and nothing is copied.
  std::vector<uint8_t> buffer(8, 0xEE);
  DWORD required = 0;
  // "HIDClass" needs 18 bytes and 8 are offered; the markers show that not even a part was copied.
  EXPECT_FALSE(Get(SPDRP_CLASS, nullptr, buffer.data(), 8, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(required, Units(u"HIDClass").size());
  EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));

  // The number reader fetches straight into 4 bytes; text does not fit there and leaves it alone.
  DWORD number = 0;
  EXPECT_TRUE(Get(SPDRP_CAPABILITIES, nullptr, &number, 4, nullptr));
  EXPECT_EQ(number, 0xA0u);
  // Reset so that a partial copy of the text would show. The description needs 42 bytes and only 4
  // are offered.
  number = 0;
  EXPECT_FALSE(Get(SPDRP_DEVICEDESC, nullptr, &number, 4, nullptr));
  EXPECT_EQ(number, 0u);

  // A property number out of range has its own error, distinct from that of a valid but absent
  // property.
  EXPECT_FALSE(Get(SPDRP_MAXIMUM_PROPERTY, nullptr, nullptr, 0, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_REG_PROPERTY));
  SP_DEVINFO_DATA madeUp = devInfo_;
  // The record keeps its valid cbSize and names a node that is not in the set, so the refusal
  // comes from the lookup.
  madeUp.DevInst += 1000;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set_->get(), &madeUp, SPDRP_CLASS, nullptr, nullptr, 0,
                                                 &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PropertyTest, LongValuesAreReadWhole) {
  const std::u16string longText(1500, u'x');  // 3002 bytes with the terminator
  const std::vector<std::u16string> manyIds(700, std::u16string(30, u'y'));  // 43402 bytes
  sim::DeviceSpec spec = WatchedDevice();
  spec.Properties[SPDRP_FRIENDLYNAME] = sim::PropertyValue::Text(longText);
  spec.Properties[SPDRP_COMPATIBLEIDS] = sim::PropertyValue::MultiText(manyIds);
  PlugAndSelect(spec);

  DWORD type = 0;
  EXPECT_EQ(Read(SPDRP_FRIENDLYNAME, type), Units(longText));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  const std::vector<uint8_t> multi = Read(SPDRP_COMPATIBLEIDS, type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  // 700 IDs of 30 letters plus a terminator, 2 bytes per unit, and 2 bytes to close the list:
  // 43402.
  ASSERT_EQ(multi.size(), 700u * 31 * 2 + 2);
  // The last six bytes are the final y, the terminator of its string and the terminator of the
  // list, so a value cut short would show here.
  EXPECT_EQ(std::vector<uint8_t>(multi.end() - 6, multi.end()), (std::vector<uint8_t>{'y', 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace simtest
