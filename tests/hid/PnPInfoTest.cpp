// tests/hid/PnPInfoTest.cpp - THidPnPInfo: the registry properties of an interface, read once and whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

// Copies the list by index into a vector, so that one EXPECT_EQ compares count, order and contents
// together; an empty list gives an empty vector.
std::vector<std::u16string> Strings(const TStrings& List) {
  std::vector<std::u16string> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List[I]);
  return Result;
}

using PnPInfo = HidSimTest;

// The literals below have to agree with what WatchedDevice() and the simulated bus supply, so a
// change to either one has to be repeated here.
TEST_F(PnPInfo, ReadsTheNodesPropertiesOfEachKind) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  const std::unique_ptr<THidPnPInfo> Info = RecordOf(Id);
  ASSERT_TRUE(Info);

  EXPECT_EQ(Info->DeviceID(), Bus().DevInst(Id));
  EXPECT_EQ(Info->DevicePath(), Bus().DevicePath(Id));
  EXPECT_EQ(Info->ClassDescr(), u"HIDClass");
  EXPECT_EQ(Info->ClassGUID(), u"{745a17a0-74d3-11d0-b6fe-00a0c90f57da}");
  EXPECT_EQ(Info->DeviceDescr(), u"HID-compliant device");
  EXPECT_EQ(Info->Service(), u"HidUsb");
  EXPECT_EQ(Info->Mfg(), u"(Standard system devices)");
  EXPECT_EQ(Info->EnumeratorName(), u"HID");
  EXPECT_EQ(Info->Capabilities(), 0xA0u);
  EXPECT_EQ(Info->LegacyBusType(), 15u);
  EXPECT_EQ(Strings(Info->HardwareID()),
            (std::vector<std::u16string>{u"HID\\VID_04D8&PID_FE12&REV_0100", u"HID\\VID_04D8&PID_FE12",
                                         u"HID\\VID_04D8&UP:FF00_U:0001"}))
      << "every string, in stored order";
  EXPECT_EQ(Strings(Info->CompatibleIDs()),
            (std::vector<std::u16string>{u"HID_DEVICE_UP:FF00_U:0001", u"HID_DEVICE"}));
  // The three non-text properties as readable text.
  EXPECT_EQ(Info->Characteristics(), u"0x00000100");
  // The comparison is case-sensitive: this GUID is expected with upper-case digits, while the
  // class GUID above is expected in lower case.
  EXPECT_EQ(Info->BusType(), u"{EEAF37D0-1963-47C4-AA48-72476DB7CF49}");
  // Needed beside the digit check below, because find_first_not_of also returns npos for an empty
  // string.
  EXPECT_FALSE(Info->Address().empty());
  EXPECT_EQ(Info->Address().find_first_not_of(u"0123456789"), std::u16string::npos);
}

TEST_F(PnPInfo, AbsentPropertiesAreEmptyOrZeroAndListsAreNeverMissing) {
  const std::unique_ptr<THidPnPInfo> Info = RecordOf(Bus().Plug(WatchedDevice()));
  ASSERT_TRUE(Info);
  EXPECT_EQ(Info->FriendlyName(), u"");
  EXPECT_EQ(Info->SecuritySDS(), u"");
  EXPECT_EQ(Info->UINumberFormat(), u"");
  // A missing list property is expected as a list with no entries, so callers can ask for Count()
  // without testing for presence first.
  EXPECT_EQ(Info->LowerFilters().Count(), 0);
  EXPECT_EQ(Info->UpperFilters().Count(), 0);
  EXPECT_EQ(Info->UINumber(), 0u);
  EXPECT_EQ(Info->DevType(), 0u);
  EXPECT_EQ(Info->Exclusive(), 0u);
}

TEST_F(PnPInfo, ANumberPropertyOfAnotherSizeReadsZeroAndNonTextDataGivesNoText) {
  sim::DeviceSpec Spec = WatchedDevice();
  // Eight bytes where a four-byte number is expected. A reader that just took the first four would
  // return 0x11111111, so the 0 expected below shows that the size counts.
  Spec.Properties[SPDRP_CONFIGFLAGS] = sim::PropertyValue::Binary(std::vector<uint8_t>(8, 0x11));
  Spec.Properties[SPDRP_CHARACTERISTICS] = sim::PropertyValue::None();
  Spec.Properties[SPDRP_BUSTYPEGUID] = sim::PropertyValue::Text(u"not a GUID");
  const std::unique_ptr<THidPnPInfo> Info = RecordOf(Bus().Plug(Spec));
  ASSERT_TRUE(Info);
  EXPECT_EQ(Info->ConfigFlags(), 0u);
  // No data has to give empty text here, not a formatted zero such as 0x00000000.
  EXPECT_EQ(Info->Characteristics(), u"");
  EXPECT_EQ(Info->BusType(), u"");
}

