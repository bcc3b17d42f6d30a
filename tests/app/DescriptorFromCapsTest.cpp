// tests/app/DescriptorFromCapsTest.cpp - descriptors rebuilt from the HidP capabilities describe the
// same reports: a device plugged in with the rebuilt descriptor has the same report lengths and
// capabilities and decodes a report to the same usages and values. On the simulated bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/cli/CliSession.h"
#include "app/cli/DescriptorFromCaps.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/ReportDecoder.h"
#include "app/cli/ReportLengths.h"
#include "tests/app/RealDescriptors.h"
#include "winapi/sim/SampleDescriptors.h"
#include "winapi/sim/SimBus.h"

namespace {

// Report IDs, a physical range with a unit, a value range, padding, an output and a feature report.
const std::vector<uint8_t> Gauge = {
    0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,        // Generic Desktop: Joystick, Collection (Application)
    0x85, 0x01,                                //   Report ID (1)
    0x09, 0x01, 0xA1, 0x00,                    //   Pointer, Collection (Physical)
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05,        //     Buttons 1..5
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x05, 0x81, 0x02,
    0x75, 0x03, 0x95, 0x01, 0x81, 0x03,        //     3 bits of padding
    0x05, 0x01, 0x19, 0x30, 0x29, 0x32,        //     X..Z
    0x16, 0x00, 0xF0, 0x26, 0xFF, 0x0F,        //     Logical -4096..4095
    0x36, 0x00, 0xFF, 0x46, 0x00, 0x01,        //     Physical -256..256
    0x65, 0x11, 0x55, 0x0E,                    //     Unit cm, exponent -2
    0x75, 0x10, 0x95, 0x03, 0x81, 0x02,
    0xC0,                                      //   End Collection
    0x85, 0x02,                                //   Report ID (2)
    0x06, 0x00, 0xFF, 0x09, 0x20, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x65, 0x00, 0x55, 0x00,
    0x35, 0x00, 0x45, 0x00, 0x75, 0x08, 0x95, 0x04, 0x91, 0x02,  // Output: 4 bytes
    0x09, 0x21, 0x95, 0x02, 0xB1, 0x02,        //   Feature: 2 bytes
    0xC0,
};

struct TRebuildCase {
  const char* Name;
  std::vector<uint8_t> Descriptor;
  std::vector<uint8_t> Report;  // an input report, ID first
};

std::vector<std::string> Sorted(std::vector<std::string> Lines) {
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

struct TSeen {
  HIDP_CAPS Caps{};
  std::vector<std::string> Decoded;
  std::string Summary;
};

// Plugs the descriptor in beside the scene and reads what the HidP services say of it.
TSeen Look(const std::vector<uint8_t>& Descriptor, const std::vector<uint8_t>& Report, std::vector<uint8_t>* Rebuilt,
           std::string* Error) {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x0009;
  Spec.ReportDescriptor = Descriptor;
  TCliCommand Command;
  Command.Simulate = true;
  TCliSession Session(Command);
  sim::Bus::Instance().Plug(Spec);
  Session.ProcessMessages();
  THidDevice& Device = Session.CheckOut(*ParseDeviceSelector("1209:0009"));
  TSeen Seen;
  Seen.Caps = Device.Caps();
  Seen.Decoded = Sorted(TReportDecoder(Device, HidP_Input).Decode(Report));
  if (Rebuilt) {
    TRebuiltDescriptor Result = RebuildReportDescriptor(Device);
    *Rebuilt = Result.Bytes;
    *Error = Result.Error;
  }
  return Seen;
}

TEST(DescriptorFromCaps, TheRebuiltDescriptorDescribesTheSameReports) {
  const TRebuildCase Cases[] = {
      {"mouse", sim::MouseDescriptor(), {0x00, 0x05, 0x05, 0xFB}},
      {"vendor board", sim::VendorDescriptor(), {0x00, 'H', 'i', 0x00, 0xFF}},
      {"gauge", Gauge, {0x01, 0x15, 0x00, 0x08, 0x00, 0xF8, 0xFF, 0x0F}},
  };
  for (const TRebuildCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    sim::Bus::Instance().Reset();
    std::vector<uint8_t> Rebuilt;
    std::string Error;
    const TSeen Original = Look(Case.Descriptor, Case.Report, &Rebuilt, &Error);
    ASSERT_EQ(Error, "");
    ASSERT_FALSE(Rebuilt.empty());
    sim::Bus::Instance().Reset();
    const TSeen Again = Look(Rebuilt, Case.Report, nullptr, nullptr);
    EXPECT_EQ(Again.Caps.UsagePage, Original.Caps.UsagePage);
    EXPECT_EQ(Again.Caps.Usage, Original.Caps.Usage);
    EXPECT_EQ(Again.Caps.InputReportByteLength, Original.Caps.InputReportByteLength);
    EXPECT_EQ(Again.Caps.OutputReportByteLength, Original.Caps.OutputReportByteLength);
    EXPECT_EQ(Again.Caps.FeatureReportByteLength, Original.Caps.FeatureReportByteLength);
    EXPECT_EQ(Again.Caps.NumberLinkCollectionNodes, Original.Caps.NumberLinkCollectionNodes);
    EXPECT_EQ(Again.Caps.NumberInputDataIndices, Original.Caps.NumberInputDataIndices);
    EXPECT_EQ(Again.Caps.NumberOutputDataIndices, Original.Caps.NumberOutputDataIndices);
    EXPECT_EQ(Again.Caps.NumberFeatureDataIndices, Original.Caps.NumberFeatureDataIndices);
    EXPECT_EQ(Again.Decoded, Original.Decoded);
    EXPECT_FALSE(Original.Decoded.empty());
  }
}

// Where only the capabilities are known (Windows), the rebuilt descriptor still tells each report's
// length: the longest at the caps' length, a shorter one up to its last field.
TEST(DescriptorFromCaps, EachReportKeepsItsLength) {
  std::vector<uint8_t> Rebuilt;
  std::string Error;
  std::vector<uint8_t> Report(64, 0);
  Report[0] = 0x10;
  Look(real_descriptors::TabletVendorCollection, Report, &Rebuilt, &Error);
  ASSERT_EQ(Error, "");
  const TReportLengths Lengths = TReportLengths::FromDescriptor(Rebuilt, HidP_Input);
  EXPECT_EQ(Lengths.Length(0x10), 64u);
  EXPECT_EQ(Lengths.Length(0x0d), 64u);
  EXPECT_EQ(Lengths.Length(0xb1), 41u);
  const TReportLengths Features = TReportLengths::FromDescriptor(Rebuilt, HidP_Feature);
  EXPECT_EQ(Features.Length(0x11), 64u);
  EXPECT_EQ(Features.Length(0x02), 2u);
  EXPECT_EQ(Features.Length(0xcc), 3u);
}

TEST(DescriptorFromCaps, ArraysOfButtonsAreNotRebuilt) {
  sim::Bus::Instance().Reset();
  std::vector<uint8_t> Rebuilt;
  std::string Error;
  std::vector<uint8_t> Report(9, 0);
  Look(sim::KeyboardDescriptor(), Report, &Rebuilt, &Error);
  EXPECT_TRUE(Rebuilt.empty());
  EXPECT_EQ(Error, "arrays of buttons (such as a keyboard's keys) cannot be rebuilt from the capabilities");
}

}  // namespace
