// tests/app/UsbIdsTest.cpp - names of vendors, products, pages and usages: the USB ID database's
// reader, the built-in HID Usage Tables and the names the program shows from both.
#include <gtest/gtest.h>

#include "app/cli/HidUsageTables.h"
#include "app/cli/UsbIds.h"

namespace {

TEST(UsbIds, ReadsVendorsProductsPagesAndUsages) {
  const TUsbIds Ids = TUsbIds::Parse(
      "# comment\n"
      "04d8  Microchip Technology, Inc.\n"
      "\tfe12  Demo; Board [rev 2]\n"
      "\t\t00  an interface, not a product\n"
      "1209  Generic\n"
      "C 03  Human Interface Device\n"
      "\t01  Boot Interface Subclass\n"
      "HUT 01  Generic Desktop Controls\n"
      "\t030  Direction-X\r\n"
      "HUT ff  Vendor Specific\n"
      "broken line\n"
      "\t031  after a line that is no section\n");
  EXPECT_EQ(Ids.VendorName(0x04D8), "Microchip Technology, Inc.");
  EXPECT_EQ(Ids.ProductName(0x04D8, 0xFE12), "Demo; Board [rev 2]");
  EXPECT_EQ(Ids.ProductName(0x1209, 0x0001), "");
  EXPECT_EQ(Ids.VendorName(0x0003), "");  // a class line is no vendor
  EXPECT_EQ(Ids.UsagePageName(0x01), "Generic Desktop Controls");
  EXPECT_EQ(Ids.UsageName(0x01, 0x30), "Direction-X");
  EXPECT_EQ(Ids.UsageName(0x01, 0x31), "");
  EXPECT_EQ(Ids.UsagePageName(0xFF42), "Vendor Specific");
  EXPECT_EQ(Ids.UsagePageName(0x1234), "");
}

// The database's "ff" entry names the vendor-defined pages FF00-FFFF; page 00FF is a reserved page.
TEST(UsbIds, TheVendorEntryNamesPagesFF00ToFFFFOnly) {
  const TUsbIds Ids = TUsbIds::Parse(
      "HUT fe  Reserved Page FE\n"
      "HUT ff  Vendor Specific\n"
      "\t001  Vendor Usage 1\n");
  struct TCase {
    uint16_t Page;
    const char* PageName;
    const char* UsageName;  // of usage 1
  };
  const TCase Cases[] = {
      {0x00FE, "Reserved Page FE", ""},   {0x00FF, "", ""}, {0x0100, "", ""},
      {0xFEFF, "", ""},                   {0xFF00, "Vendor Specific", ""},
      {0xFFFF, "Vendor Specific", ""},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Ids.UsagePageName(Case.Page), Case.PageName) << std::hex << Case.Page;
    EXPECT_EQ(Ids.UsageName(Case.Page, 1), Case.UsageName) << std::hex << Case.Page;
  }
  EXPECT_EQ(UsagePageText(0x00FF), "Usage Page 0x00ff");
  EXPECT_EQ(UsagePageText(0xFF00), "Vendor Specific 0xff00");
}

// The installed file on Linux, the table generated from it on Windows: the same answers.
TEST(UsbIds, TheProgramsDatabaseKnowsTheDemoBoardsVendorAndTheMouse) {
  ASSERT_FALSE(UsbIds().Empty()) << "the USB ID database is not installed (Debian's package usb.ids)";
  EXPECT_EQ(UsbIds().VendorName(0x04D8), "Microchip Technology, Inc.");
  EXPECT_EQ(UsbIds().UsagePageName(0x01), "Generic Desktop Controls");
  EXPECT_EQ(UsbIds().UsageName(0x01, 0x02), "Mouse");
}

// What the program shows: the HID Usage Tables' name where they have one (usb.ids lacks these or
// names them otherwise), usb.ids' where only it has one, the number where neither has.
TEST(UsageNames, TheUsageTablesComeFirstAndUsbIdsFillsIn) {
  struct TCase {
    uint16_t Page;
    uint16_t Usage;
    const char* Text;
  };
  const TCase Cases[] = {
      {0x01, 0x30, "X"},                         // usb.ids: "Direction-X"
      {0x01, 0x31, "Y"},
      {0x0D, 0x56, "Scan Time"},                 // missing in usb.ids
      {0x0D, 0x5B, "Transducer Serial Number"},
      {0x06, 0x20, "Battery Strength"},          // pages usb.ids does not have
      {0x0E, 0x01, "Simple Haptic Controller"},
      {0x20, 0x01, "Sensor"},
      {0x09, 0x00, "No Button Pressed"},         // usb.ids only
      {0x01, 0x03, "Usage 0x0003"},              // reserved: no name anywhere
      {0xFF00, 0x01, "Usage 0x0001"},            // vendor-defined pages stay unnamed
      {0xFFA0, 0x30, "Usage 0x0030"},
      {0x01FF, 0x01, "Usage 0x0001"},            // a page that no table defines
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(UsageText(Case.Page, Case.Usage), Case.Text) << std::hex << Case.Page << ":" << Case.Usage;
  EXPECT_EQ(UsagePageText(0x01), "Generic Desktop");
  EXPECT_EQ(UsagePageText(0x20), "Sensors");
  EXPECT_EQ(UsagePageText(0xFF00), "Vendor Specific 0xff00");  // usb.ids' name for FF00-FFFF
  EXPECT_EQ(UsagePageText(0x1234), "Usage Page 0x1234");
  EXPECT_EQ(KnownUsageName(0xFF00, 0x01), "");
}

// The pages whose usages are numbered, and usage modifiers (a listed "Modifier: M" at M << 12 applied
// to a listed usage below 0x1000), at their ends.
TEST(UsageNames, NumberedPagesAndModifiedUsages) {
  struct TCase {
    uint16_t Page;
    uint16_t Usage;
    const char* Name;  // empty: none
  };
  const TCase Cases[] = {
      {0x09, 0x0001, "Button 1"},  {0x09, 0xFFFF, "Button 65535"}, {0x09, 0x0000, ""},
      {0x0A, 0x0007, "Instance 7"}, {0x81, 0x0003, "Enum 3"},
      {0x20, 0x24D3, "Data Field: Chromaticity (Maximum)"},
      {0x20, 0x14D3, "Data Field: Chromaticity (Change Sensitivity Absolute)"},
      {0x20, 0xF4D3, "Data Field: Chromaticity (Vendor Reserved)"},
      {0x20, 0x2000, "Modifier: Maximum"},  // the modifier itself
      {0x20, 0x2FFF, ""},                   // a modifier on a usage that is not listed
      {0x0D, 0x1056, ""},                   // Digitizers lists no modifiers
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(HutUsageName(Case.Page, Case.Usage), Case.Name) << std::hex << Case.Page << ":" << Case.Usage;
  EXPECT_EQ(HutUsagePageName(0x09), "Button");
  EXPECT_EQ(HutUsagePageName(0xFF00), "");
}

}  // namespace
