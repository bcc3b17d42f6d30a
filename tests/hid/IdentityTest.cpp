// tests/hid/IdentityTest.cpp - THidDevice: strings, languages, indexed strings, preparsed data,
// capabilities and the list maxima.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Utf16.h"
#include "tests/hid/SimFixture.h"

namespace hid_test {
namespace {

// Copies the list into a vector so that one EXPECT_EQ compares count, order and text together.
std::vector<std::u16string> Strings(const TStrings& List) {
  std::vector<std::u16string> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List[I]);
  return Result;
}

using Identity = HidSimTest;

TEST_F(Identity, StringsAreReadWhileAccessibleAndKept) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  EXPECT_EQ(Dev->VendorName(), u"") << "not accessible: nothing is read";
  EXPECT_EQ(Dev->ProductName(), u"");
  EXPECT_EQ(Dev->SerialNumber(), u"");
  // The one open belongs to taking the device in; the three queries above added none.
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, 1u);

  ASSERT_TRUE(Dev->CheckOut());
  EXPECT_EQ(Dev->VendorName(), u"Marvik Labs");
  EXPECT_EQ(Dev->ProductName(), u"Test Board");
  EXPECT_EQ(Dev->SerialNumber(), u"SN-0001");
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u) << "each query closes the handle";
  const uint32_t Calls = Bus().Counters(Id).CreateFileCalls;
  // One open from taking the device in plus one for each of the three strings.
  EXPECT_EQ(Calls, 4u);

  // Kept: answered without the device, also once it is gone.
  Access::DoUnplug(*Dev);
  EXPECT_EQ(Dev->VendorName(), u"Marvik Labs");
  EXPECT_EQ(Dev->ProductName(), u"Test Board");
  EXPECT_EQ(Dev->SerialNumber(), u"SN-0001");
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls);
}

TEST_F(Identity, AMissingStringIsEmptyAndAskedForAgain) {
  sim::DeviceSpec Spec = WatchedDevice();
  Spec.Manufacturer.clear();
  const sim::DeviceId Id = Bus().Plug(Spec);
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  // Taken after the check-out, so that the difference below counts the two VendorName calls alone.
  // An empty result is not remembered as an answer, and each call opens the device again.
  const uint32_t Before = Bus().Counters(Id).CreateFileCalls;
  EXPECT_EQ(Dev->VendorName(), u"");
  EXPECT_EQ(Dev->VendorName(), u"");
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Before + 2);
  EXPECT_EQ(Dev->PnPInfo()->Mfg(), u"(Standard system devices)") << "no fallback on the record";
}

// A serial number that repeats the language list, word by word over the whole list, is no serial
// number; one that differs at any position of the list is.
TEST_F(Identity, SerialNumberAgainstTheLanguageListAtEveryPosition) {
  // Three entries give the comparison a first, a middle and a last position at which it can fail.
  const std::vector<uint16_t> Languages = {0x0409, 0x0407, 0x040C};
  struct Case {
    std::u16string Serial;
    std::u16string Expected;
  };
  // Each language ID is written as one UTF-16 unit of the serial number. A hex escape runs on for
  // as long as hex digits follow, so the character after it must not be one: Y, Z and the hyphen
  // end the escape, while a letter from A to F would be swallowed by it.
  const Case Cases[] = {
      {u"X\x0407\x040C", u"X\x0407\x040C"},              // differs at 0
      {u"\x0409Y\x040C", u"\x0409Y\x040C"},              // differs at 1
      {u"\x0409\x0407Z", u"\x0409\x0407Z"},              // differs at 2
      {u"\x0409\x0407", u"\x0409\x0407"},                // shorter: its end differs at 2
      {u"\x0409\x0407\x040C", u""},                      // the list itself
      {u"\x0409\x0407\x040C-1234", u""},                 // starts with the whole list
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Serial));
    sim::DeviceSpec Spec = WatchedDevice();
    Spec.LanguageIDs = Languages;
    Spec.SerialNumber = C.Serial;
    THidDevice* Dev = PlugInCheckedOut(Spec);
    ASSERT_TRUE(Dev);
    EXPECT_EQ(Dev->SerialNumber(), C.Expected);
  }
}

