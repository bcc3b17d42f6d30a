// tests/app/DescriptorFileTest.cpp - descriptor --file: report descriptors from a recording, hex text
// or raw bytes, decoded without any device.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/app/CliRun.h"
#include "app/cli/Commands.h"
#include "app/cli/DescriptorFile.h"

namespace {

// A mouse: buttons and X, Y in one application collection (the same bytes in every form below).
const std::vector<uint8_t> Mouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03,
                                    0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
                                    0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81,
                                    0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0};

std::string MouseHex(const char* Separator) {
  std::string Text;
  for (const uint8_t Byte : Mouse) {
    char Digits[8];
    std::snprintf(Digits, sizeof Digits, "%02x", Byte);
    Text += (Text.empty() ? "" : Separator) + std::string(Digits);
  }
  return Text;
}

TEST(DescriptorFile, EachFormOfFileGivesTheSameBytes) {
  const std::string Raw(Mouse.begin(), Mouse.end());
  struct TCase {
    std::string Content;
    TDescriptorFileKind Kind;
  };
  const TCase Cases[] = {
      {Raw, TDescriptorFileKind::RawBytes},
      {MouseHex(" ") + "\n", TDescriptorFileKind::HexText},
      {MouseHex(""), TDescriptorFileKind::HexText},
      {"# pasted from C\r\n0x" + MouseHex(", 0x") + ",  // the whole mouse\n/* end */\n", TDescriptorFileKind::HexText},
      {"# mouse\nN: Mouse\nI: 3 1209 0001\nR: 45 " + MouseHex(" ") + "\n", TDescriptorFileKind::Recording},
  };
  for (const TCase& Case : Cases) {
    const TDescriptorFile File = ReadDescriptorFile(Case.Content);
    EXPECT_EQ(File.Error, "") << Case.Content;
    EXPECT_EQ(File.Kind, Case.Kind) << Case.Content;
    ASSERT_EQ(File.Devices.size(), 1u) << Case.Content;
    EXPECT_EQ(File.Devices[0].Descriptor, Mouse) << Case.Content;
  }
  // 0x with one digit, as some sources write it.
  EXPECT_EQ(ReadDescriptorFile("0x5, 0x1, 0xc0").Devices.at(0).Descriptor, (std::vector<uint8_t>{0x05, 0x01, 0xC0}));
}

TEST(DescriptorFile, WhatIsNoneOfTheFormsSaysWhere) {
  struct TCase {
    std::string Content;
    const char* Error;
  };
  const TCase Cases[] = {
      {"", "it is empty"},
      {"# nothing but a comment\n", "no hex bytes in it"},
      {"05 01\n09 0g\n", "line 2: '0g' is not a hex byte (05, 0501 or 0x05)"},
      {"050\n", "line 1: '050' is not a hex byte (05, 0501 or 0x05)"},
      {"0x123\n", "line 1: '0x123' is not a hex byte (05, 0501 or 0x05)"},
      {"05 01 / 09\n", "line 1: '/' is not a hex byte (05, 0501 or 0x05)"},
      {"I: 3 1209 0001\n", "the recording has no R: line"},
      {"N: Mouse\nR: 1 c\n", "line 2: R: 'c' is not a byte in two hex digits"},
  };
  for (const TCase& Case : Cases) {
    const TDescriptorFile File = ReadDescriptorFile(Case.Content);
    EXPECT_EQ(File.Error, Case.Error) << Case.Content;
    EXPECT_TRUE(File.Devices.empty()) << Case.Content;
  }
}

// UTF-16 of ASCII Text, little-endian or big-endian, with or without the byte order mark.
std::string Utf16(const std::string& Text, bool BigEndian, bool Mark) {
  std::string Bytes = Mark ? (BigEndian ? "\xfe\xff" : "\xff\xfe") : "";
  for (const char C : Text) Bytes += BigEndian ? std::string{'\0', C} : std::string{C, '\0'};
  return Bytes;
}

