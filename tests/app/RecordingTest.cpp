// tests/app/RecordingTest.cpp - the recording format: written, read back, and read strictly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/BoundedFile.h"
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
  ASSERT_EQ(Parsed.Devices.size(), 1u);
  EXPECT_TRUE(Parsed.Notices.empty());
  const TRecording& R = Parsed.Devices.front();
  EXPECT_EQ(R.Number, 0);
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
  ASSERT_EQ(Parsed.Devices.size(), 1u);
  EXPECT_EQ(RecordingText(Parsed.Devices.front(), "made by a test"), Text);
}

// A device's strings go into the N: and P: lines in a form that cannot drive a terminal (control
// bytes, a line break, bytes that are not UTF-8 as \xNN, a backslash doubled) and read back as they were.
TEST(Recording, ADevicesStringsRoundTripWithoutControlBytes) {
  TRecording R;
  R.VendorID = 0x1209;
  R.ProductID = 0x0001;
  R.Descriptor = {0xC0};
  const std::string Names[] = {
      "Bell \x07 Esc \x1b[31mRed\x1b]0;title\x07 Del \x7f",
      "two\nlines\r",
      "C:\\path\\x41 and \\\\ (a backslash before x41, two backslashes)",
      "not UTF-8 \xff\xc3 and UTF-8 \xc3\xa9 and C1 \xc2\x9b",
      "\\",
      "",
  };
  for (const std::string& Name : Names) {
    R.Name = Name;
    R.Phys = "usb-1/input0 " + Name;
    const std::string Text = RecordingText(R, "");
    for (const char C : Text) {
      const auto Byte = static_cast<unsigned char>(C);
      EXPECT_TRUE(C == '\n' || (Byte >= 0x20 && Byte != 0x7F && Byte != 0xFF)) << Text;
    }
    EXPECT_EQ(Text.find("\xc2\x9b"), std::string::npos) << Text;
    const TParsedRecording Parsed = ParseRecording(Text);
    ASSERT_EQ(Parsed.Error, "") << Text;
    EXPECT_EQ(Parsed.Devices.at(0).Name, Name) << Text;
    EXPECT_EQ(Parsed.Devices.at(0).Phys, R.Phys) << Text;
  }
  R.Name = "Bell \x07 Esc \x1b[31m \\ \xc3\xa9";
  EXPECT_EQ(RecordingText(R, "").rfind("N: Bell \\x07 Esc \\x1b[31m \\\\ \xc3\xa9\n", 0), 0u);
  // A name written by another tool keeps a backslash that starts no escape as it is.
  EXPECT_EQ(ParseRecording("N: A\\B \\x4 \\xzz \\\nI: 3 0 0\nR: 1 c0\n").Devices.at(0).Name,
            "A\\B \\x4 \\xzz \\");
}