TEST_F(Identity, WithoutALanguageListTheSerialNumberAndLanguagesAreEmpty) {
  sim::DeviceSpec Spec = WatchedDevice();
  // Only the language list is removed. The specification keeps its serial number, so the empty
  // result below comes from the absent list and not from an absent serial.
  Spec.LanguageIDs.clear();
  const sim::DeviceId Id = Bus().Plug(Spec);
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  EXPECT_EQ(Dev->SerialNumber(), u"");
  EXPECT_EQ(Dev->LanguageStrings().Count(), 0);
  const uint32_t Calls = Bus().Counters(Id).CreateFileCalls;
  EXPECT_EQ(Dev->LanguageStrings().Count(), 0);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls + 1) << "an empty list is asked for again";
}

TEST_F(Identity, LanguageStringsNameEachLanguageInOrder) {
  sim::DeviceSpec Spec = WatchedDevice();
  // Two languages with known names and two without. 0xABC has only three hex digits and shows that
  // the number is padded to four, as $0ABC.
  Spec.LanguageIDs = {0x0407, 0x0409, 0xABC, 0x1234};
  const sim::DeviceId Id = Bus().Plug(Spec);
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  EXPECT_EQ(Strings(Dev->LanguageStrings()),
            (std::vector<std::u16string>{u"German (Germany)", u"English (United States)",
                                         u"Unknown Locale ID $0ABC", u"Unknown Locale ID $1234"}));
  EXPECT_EQ(&Dev->LanguageStrings(), &Dev->LanguageStrings()) << "the device's own list";
  // The list has been filled by now, so the count below must come from memory without another
  // open.
  const uint32_t Calls = Bus().Counters(Id).CreateFileCalls;
  EXPECT_EQ(Dev->LanguageStrings().Count(), 4);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls);
}

TEST_F(Identity, DeviceStringsLeaveTheHandleOpenAndIndexZeroTouchesNothing) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev && Dev->CheckOut());
  // Baseline for the whole test: index 0 must leave it unchanged, and the three later queries
  // together may add one open.
  const uint32_t Calls = Bus().Counters(Id).CreateFileCalls;
  EXPECT_EQ(Dev->DeviceStrings(0), u"");
  EXPECT_EQ(Dev->DeviceStringsUnicode(0), u"");
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls);

  EXPECT_EQ(Dev->DeviceStrings(4), u"Fourth string");
  EXPECT_EQ(Dev->DeviceStringsUnicode(4), u"Fourth string");
  // An index without a string gives an empty result, and the handle opened by the first query
  // stays open all the same.
  EXPECT_EQ(Dev->DeviceStrings(9), u"");
  EXPECT_NE(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls + 1) << "opened once, left open, not cached";
}

// The name, language and preparsed-data queries close the synchronous handle even when another
// operation had left it open, which drops the input-buffer count; answers from the cache leave it.
TEST_F(Identity, NumInputBuffersDropsAfterAQueryThatReachedTheDevice) {
  enum Query { Vendor, Product, Serial, Languages, Preparsed };
  // Every query gets its own newly plugged device, because a cached answer from an earlier round
  // would hide the close that is being tested.
  for (const Query Q : {Vendor, Product, Serial, Languages, Preparsed}) {
    SCOPED_TRACE(static_cast<int>(Q));
    THidDevice* Dev = PlugInCheckedOut(WatchedDevice());
    ASSERT_TRUE(Dev);
    const auto Ask = [&] {
      switch (Q) {
        case Vendor: (void)Dev->VendorName(); return;
        case Product: (void)Dev->ProductName(); return;
        case Serial: (void)Dev->SerialNumber(); return;
        case Languages: (void)Dev->LanguageStrings(); return;
        case Preparsed: (void)Dev->PreparsedData(); return;
      }
    };
    // DeviceStrings is used for its side effect: it leaves the synchronous handle open, which
    // gives NumInputBuffers a value above zero that can drop.
    ASSERT_EQ(Dev->DeviceStrings(4), u"Fourth string");
    ASSERT_GT(Dev->NumInputBuffers(), 0);
    Ask();
    EXPECT_EQ(Dev->NumInputBuffers(), 0);
    EXPECT_EQ(Dev->HidFileHandle(), INVALID_HANDLE_VALUE);

    // The first Ask closed the handle, so it has to be opened again before the cached answer can
    // be shown to leave it alone.
    ASSERT_EQ(Dev->DeviceStrings(4), u"Fourth string");
    const int32_t Buffers = Dev->NumInputBuffers();
    Ask();  // from the cache
    EXPECT_EQ(Dev->NumInputBuffers(), Buffers);
  }
}

