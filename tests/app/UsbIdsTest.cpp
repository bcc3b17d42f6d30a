// tests/app/UsbIdsTest.cpp - names from the USB ID database: the reader and the program's database.
#include <gtest/gtest.h>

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
  EXPECT_EQ(UsageText(0x09, 0x10), "Button 16");
  EXPECT_EQ(UsageText(0xFF00, 0x01), "Usage 0x0001");
  EXPECT_EQ(UsagePageText(0x1234), "Usage Page 0x1234");
}

}  // namespace
