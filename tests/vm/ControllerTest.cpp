// tests/vm/ControllerTest.cpp - what the controller makes of real HID devices: each device's identity,
// capabilities and registry properties as the device was created, one interface per top-level
// collection, and arrival, removal and re-plugging in the order and the time the kernel shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/vm/VmFixture.h"

namespace vm_test {
namespace {

const std::u16string kHidClassGuid = u"{745a17a0-74d3-11d0-b6fe-00a0c90f57da}";

std::vector<std::u16string> Items(const TStrings& List) {
  std::vector<std::u16string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) Result.push_back(List[I]);
  return Result;
}

std::u16string Lower(std::u16string Text) {
  for (char16_t& C : Text)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C - u'A' + u'a');
  return Text;
}

std::u16string Hex4(uint16_t Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "%04X", Value);
  return Utf16(Text);
}

struct TIdentityCase {
  uhid::DeviceSpec Spec;
  USAGE UsagePage, Usage;
  uint16_t InputBytes, OutputBytes, FeatureBytes;
  std::u16string Service;
};

void PrintTo(const TIdentityCase& Case, std::ostream* Out) { *Out << Case.Spec.Name; }

class Identity : public VmTest, public testing::WithParamInterface<TIdentityCase> {};

// Everything the controller knows about a device comes from the kernel's view of it: attributes from
// the node, strings from the HID name and unique ID (a uhid device has no USB device above it, so no
// manufacturer), capabilities and link collections from the report descriptor.
TEST_P(Identity, EqualsWhatTheDeviceWasCreatedWith) {
  const TIdentityCase& Case = GetParam();
  const uhid::DeviceSpec& Spec = Case.Spec;
  uhid::Device Device(Spec);
  MakeController();
  THidDevice* Dev = nullptr;
  ASSERT_TRUE(Ctl->CheckOutByID(Dev, Spec.VendorID, Spec.ProductID));

  const HIDD_ATTRIBUTES& Attributes = Dev->Attributes();
  EXPECT_EQ(Attributes.Size, sizeof(HIDD_ATTRIBUTES));
  EXPECT_EQ(Attributes.VendorID, Spec.VendorID);
  EXPECT_EQ(Attributes.ProductID, Spec.ProductID);
  // The version has no way out of the kernel for a device without a USB parent: not compared.
  EXPECT_EQ(Dev->ProductName(), Utf16(Spec.Name));
  EXPECT_EQ(Dev->SerialNumber(), Utf16(Spec.Uniq));
  EXPECT_EQ(Dev->VendorName(), u"");
  EXPECT_EQ(Items(Dev->LanguageStrings()), std::vector<std::u16string>{u"English (United States)"})
      << "a device with strings but no language list of its own offers them in US English";

  const HIDP_CAPS Caps = Dev->Caps();
  EXPECT_EQ(Caps.UsagePage, Case.UsagePage);
  EXPECT_EQ(Caps.Usage, Case.Usage);
  EXPECT_EQ(Caps.InputReportByteLength, Case.InputBytes);
  EXPECT_EQ(Caps.OutputReportByteLength, Case.OutputBytes);
  EXPECT_EQ(Caps.FeatureReportByteLength, Case.FeatureBytes);
  ASSERT_EQ(Caps.NumberLinkCollectionNodes, 1);
  const HIDP_LINK_COLLECTION_NODE Node = Dev->LinkCollectionNodes(0);
  EXPECT_EQ(Node.LinkUsagePage, Case.UsagePage);
  EXPECT_EQ(Node.LinkUsage, Case.Usage);
  EXPECT_EQ(Node.CollectionType, 1u) << "application";
  EXPECT_EQ(Node.NumberOfChildren, 0);

  const THidPnPInfo& Info = *Dev->PnPInfo();
  const std::u16string Ids = u"VID_" + Hex4(Spec.VendorID) + u"&PID_" + Hex4(Spec.ProductID);
  EXPECT_EQ(Info.DevicePath().rfind(u"\\\\?\\hid#" + Lower(Ids) + u"#", 0), 0u);
  EXPECT_NE(Info.DevicePath().find(u"#{4d1e55b2-f16f-11cf-88cb-001111000030}"), std::u16string::npos);
  EXPECT_EQ(Info.ClassDescr(), u"HIDClass");
  EXPECT_EQ(Info.ClassGUID(), kHidClassGuid);
  EXPECT_EQ(Info.DeviceDescr(), Utf16(Spec.Name));
  EXPECT_EQ(Info.Mfg(), u"(Standard system devices)");
  EXPECT_EQ(Info.EnumeratorName(), u"HID");
  EXPECT_EQ(Info.LocationInfo(), Utf16(Spec.Phys));
  EXPECT_EQ(Info.Service(), Case.Service);
  EXPECT_EQ(Info.Characteristics(), u"0x00000100");
  EXPECT_EQ(Info.Driver().rfind(kHidClassGuid + u"\\", 0), 0u) << "the driver key lies under the class";
  const std::vector<std::u16string> HardwareIds = Items(Info.HardwareID());
  const std::u16string Usages = u"UP:" + Hex4(Case.UsagePage) + u"_U:" + Hex4(Case.Usage);
  ASSERT_EQ(HardwareIds.size(), 3u);
  EXPECT_EQ(HardwareIds[0].rfind(u"HID\\" + Ids + u"&REV_", 0), 0u) << "the revision first";
  EXPECT_EQ(HardwareIds[1], u"HID\\" + Ids);
  EXPECT_EQ(HardwareIds[2], u"HID\\" + Ids.substr(0, 8) + u"&" + Usages);
  EXPECT_EQ(Items(Info.CompatibleIDs()),
            (std::vector<std::u16string>{u"HID_DEVICE_" + Usages, u"HID_DEVICE"}));
  Ctl->CheckIn(Dev);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Identity,
    testing::Values(TIdentityCase{WatchedSpec(), 0xFF00, 0x0001, 65, 65, 65, u"HidUsb"},
                    TIdentityCase{NumberedSpec(), 0xFF00, 0x0001, 9, 9, 17, u"HidBth"}),
    [](const testing::TestParamInfo<TIdentityCase>& Info) {
      return Info.param.Spec.ReportDescriptor == kNumberedReports ? std::string("WithReportIds")
                                                                  : std::string("WithoutReportIds");
    });