// Every byte value and the edges of the time: the lines as written, read back as they were.
TEST(Recording, EveryByteAndTimeRoundTrips) {
  TRecording R;
  R.VendorID = 0x1209;
  R.ProductID = 0x0001;
  R.Descriptor = {0xC0};
  std::vector<uint8_t> All(256);
  for (std::size_t I = 0; I < All.size(); ++I) All[I] = static_cast<uint8_t>(I);
  R.Reports = {{0, {0x00}}, {999'999, All}, {MaxRecordedSeconds * 1'000'000, {0xFF, 0x0A}}};
  const std::string Text = RecordingText(R, "");
  EXPECT_NE(Text.find("\nE: 0.000000 1 00\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\nE: 0.999999 256 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 "), std::string::npos) << Text;
  EXPECT_NE(Text.find(" 9f a0 a1 "), std::string::npos);
  EXPECT_NE(Text.find(" fd fe ff\nE: 1000000000.000000 2 ff 0a\n"), std::string::npos) << Text;
  const TParsedRecording Parsed = ParseRecording(Text);
  ASSERT_EQ(Parsed.Error, "");
  ASSERT_EQ(Parsed.Devices.size(), 1u);
  ASSERT_EQ(Parsed.Devices[0].Reports.size(), 3u);
  for (std::size_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Parsed.Devices[0].Reports[I].Microseconds, R.Reports[I].Microseconds);
    EXPECT_EQ(Parsed.Devices[0].Reports[I].Bytes, R.Reports[I].Bytes);
  }
}

// A recording of two devices: each one's lines after its D: line, the D: lines switching between
// them among the reports, and a B: line that is read and ignored.
constexpr const char* TwoDeviceRecording =
    "D: 0\n"
    "N: Keyboard\n"
    "I: 3 046d c31c\n"
    "R: 3 06 00 ff\n"
    "D: 1\n"
    "N: Mouse\n"
    "I: 3 1209 0001\n"
    "P: usb-1/input0\n"
    "R: 1 c0\n"
    "D: 0\n"
    "E: 000000.100000 2 00 04\n"
    "B: 1 2 3\n"
    "D: 1\n"
    "E: 000000.050000 1 01\n"
    "B: 4\n"
    "D: 0\n"
    "E: 000000.200000 2 00 00\n";

TEST(Recording, ReadsEveryDeviceOfARecordingOfSeveral) {
  const TParsedRecording Parsed = ParseRecording(TwoDeviceRecording);
  ASSERT_EQ(Parsed.Error, "");
  ASSERT_EQ(Parsed.Devices.size(), 2u);
  const TRecording& Keyboard = Parsed.Devices[0];
  const TRecording& Mouse = Parsed.Devices[1];
  EXPECT_EQ(Keyboard.Number, 0);
  EXPECT_EQ(Keyboard.Name, "Keyboard");
  EXPECT_EQ(Keyboard.VendorID, 0x046d);
  EXPECT_EQ(Keyboard.Descriptor, (std::vector<uint8_t>{0x06, 0x00, 0xFF}));
  ASSERT_EQ(Keyboard.Reports.size(), 2u);
  EXPECT_EQ(Keyboard.Reports[0].Microseconds, 100'000u);
  EXPECT_EQ(Keyboard.Reports[1].Bytes, (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(Mouse.Number, 1);
  EXPECT_EQ(Mouse.Name, "Mouse");
  EXPECT_EQ(Mouse.Phys, "usb-1/input0");
  ASSERT_EQ(Mouse.Reports.size(), 1u);
  EXPECT_EQ(Mouse.Reports[0].Microseconds, 50'000u);  // each device's times go on by themselves
  EXPECT_EQ(Parsed.Notices, (std::vector<std::string>{"line 12: B: lines are not replayed; ignored"}));

  // The devices come in the order of their first line, whatever their numbers.
  const TParsedRecording Reversed = ParseRecording("D: 7\nI: 3 0 0\nR: 1 c0\nD: 2\nI: 3 0 0\nR: 1 c0\n");
  ASSERT_EQ(Reversed.Error, "");
  ASSERT_EQ(Reversed.Devices.size(), 2u);
  EXPECT_EQ(Reversed.Devices[0].Number, 7);
  EXPECT_EQ(Reversed.Devices[1].Number, 2);
}

// Traces of another recorder of this format as they are found in the field: its prompts to the
// person recording kept among the records (they are not comments), and records written without the
// space after the colon ("D:0"). Its own replay reads both, and so does this one: a line that is not
// a record is skipped, with one notice for all of them; a record reads with or without the space.
const std::string MouseDescriptor =
    "R: 50 05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01 "
    "05 01 "
    "09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0\n";
const std::string PromptedTrace = "# Test Touchpad\n" + MouseDescriptor +
                                  "N: Test Touchpad\n"
                                  "P: usb-0000:00:14.0-3/input0\n"
                                  "I: 3 1209 0005\n"
                                  "Please follow these 3 steps:\n"
                                  "   - land a first finger\n"
                                  "   - land a second finger far enough from the first\n"
                                  "D: 0\n"
                                  "E: 000000.000000 3 01 05 fb\n"
                                  "   - lift both fingers\n"
                                  "E: 000000.250000 3 00 00 00\n";
const std::string UnspacedTrace =
    "D:0\n"
    "N: Tablet Pen\n"
    "I: 3 056a 0357\n"
    "R: 3 06 00 ff\n"
    "D:1\n"
    "N:Tablet Pad\n"
    "I:3 056a 0357\n"
    "R:1 c0\n"
    "D:0\n"
    "E: 000000.100000 2 00 04\n"
    "D:1\n"
    "E:000000.150000 1 01\n"
    "  D:0\n"
    "\tE: 000000.200000 2 00 05\n";

TEST(Recording, ReadsTracesWithPromptLinesAndRecordsWithoutTheSpace) {
  const TParsedRecording Prompted = ParseRecording(PromptedTrace);
  ASSERT_EQ(Prompted.Error, "");
  ASSERT_EQ(Prompted.Devices.size(), 1u);
  EXPECT_EQ(Prompted.Devices[0].Name, "Test Touchpad");
  EXPECT_EQ(Prompted.Devices[0].Descriptor.size(), 50u);
  ASSERT_EQ(Prompted.Devices[0].Reports.size(), 2u);
  EXPECT_EQ(Prompted.Devices[0].Reports[1].Microseconds, 250'000u);
  EXPECT_EQ(Prompted.Notices,
            (std::vector<std::string>{
                "line 6: 'Please follow these 3 steps:' and 3 more lines are not records (N:, I:, P:, R:, "
                "E:, D:, B: or # comments); skipped"}));

  const TParsedRecording Unspaced = ParseRecording(UnspacedTrace);
  ASSERT_EQ(Unspaced.Error, "");
  EXPECT_TRUE(Unspaced.Notices.empty());
  ASSERT_EQ(Unspaced.Devices.size(), 2u);
  EXPECT_EQ(Unspaced.Devices[0].Number, 0);
  EXPECT_EQ(Unspaced.Devices[0].Name, "Tablet Pen");
  ASSERT_EQ(Unspaced.Devices[0].Reports.size(), 2u);
  EXPECT_EQ(Unspaced.Devices[0].Reports[1].Bytes, (std::vector<uint8_t>{0x00, 0x05}));
  EXPECT_EQ(Unspaced.Devices[1].Number, 1);
  EXPECT_EQ(Unspaced.Devices[1].Name, "Tablet Pad");
  EXPECT_EQ(Unspaced.Devices[1].ProductID, 0x0357);
  ASSERT_EQ(Unspaced.Devices[1].Reports.size(), 1u);
  EXPECT_EQ(Unspaced.Devices[1].Reports[0].Microseconds, 150'000u);

  // One notice, with the first such line (cut when long) and how many more there are; the B: notice
  // stays beside it, in the order of their first lines.
  const TParsedRecording Mixed =
      ParseRecording("I: 3 1209 0001\nR: 1 c0\nB: 1\n" + std::string(60, 'x') + "\nX: 1\nB: 2\n");
  ASSERT_EQ(Mixed.Error, "");
  EXPECT_EQ(Mixed.Notices, (std::vector<std::string>{"line 3: B: lines are not replayed; ignored",
                                                     "line 4: '" + std::string(40, 'x') +
                                                         "...' and 1 more line are not records (N:, I:, P:, "
                                                         "R:, E:, D:, B: or # comments); skipped"}));
  const TParsedRecording One = ParseRecording("I: 3 1209 0001\nR: 1 c0\nnote: \x1b[2J\n");
  EXPECT_EQ(
      One.Notices,
      (std::vector<std::string>{
          "line 3: 'note: \\x1b[2J' is not a record (N:, I:, P:, R:, E:, D:, B: or a # comment); skipped"}));
}

TEST(Recording, AnythingElseIsRefusedWithItsLine) {
  const std::string Head = "I: 3 1209 0001\nR: 1 c0\n";
  const std::string Bytes4096 = [] {
    std::string Text = "4096";
    for (int I = 0; I < 4096; ++I) Text += " ab";
    return Text;
  }();
  struct TCase {
    std::string Text;
    std::string Error;
  };
  const TCase Cases[] = {
      {"", "the recording has no I: line"},
      {"# only a comment\n\n", "the recording has no I: line"},
      {"R: 1 c0\n", "the recording has no I: line"},
      {"I: 3 1209 0001\n", "the recording has no R: line"},
      // A file of nothing but lines that are not records says so.
      {"X: 1\n",
       "the recording has no I: line; line 1: 'X: 1' is not a record (N:, I:, P:, R:, E:, D:, B: or a # "
       "comment); skipped"},
      {"\x1b[2J: x\n",
       "the recording has no I: line; line 1: '\\x1b[2J: x' is not a record (N:, I:, P:, R:, E:, D:, B: or a "
       "# comment); skipped"},
      {"N:Mouse\n", "the recording has no I: line"},
      {"I: 3 1209 0001\nR: 1 \x9b\n", "line 2: R: '\\x9b' is not a byte in two hex digits"},
      {"\r\n:\n",
       "the recording has no I: line; line 2: ':' is not a record (N:, I:, P:, R:, E:, D:, B: or a # "
       "comment); skipped"},
      // A record without the space after its colon is still a record, and read as strictly.
      {Head + "E:0.5 1 00\n",
       "line 3: E: '0.5' is not a time in seconds.microseconds of at most 1000000000 seconds"},
      {Head + "D:x\n", "line 3: D: needs the device's number (0, 1, ...)"},
      {"I: 3 1209\n", "line 1: I: needs bus, vendor and product in hex"},
      {"I: 3 12345 0001\n", "line 1: '12345' is not a hex number of at most four digits"},
      {"I: 3 1209 0001\nI: 3 1209 0001\n", "line 2: a second I: line"},
      {"I: 3 1209 0001\nR: 2 05\n", "line 2: R: the length is 2 but 1 bytes follow"},
      {"I: 3 1209 0001\nR: 0\n", "line 2: R: the length '0' is not a number from 1 to 4096"},
      {"I: 3 1209 0001\nR: 4097 00\n", "line 2: R: the length '4097' is not a number from 1 to 4096"},
      {"I: 3 1209 0001\nR: 18446744073709551617 00\n",
       "line 2: R: the length '18446744073709551617' is not a number from 1 to 4096"},
      {"I: 3 1209 0001\nR: 1 5\n", "line 2: R: '5' is not a byte in two hex digits"},
      {"I: 3 1209 0001\nR: 1 +5\n", "line 2: R: '+5' is not a byte in two hex digits"},
      {"E: 0.000000 1 00\n", "line 1: E: comes before the I: and R: lines"},
      {"I: 3 1209 0001\nE: 0.000000 1 00\nR: 1 c0\n", "line 2: E: comes before the I: and R: lines"},
      {Head + "E: 0.5 1 00\n",
       "line 3: E: '0.5' is not a time in seconds.microseconds of at most 1000000000 seconds"},
      {Head + "E: -1.000000 1 00\n",
       "line 3: E: '-1.000000' is not a time in seconds.microseconds of at most 1000000000 seconds"},
      {Head + "E: 1000000000.000001 1 00\n",
       "line 3: E: '1000000000.000001' is not a time in seconds.microseconds of at most 1000000000 seconds"},
      {Head + "E: 9300000000.000000 1 00\n",
       "line 3: E: '9300000000.000000' is not a time in seconds.microseconds of at most 1000000000 seconds"},
      {Head + "E: 1.000000\n", "line 3: E: the length is missing"},
      {Head + "E: 1.000000 2 00\n", "line 3: E: the length is 2 but 1 bytes follow"},
      {Head + "E: 1.000000 4097 00\n", "line 3: E: the length '4097' is not a number from 1 to 4096"},
      {Head + "E: 1.000000 " + Bytes4096 + " 00\n",
       "line 3: E: the length is 4096 but more than 4096 bytes follow"},
      {"I: 3 1209 0001\nR: " + Bytes4096 + " 00 00\n",
       "line 2: R: the length is 4096 but more than 4096 bytes follow"},
      {Head + "E: 1.000000 1 00\nE: 0.999999 1 00\n",
       "line 4: E: the time 0.999999 is before the report above"},
      {Head + "E: 1.000000 1 00\nN: late\n", "line 4: N: comes after the reports"},
      {"D:\n", "line 1: D: needs the device's number (0, 1, ...)"},
      {"D: -1\n", "line 1: D: needs the device's number (0, 1, ...)"},
      {"D: 1 2\n", "line 1: D: needs the device's number (0, 1, ...)"},
      {"D: 99999999999\n", "line 1: D: needs the device's number (0, 1, ...)"},
      {"D: 0\n" + Head + "D: 1\nI: 3 1209 0002\n", "device D: 1 has no R: line"},
      {"D: 0\n" + Head + "D: 1\nE: 1.000000 1 00\n",
       "line 5: E: comes before the I: and R: lines for device D: 1"},
      {"D: 0\n" + Head + "D: 1\n" + Head + "D: 0\nI: 3 0 0\n", "line 8: a second I: line for device D: 0"},
      {"D: 0\n" + Head + "E: 2.000000 1 00\nD: 1\n" + Head + "E: 1.000000 1 00\nD: 0\nE: 1.500000 1 00\n",
       "line 10: E: the time 1.500000 is before the report above for device D: 0"},
      {"D: 0\n" + Head + "E: 2.000000 1 00\nD: 0\nP: late\n",
       "line 6: P: comes after the reports for device D: 0"},
  };
  for (const TCase& Case : Cases) {
    const TParsedRecording Parsed = ParseRecording(Case.Text);
    EXPECT_EQ(Parsed.Error, Case.Error) << Case.Text;
    EXPECT_TRUE(Parsed.Devices.empty()) << Case.Text;
  }

  // What is within the limits is taken as it is.
  const TCase Accepted[] = {
      {Head + "E: 1000000000.000000 1 00\n", ""},
      {"I: 3 1209 0001\nR: " + Bytes4096 + "\nE: 0.000000 " + Bytes4096 + "\n", ""},
      {"I: 3 1209 0001\r\nR: 1 c0\r\nE: 0.000001 1 00\r\n", ""},
  };
  for (const TCase& Case : Accepted) EXPECT_EQ(ParseRecording(Case.Text).Error, "") << Case.Text;
}

TEST(Recording, AFileIsReadUpToItsLimit) {
  const std::string Path = ::testing::TempDir() + "recording-limit.rec";
  {
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(File, nullptr);
    std::fputs("I: 3 1209 0001\n", File);
    std::fclose(File);
  }
  const TBoundedFile Whole = ReadBoundedFile(Path, 15, "recording");
  EXPECT_EQ(Whole.Error, "");
  EXPECT_EQ(Whole.Bytes, "I: 3 1209 0001\n");
  const TBoundedFile Cut = ReadBoundedFile(Path, 14, "recording");
  EXPECT_EQ(Cut.Error, Path + " is larger than 14 bytes; not a recording");
  EXPECT_EQ(Cut.Bytes, "");
  std::remove(Path.c_str());

  EXPECT_EQ(ReadBoundedFile("/nonexistent/x.rec", 100, "recording").Error,
            "cannot read the recording /nonexistent/x.rec: No such file or directory");
#ifndef _WIN32
  // A device without an end and a directory end too.
  EXPECT_EQ(ReadBoundedFile("/dev/zero", 1 << 20, "recording").Error,
            "/dev/zero is larger than 1 MiB; not a recording");
  EXPECT_EQ(ReadBoundedFile("/", 100, "recording").Error, "cannot read the recording /: Is a directory");
#endif
}

#ifndef _WIN32
// The most memory the process held since the last ResetPeakMemory, in bytes; 0 where the system
// does not say.
std::size_t PeakMemory() {
  std::FILE* Status = std::fopen("/proc/self/status", "r");
  if (!Status) return 0;
  char Line[256];
  std::size_t Kilobytes = 0;
  while (std::fgets(Line, sizeof Line, Status))
    if (std::sscanf(Line, "VmHWM: %zu kB", &Kilobytes) == 1) break;
  std::fclose(Status);
  return Kilobytes * 1024;
}

bool ResetPeakMemory() {
  std::FILE* Refs = std::fopen("/proc/self/clear_refs", "w");
  if (!Refs) return false;
  const bool Written = std::fputs("5", Refs) >= 0;
  return std::fclose(Refs) == 0 && Written;
}

// A regular file over the limit is refused by its size, unread; a stream (a device, a pipe) is read
// up to the limit, holding about the limit and not twice it on the way.
TEST(Recording, AFileOverTheLimitIsRefusedWithoutHoldingTwiceIt) {
  constexpr std::size_t Limit = 64u << 20;
  const std::string Path = ::testing::TempDir() + "recording-sparse.rec";
  std::FILE* File = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(File, nullptr);
  ASSERT_EQ(std::fseek(File, static_cast<long>(Limit), SEEK_SET), 0);  // a hole, and one byte past the limit
  std::fputc('x', File);
  std::fclose(File);
  if (!ResetPeakMemory() || PeakMemory() == 0) GTEST_SKIP() << "the system does not show the peak memory";

  std::size_t Before = PeakMemory();
  EXPECT_EQ(ReadBoundedFile(Path, Limit, "recording").Error,
            Path + " is larger than 64 MiB; not a recording");
  EXPECT_LT(PeakMemory() - Before, std::size_t{8} << 20) << "read, not refused by its size";
  std::remove(Path.c_str());

#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer keeps shadow memory for every byte written (several times the data), so the
  // process's peak says nothing of what the reader holds.
  GTEST_SKIP() << "a ThreadSanitizer build's peak memory counts its shadow memory";
#endif
  ASSERT_TRUE(ResetPeakMemory());
  Before = PeakMemory();
  EXPECT_EQ(ReadBoundedFile("/dev/zero", Limit, "recording").Error,
            "/dev/zero is larger than 64 MiB; not a recording");
  EXPECT_LT(PeakMemory() - Before, Limit + (Limit / 4));
}
#endif

}  // namespace
