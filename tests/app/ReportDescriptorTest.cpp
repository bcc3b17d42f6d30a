// tests/app/ReportDescriptorTest.cpp - report descriptors decoded item by item, and units.
#include <gtest/gtest.h>

#include <vector>

#include "app/cli/HidUnits.h"
#include "app/cli/ReportDescriptor.h"

namespace {

std::vector<std::string> Texts(const TDecodedDescriptor& Decoded) {
  std::vector<std::string> Lines;
  for (const TDescriptorLine& Line : Decoded.Lines) Lines.push_back(FormatDescriptorLine(Line));
  return Lines;
}

TEST(ReportDescriptor, ItemsWithNamesIndentedByCollection) {
  const std::vector<uint8_t> Descriptor = {
      0x05, 0x01,              // Usage Page (Generic Desktop)
      0x09, 0x04,              // Usage (Joystick)
      0xA1, 0x01,              // Collection (Application)
      0x85, 0x02,              //   Report ID (2)
      0xA4,                    //   Push
      0x05, 0x09,              //   Usage Page (Button)
      0x19, 0x01, 0x29, 0x02,  //   Usage Minimum (1), Usage Maximum (2)
      0xB4,                    //   Pop: the page is Generic Desktop again
      0x09, 0x30,              //   Usage (X)
      0x0B, 0x31, 0x00, 0x01, 0x00,  // Usage (Generic Desktop: Y), a usage with its own page
      0x16, 0x00, 0x80,        //   Logical Minimum (-32768)
      0x66, 0x11, 0x00,        //   Unit (SI Linear: cm)
      0x55, 0x0E,              //   Unit Exponent (-2)
      0x81, 0x62,              //   Input (Data, Variable, Absolute, No Preferred State, Null State)
      0xB1, 0x83,              //   Feature (Constant, Variable, Absolute, Volatile)
      0xC0,                    // End Collection
  };
  const TDecodedDescriptor Decoded = DecodeReportDescriptor(Descriptor);
  EXPECT_EQ(Decoded.Error, "");
  EXPECT_TRUE(Decoded.UsesReportIds);
  EXPECT_EQ(Decoded.TopLevelCollections, 1u);
  EXPECT_EQ(Decoded.ReportCollections, (std::map<uint8_t, std::size_t>{{2, 0}}));
  const std::vector<std::string> Expected = {
      "0000  05 01           Usage Page (Generic Desktop)",
      "0002  09 04           Usage (Joystick)",
      "0004  a1 01           Collection (Application)",
      "0006  85 02             Report ID (2)",
      "0008  a4                Push",
      "0009  05 09             Usage Page (Button)",
      "000b  19 01             Usage Minimum (Button 1)",
      "000d  29 02             Usage Maximum (Button 2)",
      "000f  b4                Pop",
      "0010  09 30             Usage (X)",
      "0012  0b 31 00 01 00    Usage (Generic Desktop: Y)",
      "0017  16 00 80          Logical Minimum (-32768)",
      "001a  66 11 00          Unit (SI Linear: cm)",
      "001d  55 0e             Unit Exponent (-2)",
      "001f  81 62             Input (Data, Variable, Absolute, No Preferred State, Null State)",
      "0021  b1 83             Feature (Constant, Variable, Absolute, Volatile)",
      "0023  c0              End Collection",
  };
  EXPECT_EQ(Texts(Decoded), Expected);
}

TEST(ReportDescriptor, BrokenDescriptorsSayWhereAndKeepWhatWasWhole) {
  struct TCase {
    std::vector<uint8_t> Bytes;
    std::size_t WholeItems;
    const char* Error;
  };
  const TCase Cases[] = {
      {{0x05, 0x01, 0x26, 0xFF}, 1, "the item at offset 0x0002 needs 2 data bytes, 1 are left"},
      {{0xA1, 0x01, 0x09, 0x01}, 2, "1 collection is not closed at the end, offset 0x0004"},
      {{0xFE, 0x04, 0x10, 0x01}, 0, "the long item at offset 0x0000 runs past the end"},
      // An End Collection too many or a Pop without a Push: every item still shows.
      {{0xFE, 0x01, 0x10, 0xAA, 0xC0, 0x09, 0x01}, 3, "the End Collection at offset 0x0004 closes no collection"},
      {{0xA1, 0x01, 0xB4, 0xC0, 0xC0}, 4, "the Pop at offset 0x0002 has nothing pushed"},
      {{}, 0, ""},
  };
  for (const TCase& Case : Cases) {
    const TDecodedDescriptor Decoded = DecodeReportDescriptor(Case.Bytes);
    EXPECT_EQ(Decoded.Lines.size(), Case.WholeItems);
    EXPECT_EQ(Decoded.Error, Case.Error);
  }
  EXPECT_EQ(DecodeReportDescriptor(std::vector<uint8_t>{0xFE, 0x01, 0x10, 0xAA}).Lines.at(0).Text,
            "Long item, tag 0x10 (1 data bytes)");
}

// Which top-level collection an input report belongs to: the one whose Input items carry its ID.
TEST(ReportDescriptor, ReportIdsGoToTheCollectionWhoseInputItemsUseThem) {
  // Pieces of descriptors: a collection's opening and closing, a report ID, one byte of input, output
  // and feature, Push and Pop.
  const std::vector<uint8_t> Open = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}, Close = {0xC0};
  const auto Id = [](uint8_t Value) { return std::vector<uint8_t>{0x85, Value}; };
  const std::vector<uint8_t> In = {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, Out = {0x91, 0x02}, Feat = {0xB1, 0x02};
  const std::vector<uint8_t> Push = {0xA4}, Pop = {0xB4};
  const auto Join = [](std::initializer_list<std::vector<uint8_t>> Parts) {
    std::vector<uint8_t> Bytes;
    for (const std::vector<uint8_t>& Part : Parts) Bytes.insert(Bytes.end(), Part.begin(), Part.end());
    return Bytes;
  };
  struct TCase {
    const char* What;
    std::vector<uint8_t> Bytes;
    std::map<uint8_t, std::size_t> Collections;
  };
  const TCase Cases[] = {
      {"each ID inside its collection", Join({Open, Id(1), In, Close, Open, Id(2), In, Close}), {{1, 0}, {2, 1}}},
      {"the second ID set just before the second Collection item",
       Join({Open, Id(1), In, Close, Id(2), Open, In, Close}), {{1, 0}, {2, 1}}},
      {"the ID of the first collection goes on in the second", Join({Id(3), Open, In, Close, Open, In, Close}),
       {{3, 0}}},
      {"an ID only output and feature items use", Join({Open, Id(1), In, Id(2), Out, Feat, Close}), {{1, 0}}},
      {"an ID declared and never used", Join({Open, Id(1), In, Close, Id(9)}), {{1, 0}}},
      {"an ID that Pop takes back", Join({Open, Id(1), Push, Id(2), Pop, In, Close, Open, Id(2), In, Close}),
       {{1, 0}, {2, 1}}},
      {"an ID two collections claim: the first", Join({Open, Id(4), In, Close, Open, In, Close}), {{4, 0}}},
      {"no report IDs", Join({Open, In, Close, Open, In, Close}), {}},
  };
  for (const TCase& Case : Cases) {
    const TDecodedDescriptor Decoded = DecodeReportDescriptor(Case.Bytes);
    EXPECT_EQ(Decoded.Error, "") << Case.What;
    EXPECT_EQ(Decoded.ReportCollections, Case.Collections) << Case.What;
  }
}

TEST(HidUnits, SystemsAndExponents) {
  EXPECT_EQ(UnitText(0), "None");
  EXPECT_EQ(UnitText(0x11), "SI Linear: cm");
  EXPECT_EQ(UnitText(0x00F0D121), "SI Linear: cm^2*g*s^-3*A^-1");  // the volt
  EXPECT_EQ(UnitText(0x14), "English Rotation: deg");
  EXPECT_EQ(UnitText(0x1003), "English Linear: s");
  EXPECT_EQ(UnitText(0x07), "system 7");
  EXPECT_EQ(UnitExponent(0x0E), -2);
  EXPECT_EQ(UnitExponent(0x07), 7);
  EXPECT_EQ(UnitExponent(-3), -3);
}

}  // namespace