// A device with two top-level collections is two device interfaces, each with the capabilities of its
// own collection, as the system's class driver presents them ("&col01", "&col02" in the paths).
TEST_F(VmTest, EachTopLevelCollectionIsAnInterfaceOfItsOwn) {
  const uhid::DeviceSpec Spec = TwoCollectionsSpec();
  uhid::Device Device(Spec);
  MakeController();
  const std::vector<THidDevice*> Found = DevicesWithIds(Spec.VendorID, Spec.ProductID);
  ASSERT_EQ(Found.size(), 2u);

  struct TSeen {
    USAGE UsagePage, Usage;
    uint16_t InputBytes;
    std::u16string Collection;
    bool operator==(const TSeen&) const = default;
  };
  std::vector<TSeen> Seen;
  for (THidDevice* Dev : Found) {
    ASSERT_TRUE(Dev->CheckOut());
    const HIDP_CAPS Caps = Dev->Caps();
    const std::u16string& Path = Dev->PnPInfo()->DevicePath();
    const size_t Col = Path.find(u"&col");
    Seen.push_back({Caps.UsagePage, Caps.Usage, Caps.InputReportByteLength,
                    Col == std::u16string::npos ? u"" : Path.substr(Col, 6)});
    EXPECT_EQ(Dev->ProductName(), Utf16(Spec.Name));
  }
  std::sort(Seen.begin(), Seen.end(), [](const TSeen& A, const TSeen& B) { return A.Collection < B.Collection; });
  EXPECT_EQ(Seen, (std::vector<TSeen>{{0x0001, 0x0006, 8, u"&col01"}, {0x000C, 0x0001, 3, u"&col02"}}));
}

// ---- arrival, removal, re-plugging ----

struct TPlugRecord {
  enum TKind { Arrival, Removal, Change } Kind;
  THidDevice* Dev;
  DWORD DeviceID;
  Clock::time_point At;
  bool operator==(const TPlugRecord& Other) const { return Kind == Other.Kind && Dev == Other.Dev; }
};

class HotPlug : public VmTest {
protected:
  void SetUp() override {
    VmTest::SetUp();
    MakeController();
    Ctl->SetOnArrival(THidPlugEvent::Bind<&HotPlug::Arrived>(this));
    Ctl->SetOnRemoval(THidPlugEvent::Bind<&HotPlug::Removed>(this));
    Ctl->SetOnDeviceChange(TNotifyEvent::Bind<&HotPlug::Changed>(this));
    Pump();
    Events.clear();
  }