TEST_F(Identity, PreparsedDataAndCapsComeOnceFromTheDevice) {
  const sim::DeviceId Id = Bus().Plug(WatchedDevice());
  THidDevice* Dev = TakeIn(Id);
  ASSERT_TRUE(Dev);
  // Read before the check-out, while there is no preparsed data. It is a copy, so the checks on it
  // do not depend on later calls.
  const HIDP_CAPS None = Dev->Caps();
  EXPECT_EQ(Dev->PreparsedData(), nullptr);
  EXPECT_EQ(None.InputReportByteLength, 0) << "all zero without preparsed data";
  EXPECT_EQ(None.UsagePage, 0);

  ASSERT_TRUE(Dev->CheckOut());
  const PHIDP_PREPARSED_DATA Data = Dev->PreparsedData();
  ASSERT_NE(Data, nullptr);
  // PreparsedData has already reached the device, so Caps and the second PreparsedData call must
  // leave this number as it is.
  const uint32_t Calls = Bus().Counters(Id).CreateFileCalls;
  const HIDP_CAPS Caps = Dev->Caps();
  EXPECT_EQ(Caps.UsagePage, 0xFF00);
  EXPECT_EQ(Caps.Usage, 1);
  // The length includes the leading report ID byte, so 65 means 64 bytes of data.
  EXPECT_EQ(Caps.InputReportByteLength, 65);
  EXPECT_EQ(Caps.FeatureReportByteLength, 65);
  EXPECT_EQ(Dev->PreparsedData(), Data);
  EXPECT_EQ(Bus().Counters(Id).CreateFileCalls, Calls);
  EXPECT_EQ(Bus().Counters(Id).OpenHandles, 0u);
}

TEST_F(Identity, MaximaStayZeroUntilASetterRunsOnAnAccessibleDevice) {
  THidDevice* Dev = PlugIn(MouseDevice());
  ASSERT_TRUE(Dev);
  // The setters keep their values even without access to the device; only the computation of the
  // maxima is left out.
  Dev->SetReportTypeParam(HidP_Input);
  Dev->SetUsagePageParam(0x09);
  EXPECT_EQ(Dev->MaxDataListLength(), 0u) << "not accessible";
  EXPECT_EQ(Dev->MaxUsageListLength(), 0u);
  EXPECT_EQ(Dev->ReportTypeParam(), static_cast<ULONG>(HidP_Input));
  EXPECT_EQ(Dev->UsagePageParam(), 0x09);

  ASSERT_TRUE(Dev->CheckOut());
  EXPECT_EQ(Dev->MaxDataListLength(), 0u) << "checking out computes nothing";
  // The page is already 0x09 from before the check-out. A setter that returned early on an equal
  // value would leave the maxima at zero here.
  Dev->SetUsagePageParam(0x09);  // the same value still recomputes
  EXPECT_EQ(Dev->MaxDataListLength(), 5u) << "three buttons, X and Y";
  EXPECT_EQ(Dev->MaxUsageListLength(), 3u);
  EXPECT_EQ(Dev->MaxButtonListLength(), Dev->MaxUsageListLength());

  // The maxima follow the report type as well, and a type that yields nothing replaces the old
  // values with zero.
  Dev->SetReportTypeParam(HidP_Feature);
  EXPECT_EQ(Dev->MaxDataListLength(), 0u);
  EXPECT_EQ(Dev->MaxUsageListLength(), 0u);

  // Brings back the input values before the unplugging, so that the 3 checked at the end differs
  // from the zeros just seen.
  Dev->SetReportTypeParam(HidP_Input);
  Access::DoUnplug(*Dev);
  // The page changes while the device is out of reach, so the 3 computed for page 0x09 has to
  // survive. This also shows that unplugging itself does not reset the maxima.
  Dev->SetUsagePageParam(0x01);
  EXPECT_EQ(Dev->MaxUsageListLength(), 3u) << "no longer accessible: the values stay";
}

}  // namespace
}  // namespace hid_test
