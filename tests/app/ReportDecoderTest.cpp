// tests/app/ReportDecoderTest.cpp - decoded reports: lines grouped by link collection in descriptor
// order, and values the HidP services cannot scale said in words. On the simulated bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/CliSession.h"
#include "app/cli/ReportDecoder.h"
#include "winapi/sim/SimBus.h"

namespace {

// A touch screen: two fingers (logical collections of tip switch, contact ID, X and Y), then the
// contact count in the top-level collection. Report ID 1, 14 bytes.
const std::vector<uint8_t> TwoFingers = {
    0x05, 0x0D, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x01,  // Digitizer: Touch Screen, Application, ID 1
    0x09, 0x22, 0xA1, 0x02,                          //   Finger, Logical
    0x09, 0x42, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02,  // Tip Switch
    0x75, 0x07, 0x95, 0x01, 0x81, 0x03,              //     padding
    0x09, 0x51, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,  // Contact ID
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x26, 0xFF, 0x0F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,  // X, Y
    0xC0,
    0x05, 0x0D, 0x09, 0x22, 0xA1, 0x02,              //   the second finger, the same
    0x09, 0x42, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02,
    0x75, 0x07, 0x95, 0x01, 0x81, 0x03,
    0x09, 0x51, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x26, 0xFF, 0x0F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,
    0xC0,
    0x05, 0x0D, 0x09, 0x54, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,  // Contact Count
    0xC0,
};

// A physical range over a logical maximum written as one byte 0xFF, which reads -1: the services
// cannot scale the value.
const std::vector<uint8_t> BadLogicalRange = {
    0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,              // Joystick, Application
    0x09, 0x30, 0x15, 0x00, 0x25, 0xFF,              //   X, logical 0..-1
    0x35, 0x00, 0x46, 0xE8, 0x03,                    //   physical 0..1000
    0x75, 0x08, 0x95, 0x01, 0x81, 0x02,
    0xC0,
};

std::vector<std::string> Decode(const std::vector<uint8_t>& Descriptor, const std::vector<uint8_t>& Report) {
  sim::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x000A;
  Spec.ReportDescriptor = Descriptor;
  TCliCommand Command;
  Command.Simulate = true;
  TCliSession Session(Command);
  sim::Bus::Instance().Plug(Spec);
  Session.ProcessMessages();
  THidDevice& Device = Session.CheckOut(*ParseDeviceSelector("1209:000a"));
  return TReportDecoder(Device, HidP_Input).Decode(Report);
}

TEST(ReportDecoder, LinesFollowTheDescriptorCollectionByCollection) {
  struct TCase {
    const char* What;
    const std::vector<uint8_t>& Descriptor;
    std::vector<uint8_t> Report;
    std::vector<std::string> Lines;
  };
  const TCase Cases[] = {
      {"two fingers, then the count",
       TwoFingers,
       {0x01, 0x01, 0x05, 0x00, 0x01, 0x00, 0x02, 0x00, 0x06, 0x00, 0x03, 0x00, 0x04, 0x02},
       {"Digitizers: Tip Switch",
        "Digitizers: Contact Identifier = 5 (logical 0..127)",
        "Generic Desktop: Y = 512 (logical 0..4095)",
        "Generic Desktop: X = 256 (logical 0..4095)",
        "Digitizers: none on",
        "Digitizers: Contact Identifier = 6 (logical 0..127)",
        "Generic Desktop: Y = 1024 (logical 0..4095)",
        "Generic Desktop: X = 768 (logical 0..4095)",
        "Digitizers: Contact Count = 2 (logical 0..127)"}},
      {"a physical range the services cannot scale to",
       BadLogicalRange,
       {0x00, 0x10},
       {"Generic Desktop: X = 16 (logical 0..-1), physical: no usable logical or physical range "
        "(HIDP_STATUS_BAD_LOG_PHY_VALUES)"}},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(Decode(Case.Descriptor, Case.Report), Case.Lines) << Case.What;
}

}  // namespace