// Files that are almost one of the forms: the message says what the file looks like and what is
// wrong in it, instead of reading it as another form.
TEST(DescriptorFile, AFileThatIsAlmostAFormSaysWhatItLooksLikeAndWhatIsWrong) {
  struct TCase {
    std::string Name;
    std::string Content;
    TDescriptorFileKind Kind;
    std::string Error;
  };
  const std::string Hex = MouseHex(" ") + "\n";
  const std::string Tail = "\n" + MouseHex(" ") + "\n";
  const TCase Cases[] = {
      // A trace whose first record is D:0 is a recording, whatever else stands before it.
      {"D:0 first", "# pen\nD:0\nI: 3 056a 0357\nR: 1 c0\n", TDescriptorFileKind::Recording, ""},
      {"prompts first", "Please follow these 3 steps:\n   - land a finger\nN: Pad\nI: 3 1209 0005\nR: 1 c0\n",
       TDescriptorFileKind::Recording, ""},
      {"a broken recording", "D:0\nI: 3 056a 0357\nR: 2 c0\n", TDescriptorFileKind::Recording,
       "line 3: R: the length is 2 but 1 bytes follow"},
      // Hex text saved as UTF-16 (a Windows editor's "Unicode", a shell's redirection).
      {"UTF-16LE with its mark", Utf16(Hex, false, true), TDescriptorFileKind::Utf16Text,
       "it starts with the byte order mark ff fe; save it as ASCII or UTF-8 to read it"},
      {"UTF-16BE with its mark", Utf16(Hex, true, true), TDescriptorFileKind::Utf16Text,
       "it starts with the byte order mark fe ff; save it as ASCII or UTF-8 to read it"},
      {"UTF-16LE without a mark", Utf16(Hex, false, false), TDescriptorFileKind::Utf16Text,
       "every other byte is 00; save it as ASCII or UTF-8 to read it"},
      {"a UTF-16 recording", Utf16("N: Mouse\nI: 3 1209 0001\nR: 1 c0\n", false, true),
       TDescriptorFileKind::Utf16Text,
       "it starts with the byte order mark ff fe; save it as ASCII or UTF-8 to read it"},
      // Hex text with a byte that text does not have.
      {"a NUL in hex text", std::string("05 01\n09 02 a1 01\0 c0\n", 22), TDescriptorFileKind::HexText,
       "line 2: a byte 00 at offset 0x0011: hex text has printable ASCII, tabs and line breaks only"},
      {"an escape in hex text", "0x05, 0x01,\x1b[m 0xc0\n", TDescriptorFileKind::HexText,
       "line 1: a byte 1b at offset 0x000b: hex text has printable ASCII, tabs and line breaks only"},
      // A comment left open hides every byte after it.
      {"an open comment", "05 01 09 02 /* Usage (Mouse)\na1 01" + Tail, TDescriptorFileKind::HexText,
       "line 1: the /* comment is not closed: it runs to the end of the file"},
      // Longer than a descriptor can be: its length in the USB descriptor is 16 bits.
      {"raw bytes over 65535", std::string(65'536, '\x05'), TDescriptorFileKind::RawBytes,
       "it is 65536 bytes long: a report descriptor has at most 65535"},
      {"hex text over 65535",
       "# big\n" +
           [] {
             std::string Text;
             for (int I = 0; I < 65'536; ++I) Text += I % 32 == 31 ? "05\n" : "05 ";
             return Text;
           }(),
       TDescriptorFileKind::HexText,
       "line 2049: more than 65535 bytes: a report descriptor has at most 65535"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TDescriptorFile File = ReadDescriptorFile(Case.Content);
    EXPECT_EQ(File.Kind, Case.Kind);
    EXPECT_EQ(File.Error, Case.Error);
    EXPECT_EQ(File.Devices.empty(), !Case.Error.empty());
  }
  // At the limits each form still reads.
  EXPECT_EQ(ReadDescriptorFile(std::string(65'535, '\x05')).Error, "");
  EXPECT_EQ(ReadDescriptorFile("05 01 /* a comment */ c0 // and one more").Error, "");
}

class DescriptorFileCommand : public testing::Test {
protected:
  // Writes Content to a file and runs descriptor --file on it (and the options given).
  TCliRun Run(const std::string& Content, std::vector<std::string_view> Options = {}) {
    std::ofstream(FPath, std::ios::binary) << Content;
    std::vector<std::string_view> Args = {"descriptor", "--file", FPath};
    Args.insert(Args.end(), Options.begin(), Options.end());
    return RunCli(Args);
  }
  void TearDown() override { std::remove(FPath.c_str()); }

  std::string FPath = testing::TempDir() + "descriptor-file-test.hid";
};

TEST_F(DescriptorFileCommand, DecodesWithoutAnyDevice) {
  const TCliRun Result = Run(MouseHex(" ") + "\n");
  EXPECT_EQ(Result.ExitCode, 0) << Result.Notes;
  EXPECT_EQ(Result.Notes, "");
  EXPECT_EQ(Result.Out.rfind("Report descriptor in " + FPath + ", 45 bytes:\n0000  05 01           Usage Page", 0), 0u)
      << Result.Out;
  EXPECT_NE(Result.Out.find("002c  c0              End Collection\n\nCapabilities (HidP services):\n"), std::string::npos)
      << Result.Out;
  EXPECT_NE(Result.Out.find("  report lengths        input 4, output 0, feature 0 bytes"), std::string::npos) << Result.Out;

  // --raw gives the bytes back as hex text, which reads again.
  const TCliRun Raw = Run(std::string(Mouse.begin(), Mouse.end()), {"--raw"});
  EXPECT_EQ(Raw.ExitCode, 0);
  EXPECT_EQ(Raw.Out, MouseHex(" ") + "\n");
}

TEST_F(DescriptorFileCommand, ShowsEveryDeviceOfARecording) {
  const std::string TwoDevices = "D: 0\nN: Mouse\nI: 3 1209 0001\nR: 45 " + MouseHex(" ") +
                                 "\nD: 1\nN: Pad \x1b[31m\nI: 3 046d c21d\nR: 1 c0\nB: 1 2\n";
  const TCliRun Raw = Run(TwoDevices, {"--raw"});
  EXPECT_EQ(Raw.ExitCode, 0);
  EXPECT_EQ(Raw.Out, "# D: 0, 1209:0001 Mouse\n" + MouseHex(" ") + "\n# D: 1, 046d:c21d Pad \\x1b[31m\nc0\n");

  const TCliRun Result = Run(TwoDevices);
  EXPECT_EQ(Result.ExitCode, 1);  // the second one's End Collection closes nothing
  EXPECT_EQ(Result.Notes, "marvik-hid-tester: " + FPath + ": line 9: B: lines are not replayed; ignored\n");
  EXPECT_NE(Result.Out.find("Report descriptor of D: 0, 1209:0001 Mouse, 45 bytes:\n"), std::string::npos) << Result.Out;
  EXPECT_NE(Result.Out.find("\nReport descriptor of D: 1, 046d:c21d Pad \\x1b[31m, 1 bytes:\n"
                            "0000  c0              End Collection\n"
                            "Error: the End Collection at offset 0x0000 closes no collection\n"),
            std::string::npos)
      << Result.Out;
}

TEST_F(DescriptorFileCommand, ABrokenDescriptorShowsItsItemsAndTheFaultWithItsOffset) {
  // The mouse with one End Collection too many, then a truncated item.
  std::string Broken = MouseHex(" ") + " c0 09 30 26 ff";
  const TCliRun Result = Run(Broken);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_NE(Result.Out.find("002c  c0              End Collection\n"
                            "002d  c0              End Collection\n"
                            "002e  09 30           Usage (X)\n"
                            "Error: the End Collection at offset 0x002d closes no collection\n"
                            "Error: the HidP services refuse it: "),
            std::string::npos)
      << Result.Out;
  EXPECT_NE(Result.Out.find("(at offset 0x00"), std::string::npos) << Result.Out;
  EXPECT_EQ(Result.Out.find("Capabilities"), std::string::npos) << Result.Out;

  // A file that is not one of the forms is an argument that cannot be used.
  const TCliRun Bad = Run("05 01 xx\n");
  EXPECT_EQ(Bad.ExitCode, 2);
  EXPECT_EQ(Bad.Notes, "marvik-hid-tester: " + FPath + " (hex text): line 1: 'xx' is not a hex byte (05, 0501 or 0x05)\n");
  const TCliRun Wide = Run(Utf16("05 01\n", false, true));
  EXPECT_EQ(Wide.ExitCode, 2);
  EXPECT_EQ(
      Wide.Notes,
      "marvik-hid-tester: " + FPath +
          " (UTF-16 text): it starts with the byte order mark ff fe; save it as ASCII or UTF-8 to read it\n");
}

}  // namespace