  void Arrived(THidDevice* Dev) { Record(TPlugRecord::Arrival, Dev); }
  void Removed(THidDevice* Dev) { Record(TPlugRecord::Removal, Dev); }
  void Changed(TObject*) { Record(TPlugRecord::Change, nullptr); }
  void Record(TPlugRecord::TKind Kind, THidDevice* Dev) {
    Events.push_back({Kind, Dev, Dev ? Dev->PnPInfo()->DeviceID() : 0, Clock::now()});
  }

  bool WaitForChanges(size_t Count) {
    return PumpUntil([&] {
      return std::count_if(Events.begin(), Events.end(), [](const TPlugRecord& E) { return E.Kind == TPlugRecord::Change; }) >=
             static_cast<std::ptrdiff_t>(Count);
    }, 5s);
  }

  std::vector<TPlugRecord> Events;
};

// Each change is seen once, removals before arrivals and the device-change event last; how long after
// the kernel's event the controller noticed is printed (the goal is 100 ms), not asserted.
TEST_F(HotPlug, ArrivalRemovalAndReplugInOrderAndHowSoon) {
  std::vector<double> ArrivalMs, RemovalMs;
  uhid::Device Device(WatchedSpec());  // created with its node present when this returns
  Clock::time_point NodeChanged = Clock::now();
  ASSERT_TRUE(WaitForChanges(1)) << "the arrival was never noticed";
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].Kind, TPlugRecord::Arrival);
  EXPECT_EQ(Events[1].Kind, TPlugRecord::Change);
  THidDevice* Arrived = Events[0].Dev;
  EXPECT_EQ(Arrived->Attributes().ProductID, 0xFE12);
  ArrivalMs.push_back(Milliseconds(Events[0].At - NodeChanged));

  for (int Round = 0; Round < 3; ++Round) {
    Events.clear();
    Device.Destroy();  // the node is gone when this returns
    NodeChanged = Clock::now();
    ASSERT_TRUE(WaitForChanges(1)) << "the removal was never noticed";
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0], (TPlugRecord{TPlugRecord::Removal, Arrived, 0, {}}));
    EXPECT_EQ(Events[1].Kind, TPlugRecord::Change);
    RemovalMs.push_back(Milliseconds(Events[0].At - NodeChanged));

    Events.clear();
    Device.Create();
    NodeChanged = Clock::now();
    ASSERT_TRUE(WaitForChanges(1)) << "the arrival was never noticed";
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, TPlugRecord::Arrival);
    Arrived = Events[0].Dev;
    ArrivalMs.push_back(Milliseconds(Events[0].At - NodeChanged));
  }

  std::sort(ArrivalMs.begin(), ArrivalMs.end());
  std::sort(RemovalMs.begin(), RemovalMs.end());
  std::printf("vm_hotplug: arrival_ms min=%.1f median=%.1f max=%.1f removal_ms min=%.1f median=%.1f max=%.1f goal=100\n",
              ArrivalMs.front(), ArrivalMs[ArrivalMs.size() / 2], ArrivalMs.back(), RemovalMs.front(),
              RemovalMs[RemovalMs.size() / 2], RemovalMs.back());

  // Gone and back before the controller looked: the kernel gives the new device the same hidraw node,
  // but it is another device, with a device instance of its own.
  Events.clear();
  const DWORD OldInstance = Arrived->PnPInfo()->DeviceID();
  Device.Destroy();
  Device.Create();
  ASSERT_TRUE(WaitForChanges(1)) << "the re-plugged device was never noticed";
  ASSERT_TRUE(PumpUntil([&] { return std::any_of(Events.begin(), Events.end(), [](const TPlugRecord& E) {
    return E.Kind == TPlugRecord::Arrival;
  }); }, 5s)) << "the re-plugged device never arrived";
  const auto Removal = std::find_if(Events.begin(), Events.end(), [](const TPlugRecord& E) { return E.Kind == TPlugRecord::Removal; });
  const auto Arrival = std::find_if(Events.begin(), Events.end(), [](const TPlugRecord& E) { return E.Kind == TPlugRecord::Arrival; });
  ASSERT_NE(Removal, Events.end()) << "the old device was never removed";
  EXPECT_EQ(Removal->Dev, Arrived);
  EXPECT_LT(Removal - Events.begin(), Arrival - Events.begin());
  EXPECT_NE(Arrival->DeviceID, OldInstance) << "a re-plugged device is a new device instance";
  EXPECT_EQ(Events.back().Kind, TPlugRecord::Change);
}

}  // namespace
}  // namespace vm_test
