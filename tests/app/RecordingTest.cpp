// tests/app/RecordingTest.cpp - the recording format: written, read back, and read strictly.
#include <gtest/gtest.h>

#include "app/cli/Recording.h"

namespace {

// As the Linux HID tools' recorder writes a USB mouse (made by hand from the format).
constexpr const char* ToolsRecording =
    "# USB Optical Mouse\n"
    "# 0x05, 0x01,  // Usage Page (Generic Desktop)\n"
    "N: Simulated Mouse\n"
    "P: usb-0000:00:14.0-2/input0\n"
    "I: 3 1209 0001\n"
    "R: 50 05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n"
    "#  Button: 1  0  0 | # | X:     5 | Y:    -5\n"
    "E: 000000.000000 3 01 05 fb\n"
    "E: 000000.250000 3 00 00 00\r\n"
    "\n";

TEST(Recording, ReadsTheToolsFormat) {
  const TParsedRecording Parsed = ParseRecording(ToolsRecording);
  ASSERT_EQ(Parsed.Error, "");
  const TRecording& R = Parsed.Recording;
  EXPECT_EQ(R.Name, "Simulated Mouse");
  EXPECT_EQ(R.Phys, "usb-0000:00:14.0-2/input0");
  EXPECT_EQ(R.Bus, 3);
  EXPECT_EQ(R.VendorID, 0x1209);
  EXPECT_EQ(R.ProductID, 0x0001);
  EXPECT_EQ(R.Descriptor.size(), 50u);
  ASSERT_EQ(R.Reports.size(), 2u);
  EXPECT_EQ(R.Reports[0].Bytes, (std::vector<uint8_t>{0x01, 0x05, 0xFB}));
  EXPECT_EQ(R.Reports[1].Microseconds, 250000u);
}

TEST(Recording, WritesWhatItReads) {
  TRecording R;
  R.Name = "Marvik HID Demo Board";
  R.VendorID = 0x04D8;
  R.ProductID = 0xFE12;
  R.Descriptor = {0x06, 0x00, 0xFF};
  R.Reports = {{1'500'042, {0x48, 0x00}}, {12'000'000, {0xFF}}};
  const std::string Text = RecordingText(R, "made by a test");
  EXPECT_EQ(Text,
            "# made by a test\n"
            "N: Marvik HID Demo Board\n"
            "I: 3 04d8 fe12\n"
            "P: \n"
            "R: 3 06 00 ff\n"
            "E: 1.500042 2 48 00\n"
            "E: 12.000000 1 ff\n");
  const TParsedRecording Parsed = ParseRecording(Text);
  ASSERT_EQ(Parsed.Error, "");
  EXPECT_EQ(RecordingText(Parsed.Recording, "made by a test"), Text);

  // A device's string with a line break in it stays on its line.
  R.Name = "two\nlines\r";
  EXPECT_EQ(ParseRecording(RecordingText(R, "")).Recording.Name, "two lines ");
}

TEST(Recording, AnythingElseIsRefusedWithItsLine) {
  const std::string Head = "I: 3 1209 0001\nR: 1 c0\n";
  struct TCase {
    std::string Text;
    const char* Error;
  };
  const TCase Cases[] = {
      {"R: 1 c0\n", "the recording has no I: line"},
      {"I: 3 1209 0001\n", "the recording has no R: line"},
      {"X: 1\n", "line 1: 'X:' is not a record (N:, I:, P:, R:, E: or a # comment)"},
      {"N:Mouse\n", "line 1: 'N:Mouse' is not a record (N:, I:, P:, R:, E: or a # comment)"},
      {"I: 3 1209\n", "line 1: I: needs bus, vendor and product in hex"},
      {"I: 3 12345 0001\n", "line 1: '12345' is not a hex number of at most four digits"},
      {"I: 3 1209 0001\nI: 3 1209 0001\n", "line 2: a second I: line"},
      {"I: 3 1209 0001\nR: 2 05\n", "line 2: R: the length is 2 but 1 bytes follow"},
      {"I: 3 1209 0001\nR: 0\n", "line 2: R: the length '0' is not a number from 1 to 4096"},
      {"I: 3 1209 0001\nR: 1 5\n", "line 2: R: '5' is not a byte in two hex digits"},
      {"E: 0.000000 1 00\n", "line 1: E: comes before the I: and R: lines"},
      {Head + "E: 0.5 1 00\n", "line 3: E: '0.5' is not a time in seconds.microseconds"},
      {Head + "E: 1.000000\n", "line 3: E: the length is missing"},
      {Head + "E: 1.000000 2 00\n", "line 3: E: the length is 2 but 1 bytes follow"},
      {Head + "E: 1.000000 1 00\nE: 0.999999 1 00\n", "line 4: E: the time 0.999999 is before the report above"},
      {Head + "E: 1.000000 1 00\nN: late\n", "line 4: N: comes after the reports"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ParseRecording(Case.Text).Error, Case.Error) << Case.Text;
}

}  // namespace