// Sizes around the fixed buffers: 2048 bytes for text (data and one terminator), 32768 for
// multi-text (data and two terminators); beyond them the value comes from the heap, whole.
TEST_F(PnPInfo, TextOfEveryLengthIsReadWhole) {
  // With its stored terminator, a text of 1022 units takes 2046 bytes, and the reader's extra
  // terminator fills the 2048 exactly. 1023 units need 2050 bytes and are the first to go to the
  // heap.
  for (const std::size_t Units : {1u, 1022u, 1023u, 1024u, 1500u, 5000u}) {
    SCOPED_TRACE(Units);
    // Each length starts on a bus that was reset, so the device of the previous pass plays no
    // part.
    Bus().Reset();
    Bus().Activate();
    sim::DeviceSpec Spec = WatchedDevice();
    const std::u16string Name(Units, u'n');
    Spec.Properties[SPDRP_FRIENDLYNAME] = sim::PropertyValue::Text(Name);
    const std::unique_ptr<THidPnPInfo> Info = RecordOf(Bus().Plug(Spec));
    ASSERT_TRUE(Info);
    EXPECT_EQ(Info->FriendlyName(), Name);
  }
}

// At 8189 units the data is 32762 bytes, 32766 with two more terminators, which fits in 32768; at
// 8190 it is 32770 and does not.
TEST_F(PnPInfo, MultiTextOfEveryLengthIsReadWhole) {
  // Two strings of Units units: 4 * Units + 6 data bytes, so 8189 is the last that fits.
  for (const std::size_t Units : {100u, 8189u, 8190u, 12000u}) {
    SCOPED_TRACE(Units);
    Bus().Reset();
    Bus().Activate();
    sim::DeviceSpec Spec = WatchedDevice();
    // Different letters make swapped or merged strings show up in the comparison.
    const std::vector<std::u16string> Ids = {std::u16string(Units, u'a'), std::u16string(Units, u'b')};
    Spec.Properties[SPDRP_HARDWAREID] = sim::PropertyValue::MultiText(Ids);
    const std::unique_ptr<THidPnPInfo> Info = RecordOf(Bus().Plug(Spec));
    ASSERT_TRUE(Info);
    EXPECT_EQ(Strings(Info->HardwareID()), Ids);
  }
}

// A value with an odd number of bytes and no terminator of its own: the reader must stop inside its
// buffer (the sanitizer build catches a read past it).
TEST_F(PnPInfo, OddSizedDataWithoutTerminatorStaysInsideTheBuffer) {
  // 3 bytes give one whole unit, 0x4141, and then 0x0041. 2047 bytes fit the text buffer alone but
  // not with a two-byte terminator (2049), and 40001 exceeds the multi-text buffer too.
  for (const std::size_t Bytes : {3u, 2047u, 4001u, 40001u}) {
    SCOPED_TRACE(Bytes);
    Bus().Reset();
    Bus().Activate();
    sim::DeviceSpec Spec = WatchedDevice();
    Spec.Properties[SPDRP_FRIENDLYNAME] = sim::PropertyValue::Binary(std::vector<uint8_t>(Bytes, 'A'));
    // The same sizes go through the multi-text path as well, which looks for string ends inside
    // the data.
    Spec.Properties[SPDRP_LOWERFILTERS] = sim::PropertyValue::Binary(std::vector<uint8_t>(Bytes, 'B'));
    const std::unique_ptr<THidPnPInfo> Info = RecordOf(Bus().Plug(Spec));
    ASSERT_TRUE(Info);
    // Whole units of two bytes each, and the odd last byte with a zero byte above it.
    EXPECT_EQ(Info->FriendlyName(), std::u16string(Bytes / 2, u'\x4141') + u"\x0041");
    // Data without any terminator counts as one string; the assertion also guards the index on the
    // next line.
    ASSERT_EQ(Info->LowerFilters().Count(), 1);
    EXPECT_EQ(Info->LowerFilters()[0], std::u16string(Bytes / 2, u'\x4242') + u"\x0042");
  }
}

TEST_F(PnPInfo, InterfacesOfOneDeviceNodeShareItsDeviceID) {
  sim::DeviceSpec First = WatchedDevice();
  First.DeviceInstanceId = u"HID\\VID_04D8&PID_FE12\\7&1A2B3C4D&0&0000";
  sim::DeviceSpec Second = MouseDevice();
  // Sharing the instance ID puts two different interfaces on one device node.
  Second.DeviceInstanceId = First.DeviceInstanceId;
  const sim::DeviceId A = Bus().Plug(First);
  const sim::DeviceId B = Bus().Plug(Second);
  const sim::DeviceId Other = Bus().Plug(WatchedDevice());

  // The indexes below rely on the interfaces being listed in the order they were plugged in.
  const std::vector<std::unique_ptr<THidPnPInfo>> Infos = Access::PresentInterfaces(*Ctl);
  ASSERT_EQ(Infos.size(), 3u);
  EXPECT_EQ(Infos[0]->DevicePath(), Bus().DevicePath(A));
  EXPECT_EQ(Infos[1]->DevicePath(), Bus().DevicePath(B));
  EXPECT_NE(Infos[0]->DevicePath(), Infos[1]->DevicePath());
  EXPECT_EQ(Infos[0]->DeviceID(), Infos[1]->DeviceID());
  EXPECT_EQ(Infos[0]->DeviceID(), Bus().DevInst(A));
  // The third device was given no shared instance ID, so it must have a node of its own.
  EXPECT_NE(Infos[2]->DeviceID(), Infos[0]->DeviceID());
  EXPECT_EQ(Infos[2]->DeviceID(), Bus().DevInst(Other));
}

}  // namespace
}  // namespace hid_test
