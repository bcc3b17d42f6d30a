// tests/hid/ReportsTest.cpp - THidDevice: the parser family, the handle family, the physical
// descriptor and the link-collection nodes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/hid/SimFixture.h"
#include "winapi/devices/HidIoControlCodes.h"

namespace hid_test {
namespace {

// A mouse report: buttons 1 and 3, X = 16, Y = -16.
std::array<uint8_t, 4> MouseReport() { return {0x00, 0x05, 0x10, 0xF0}; }

// The comparison covers every byte of the structure, bit-fields and pointer member included, so a
// node with a single stray field set does not pass as empty.
bool IsAllZero(const HIDP_LINK_COLLECTION_NODE& Node) {
  HIDP_LINK_COLLECTION_NODE Zero{};
  return std::memcmp(&Node, &Zero, sizeof(Node)) == 0;
}

using Reports = HidSimTest;

// The device is taken in but never checked out, which leaves it not accessible. All twenty parser
// operations must then answer HIDP_STATUS_NULL themselves and leave the report and the in/out
// arguments as they were.
TEST_F(Reports, TheParserFamilyAnswersNullWhileTheDeviceIsNotAccessible) {
  const sim::DeviceId Id = Bus().Plug(MouseDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  std::array<uint8_t, 4> Report = MouseReport();
  const std::array<uint8_t, 4> Original = Report;
  std::array<HIDP_BUTTON_CAPS, 4> ButtonCaps{};
  std::array<HIDP_VALUE_CAPS, 4> ValueCaps{};
  std::array<HIDP_DATA, 8> Data{};
  std::array<USAGE, 8> Usages{};
  std::array<USAGE_AND_PAGE, 8> UsagesEx{};
  std::array<char, 4> Bytes{};
  // These start values are distinct and mostly non-zero, so an operation that cleared or overwrote
  // an argument before refusing would show in the checks below.
  USHORT Count = 4;
  ULONG Length = 8;
  ULONG Value = 0xDEADBEEF;
  LONG Scaled = -5;

  // Elements of a braced list are evaluated in order, so the index in the failure message is the
  // position of the operation here: 0 is GetButtonCaps, 14 is GetUsageValue.
  const NTSTATUS Statuses[] = {
      Dev->GetButtonCaps(ButtonCaps.data(), Count),
      Dev->GetSpecificButtonCaps(ButtonCaps.data(), Count),
      Dev->GetValueCaps(ValueCaps.data(), Count),
      Dev->GetSpecificValueCaps(ValueCaps.data(), Count),
      Dev->GetData(Data.data(), Length, Report),
      Dev->SetData(Data.data(), Length, Report),
      Dev->GetUsages(Usages.data(), Length, Report),
      Dev->GetButtons(Usages.data(), Length, Report),
      Dev->SetUsages(Usages.data(), Length, Report),
      Dev->SetButtons(Usages.data(), Length, Report),
      Dev->UnsetUsages(Usages.data(), Length, Report),
      Dev->UnsetButtons(Usages.data(), Length, Report),
      Dev->GetUsagesEx(UsagesEx.data(), Length, Report),
      Dev->GetButtonsEx(UsagesEx.data(), Length, Report),
      Dev->GetUsageValue(Value, Report),
      Dev->GetScaledUsageValue(Scaled, Report),
      Dev->GetUsageValueArray(Bytes.data(), 4, Report),
      Dev->SetUsageValue(7, Report),
      Dev->SetScaledUsageValue(7, Report),
      Dev->SetUsageValueArray(Bytes.data(), 4, Report),
  };
  for (std::size_t I = 0; I < std::size(Statuses); ++I)
    EXPECT_EQ(Statuses[I], HIDP_STATUS_NULL) << "operation " << I;
  EXPECT_EQ(Report, Original);
  EXPECT_EQ(Count, 4);
  EXPECT_EQ(Length, 8u);
  EXPECT_EQ(Value, 0xDEADBEEFu);
  EXPECT_EQ(Scaled, -5);
  // The one open comes from taking the device in. Fetching preparsed data would need another and
  // raise the count to 2.
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u) << "no preparsed data was fetched";
}

TEST_F(Reports, TheParserFamilyPassesTheParametersOnWhileAccessible) {
  THidDevice* Dev = PlugInCheckedOut(MouseDevice());
  ASSERT_TRUE(Dev);
  std::array<uint8_t, 4> Report = MouseReport();

  // The report type, usage page and usage are state of the device object, not arguments of the
  // calls. Each setting holds for the later calls until it is replaced, so the order of the
  // setters matters throughout this test.
  Dev->SetReportTypeParam(HidP_Input);
  Dev->SetUsagePageParam(0x09);
  std::array<USAGE, 8> Usages{};
  // Length is the capacity on entry and the number of usages found on return. Here 8 goes in and 2
  // comes out, because the button byte 0x05 is binary 101: buttons 1 and 3.
  ULONG Length = static_cast<ULONG>(Usages.size());
  EXPECT_EQ(Dev->GetUsages(Usages.data(), Length, Report), HIDP_STATUS_SUCCESS);
  ASSERT_EQ(Length, 2u);
  EXPECT_EQ(Usages[0], 1);
  EXPECT_EQ(Usages[1], 3);

  Dev->SetUsagePageParam(0x01);
  Dev->SetUsageParam(0x30);
  ULONG X = 0;
  EXPECT_EQ(Dev->GetUsageValue(X, Report), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(X, 0x10u);
  Dev->SetUsageParam(0x31);
  // The report starts all zero, so 0x22 in byte 3 can only come from the call. Usage 0x31 is Y,
  // the last byte of the four-byte report, while X sits in byte 2.
  std::array<uint8_t, 4> Written{};
  EXPECT_EQ(Dev->SetUsageValue(0x22, Written), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(Written[3], 0x22);

  // The service's own answer is passed on: no such usage on this page.
  Dev->SetUsageParam(0x38);
  EXPECT_EQ(Dev->GetUsageValue(X, Report), HIDP_STATUS_USAGE_NOT_FOUND);
  // The report length is the buffer's.
  Dev->SetUsageParam(0x30);
  // Only the first two of the four bytes are passed, so the length no longer matches the one the
  // parser expects.
  EXPECT_EQ(Dev->GetUsageValue(X, std::span<uint8_t>(Report).first(2)),
            HIDP_STATUS_INVALID_REPORT_LENGTH);

  std::array<HIDP_VALUE_CAPS, 4> ValueCaps{};
  USHORT Count = static_cast<USHORT>(ValueCaps.size());
  EXPECT_EQ(Dev->GetValueCaps(ValueCaps.data(), Count), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(Count, 2) << "X and Y, whatever the usage parameters say";
  // The call before has overwritten Count with 2, so the capacity must be set again. The specific
  // variant then filters by the parameters in force, page 0x01 and usage 0x30, and leaves one
  // entry.
  Count = static_cast<USHORT>(ValueCaps.size());
  EXPECT_EQ(Dev->GetSpecificValueCaps(ValueCaps.data(), Count), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(Count, 1) << "X only";
  EXPECT_EQ(ValueCaps[0].NotRange.Usage, 0x30);
}

// A handle left open from an accessible moment keeps serving the handle family, while the parser
// family refuses.
TEST_F(Reports, AHandleLeftOpenServesTheHandleFamilyOnly) {
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.FeatureReports[0] = {0x00, 0x11, 0x22, 0x33};
  THidDevice* Dev = PlugIn(Spec);
  ASSERT_TRUE(Dev);
  // Marking the device as enumerated makes it accessible just long enough for DeviceStrings to
  // open the handle. Taking the mark away again does not close that handle, which is the state
  // this test needs.
  Access::SetEnumerated(*Dev, true);
  ASSERT_EQ(Dev->DeviceStrings(4), u"Fourth string");
  Access::SetEnumerated(*Dev, false);

  std::vector<uint8_t> Feature(65, 0);
  EXPECT_TRUE(Dev->GetFeature(Feature));
  EXPECT_EQ(Feature[1], 0x11);
  EXPECT_EQ(Feature[3], 0x33);
  ULONG Value = 0;
  EXPECT_EQ(Dev->GetUsageValue(Value, Feature), HIDP_STATUS_NULL);

  // Once the handle is closed, the device is not accessible and cannot be opened again. Each call
  // below must therefore fail or return an empty result, and the last check shows that none of
  // them left a handle behind.
  Dev->CloseFile();
  EXPECT_FALSE(Dev->GetFeature(Feature));
  EXPECT_FALSE(Dev->SetFeature(Feature));
  EXPECT_FALSE(Dev->GetInputReport(Feature));
  EXPECT_FALSE(Dev->SetOutputReport(Feature));
  DWORD Returned = 0;
  EXPECT_FALSE(Dev->DeviceIoControl(winapi::devices::IOCTL_HID_GET_PRODUCT_STRING, nullptr, 0,
                                    Feature.data(), 64, Returned));
  const HIDD_CONFIGURATION Config = Dev->Configuration();
  EXPECT_EQ(Config.cookie, nullptr);
  EXPECT_EQ(Config.size, 0u);
  EXPECT_EQ(Config.RingBufferSize, 0u);
  EXPECT_TRUE(Dev->PhysicalDescriptor().empty());
  EXPECT_EQ(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);
}

TEST_F(Reports, TheHandleFamilyTalksToTheDeviceAndLeavesTheHandleOpen) {
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.FeatureReports[0] = {0x00, 0x01};
  Spec.InputReports[0] = {0x00, 0x0A, 0x0B};
  const sim::DeviceId Id = Bus().Plug(Spec);
  THidDevice* Dev = TakeIn(Id);
  // Checking the device out makes it accessible. No OpenFile call follows, because the first
  // handle operation has to open the device by itself.
  ASSERT_TRUE(Dev && Dev->CheckOut());

  std::vector<uint8_t> Report(65, 0);
  EXPECT_TRUE(Dev->GetInputReport(Report));
  EXPECT_EQ(Report[1], 0x0A);
  EXPECT_EQ(Dev->HidFileHandle() != INVALID_HANDLE_VALUE, true);
  Report[1] = 0x5A;
  EXPECT_TRUE(Dev->SetFeature(Report));
  ASSERT_EQ(Bus().TakeFeatureWrites(Id).size(), 1u);
  EXPECT_TRUE(Dev->GetFeature(Report));
  // The device was set up with 0x01 in this byte, so reading 0x5A shows that the preceding
  // SetFeature reached it.
  EXPECT_EQ(Report[1], 0x5A);
  Report[1] = 0x77;
  EXPECT_TRUE(Dev->SetOutputReport(Report));
  const std::vector<std::vector<uint8_t>> Output = Bus().TakeOutput(Id);
  ASSERT_EQ(Output.size(), 1u);
  EXPECT_EQ(Output[0], Report);
  std::vector<uint8_t> Short(10, 0);
  EXPECT_FALSE(Dev->GetFeature(Short)) << "the service's refusal is passed on";

  std::array<char16_t, 64> Name{};
  DWORD Returned = 0;
  EXPECT_TRUE(Dev->DeviceIoControl(winapi::devices::IOCTL_HID_GET_PRODUCT_STRING, nullptr, 0,
                                   Name.data(), sizeof(Name), Returned));
  EXPECT_EQ(std::u16string(Name.data()), u"Test Board");

  HIDD_CONFIGURATION Config = Dev->Configuration();
  EXPECT_NE(Config.cookie, nullptr);
  EXPECT_EQ(Config.RingBufferSize, static_cast<ULONG>(Dev->NumInputBuffers()));
  // The changed size must come back from a fresh Configuration call, not from the local copy,
  // which shows that it went through the device.
  Config.RingBufferSize = 7;
  Dev->SetConfiguration(Config);
  EXPECT_EQ(Dev->Configuration().RingBufferSize, 7u);
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 1u) << "one handle, opened once and left open";
}

// The physical descriptor's length is probed from 0 upward in steps of two bytes up to 4096.
struct TDescriptorProbe {
  // The replacement is a plain function without a context argument, so its log and the forwarding
  // pointer have to be static. They outlive a test: each user sets Real before the first probe and
  // clears Lengths before each measured read.
  static inline std::vector<ULONG> Lengths;
  static inline THidD_GetPhysicalDescriptor Real = nullptr;
  static BOOLEAN WINAPI Probe(HANDLE Device, PVOID Buffer, ULONG Length) {
    Lengths.push_back(Length);
    return Real(Device, Buffer, Length);
  }
};

TEST_F(Reports, ThePhysicalDescriptorIsTheShortestLengthThatSucceeds) {
  ScopedSlot Slot(HidD_GetPhysicalDescriptor, &TDescriptorProbe::Probe);
  TDescriptorProbe::Real = Slot.Saved();
  struct Case {
    std::vector<uint8_t> Descriptor;
    std::vector<uint16_t> Words;
    std::size_t Calls;
  };
  // Bytes are paired low byte first, so 1, 2 becomes 0x0201. Five bytes fail at lengths 0, 2 and 4
  // and succeed at 6, which makes four calls and leaves the last high byte zero: 0x0005. Lengths 0
  // to 4096 in steps of two make 2049 calls, whether the last one succeeds or not.
  const Case Cases[] = {
      {{1, 2, 3, 4, 5, 6}, {0x0201, 0x0403, 0x0605}, 4},
      {{1, 2, 3, 4, 5}, {0x0201, 0x0403, 0x0005}, 4},
      {std::vector<uint8_t>(4096, 9), std::vector<uint16_t>(2048, 0x0909), 2049},
      {std::vector<uint8_t>(4097, 9), {}, 2049},  // too long: nothing up to 4096 bytes succeeds
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Descriptor.size());
    sim::DeviceSpec Spec = WatchedDevice();
    Spec.PhysicalDescriptor = C.Descriptor;
    const sim::DeviceId Id = Bus().Plug(Spec);
    THidDevice* Dev = TakeIn(Id);
    ASSERT_TRUE(Dev && Dev->CheckOut());
    // The handle is opened on purpose beforehand, so that the check below proves that reading the
    // descriptor closes even a handle it did not open.
    ASSERT_TRUE(Dev->OpenFile());
    TDescriptorProbe::Lengths.clear();
    EXPECT_EQ(Dev->PhysicalDescriptor(), C.Words);
    ASSERT_EQ(TDescriptorProbe::Lengths.size(), C.Calls);
    for (std::size_t I = 0; I < C.Calls; ++I) ASSERT_EQ(TDescriptorProbe::Lengths[I], 2 * I);
    EXPECT_EQ(Dev->HidFileHandle(), INVALID_HANDLE_VALUE) << "closed, also when it was open before";
    EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
    // An empty result is not kept, so the caching checks below hold only for descriptors that were
    // read.
    if (C.Words.empty()) continue;
    TDescriptorProbe::Lengths.clear();
    EXPECT_EQ(&Dev->PhysicalDescriptor(), &Dev->PhysicalDescriptor()) << "the device's own array";
    EXPECT_TRUE(TDescriptorProbe::Lengths.empty()) << "kept once read";
  }
}

TEST_F(Reports, WithoutAPhysicalDescriptorEveryReadProbesAgainFromZero) {
  ScopedSlot Slot(HidD_GetPhysicalDescriptor, &TDescriptorProbe::Probe);
  TDescriptorProbe::Real = Slot.Saved();
  THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
  ASSERT_TRUE(Dev);
  for (int Read = 0; Read < 2; ++Read) {
    TDescriptorProbe::Lengths.clear();
    EXPECT_TRUE(Dev->PhysicalDescriptor().empty());
    // The braces build a list with one element, the length 0, not an empty list. A refusal other
    // than "too short" ends the probing after the first call, and the second read starts over
    // because an empty descriptor counts as not read yet.
    EXPECT_EQ(TDescriptorProbe::Lengths, std::vector<ULONG>{0}) << "refused, not too short";
  }
}

TEST_F(Reports, LinkCollectionNodesByIndexWithAnAllZeroNodeBeyondTheLast) {
  THidDevice* Dev = PlugInCheckedOut(MouseDevice());
  ASSERT_TRUE(Dev);
  const HIDP_LINK_COLLECTION_NODE Application = Dev->LinkCollectionNodes(0);
  EXPECT_EQ(Application.LinkUsagePage, 0x01);
  EXPECT_EQ(Application.LinkUsage, 0x02);
  EXPECT_EQ(Application.CollectionType, 1u);
  EXPECT_EQ(Application.NumberOfChildren, 1);
  const HIDP_LINK_COLLECTION_NODE Physical = Dev->LinkCollectionNodes(1);
  EXPECT_EQ(Physical.LinkUsage, 0x01);
  EXPECT_EQ(Physical.CollectionType, 0u);
  // The mouse has two nodes, so index 2 is the first one past the end. 0xFFFF checks that a far
  // index is caught by the same bound.
  EXPECT_TRUE(IsAllZero(Dev->LinkCollectionNodes(2)));
  EXPECT_TRUE(IsAllZero(Dev->LinkCollectionNodes(0xFFFF)));
}

struct TNodeService {
  // The count is shared by both replacements and survives from test to test, so each test resets
  // it before its first read.
  static inline int Calls = 0;
  static inline THidP_GetLinkCollectionNodes Real = nullptr;
  static NTSTATUS WINAPI Counting(PHIDP_LINK_COLLECTION_NODE Nodes, PULONG Length,
                                  PHIDP_PREPARSED_DATA Data) {
    ++Calls;
    return Real(Nodes, Length, Data);
  }
  // Fails without writing anything.
  static NTSTATUS WINAPI Failing(PHIDP_LINK_COLLECTION_NODE, PULONG, PHIDP_PREPARSED_DATA) {
    ++Calls;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
};

TEST_F(Reports, WithoutNodesEveryReadAsksTheServiceAgain) {
  ScopedSlot Slot(HidP_GetLinkCollectionNodes, &TNodeService::Counting);
  TNodeService::Real = Slot.Saved();
  TNodeService::Calls = 0;
  // The slot is replaced before the device is plugged in, so no call to the service can escape the
  // count. An empty node array is taken as not yet read, hence one more call for each read.
  THidDevice* Dev = PlugIn(MouseDevice());  // not accessible: no capabilities, no nodes
  ASSERT_TRUE(Dev);
  for (int Read = 1; Read <= 3; ++Read) {
    EXPECT_TRUE(IsAllZero(Dev->LinkCollectionNodes(0)));
    EXPECT_EQ(TNodeService::Calls, Read);
  }
}

TEST_F(Reports, AFailingNodeServiceLeavesTheCountedNodesAllZero) {
  ScopedSlot Slot(HidP_GetLinkCollectionNodes, &TNodeService::Failing);
  TNodeService::Calls = 0;
  THidDevice* Dev = PlugInCheckedOut(MouseDevice());
  ASSERT_TRUE(Dev);
  // The array is sized from this count, not from the outcome of the service. With two entries it
  // is no longer empty, so the failed call is not repeated and index 2 is answered by the bound
  // alone.
  ASSERT_EQ(Dev->Caps().NumberLinkCollectionNodes, 2);
  EXPECT_TRUE(IsAllZero(Dev->LinkCollectionNodes(0)));
  EXPECT_TRUE(IsAllZero(Dev->LinkCollectionNodes(1)));
  EXPECT_TRUE(IsAllZero(Dev->LinkCollectionNodes(2)));
  EXPECT_EQ(TNodeService::Calls, 1) << "two nodes are kept, all zero, and not read again";
}

// These two need no device: they pass the preparsed data the device holds at the moment, without
// fetching it and without asking whether the device is accessible.
struct TParsedDataSeen {
  // Both replacements log the pointer they receive and return different failure codes, so a test
  // can tell that each status is passed on from its own service. The pointers are only compared,
  // never read through.
  static inline std::vector<PHIDP_PREPARSED_DATA> Seen;
  static NTSTATUS WINAPI Attributes(HIDP_REPORT_TYPE, USHORT, PHIDP_PREPARSED_DATA Data,
                                    PHIDP_EXTENDED_ATTRIBUTES, PULONG) {
    Seen.push_back(Data);
    return HIDP_STATUS_DATA_INDEX_NOT_FOUND;
  }
  static NTSTATUS WINAPI Initialize(HIDP_REPORT_TYPE, UCHAR, PHIDP_PREPARSED_DATA Data, PCHAR,
                                    ULONG) {
    Seen.push_back(Data);
    return HIDP_STATUS_REPORT_DOES_NOT_EXIST;
  }
};

TEST_F(Reports, ExtendedAttributesAndReportInitializationPassTheDataHeldNow) {
  ScopedSlot AttributesSlot(HidP_GetExtendedAttributes, &TParsedDataSeen::Attributes);
  ScopedSlot InitializeSlot(HidP_InitializeReportForID, &TParsedDataSeen::Initialize);
  TParsedDataSeen::Seen.clear();
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  HIDP_EXTENDED_ATTRIBUTES Attributes{};
  ULONG Length = sizeof(Attributes);
  std::vector<uint8_t> Report(65, 0);
  // Each run adds two entries to Seen, first from the attributes call and then from the
  // initialization.
  const auto CallBoth = [&] {
    EXPECT_EQ(Dev->GetExtendedAttributes(HidP_Input, 0, &Attributes, Length),
              HIDP_STATUS_DATA_INDEX_NOT_FOUND);
    EXPECT_EQ(Dev->InitializeReportForID(HidP_Input, 0, Report),
              HIDP_STATUS_REPORT_DOES_NOT_EXIST);
  };

  CallBoth();  // accessible, but nothing has fetched the preparsed data yet
  EXPECT_EQ(TParsedDataSeen::Seen, (std::vector<PHIDP_PREPARSED_DATA>{nullptr, nullptr}));
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u) << "not fetched by these two";

  // This call does the fetching. The device keeps the pointer across the unplug below, so both
  // services must then receive this same value.
  const PHIDP_PREPARSED_DATA Data = Dev->PreparsedData();
  ASSERT_NE(Data, nullptr);
  Access::DoUnplug(*Dev);
  TParsedDataSeen::Seen.clear();
  CallBoth();  // no longer accessible: called all the same
  EXPECT_EQ(TParsedDataSeen::Seen, (std::vector<PHIDP_PREPARSED_DATA>{Data, Data}));
}

TEST_F(Reports, TheRealServicesInitializeAReport) {
  THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
  ASSERT_TRUE(Dev);
  // InitializeReportForID passes whatever data is held and does not fetch it, so the data has to
  // be requested first. Without this line the real service would be given a null pointer.
  ASSERT_NE(Dev->PreparsedData(), nullptr);
  // The filler is non-zero so that the zero in byte 0, the report ID, must have been written by
  // the service.
  std::vector<uint8_t> Report(65, 0xEE);
  EXPECT_EQ(Dev->InitializeReportForID(HidP_Output, 0, Report), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(Report[0], 0);
}

// On older systems the binding leaves the newer services unbound.
class OlderSystem : public HidSimTest {
protected:
  // The derived fixtures fill Version in their constructors, which GoogleTest runs before SetUp,
  // so the value is in place by then.
  winapi::OsVersion SystemVersion() const override { return Version; }
  winapi::OsVersion Version;
};

class Windows2000 : public OlderSystem {
protected:
  Windows2000() { Version = {5, 0, 2195}; }
};

class WindowsNT4 : public OlderSystem {
protected:
  WindowsNT4() { Version = {4, 0, 1381}; }
};

TEST_F(Windows2000, InputAndOutputReportsAreRefusedWithoutOpeningTheDevice) {
  // This is the precondition of the test: with the service unbound, the device must refuse before
  // it opens a handle. The open count therefore stays at the 1 left from taking the device in.
  ASSERT_EQ(HidD_GetInputReport, nullptr);
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.InputReports[0] = {0x00, 0x01};
  const sim::DeviceId Id = Bus().Plug(Spec);
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  std::vector<uint8_t> Report(65, 0);
  EXPECT_FALSE(Dev->GetInputReport(Report));
  EXPECT_FALSE(Dev->SetOutputReport(Report));
  EXPECT_EQ(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u);
  EXPECT_NE(HidP_GetExtendedAttributes, nullptr) << "bound from Windows 2000 on";
}

// Here the services behind both calls are unbound too, unlike on Windows 2000, so the status comes
// from the device object itself and no null pointer is called.
TEST_F(WindowsNT4, ExtendedAttributesAndReportInitializationAreNotImplemented) {
  THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
  ASSERT_TRUE(Dev);
  HIDP_EXTENDED_ATTRIBUTES Attributes{};
  ULONG Length = sizeof(Attributes);
  std::vector<uint8_t> Report(65, 0);
  EXPECT_EQ(Dev->GetExtendedAttributes(HidP_Input, 0, &Attributes, Length),
            HIDP_STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(Dev->InitializeReportForID(HidP_Input, 0, Report), HIDP_STATUS_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace hid_test
