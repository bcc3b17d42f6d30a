// app/cli/Recording.h - a HID device's descriptor and input reports as a text file.
//
// The recording format of the Linux HID tools, one record a line:
//   # text                       a comment (also blank lines are allowed)
//   N: Marvik HID Demo Board     the device's name; control bytes and bytes that are not UTF-8 as
//                                \xNN, a backslash as \\ (TerminalText); read back as the bytes
//   I: 3 04d8 fe12               bus, vendor and product, hexadecimal
//   P: usb-0000:00:14.0-1/input0 the physical path (may be empty), written as N: is
//   R: 23 05 01 09 02 ...        the report descriptor: its length in bytes, then each byte in hex
//   E: 1.250000 4 00 01 fe 00    an input report: seconds.microseconds since the recording began,
//                                the report's length and its bytes (the report ID first when the
//                                descriptor has report IDs; a device without them has none)
//   D: 1                         the device the lines below belong to, in a recording of several
//                                devices; D: lines may switch back and forth among the E: lines
//   B: ...                       other records of the tools; read and ignored with a notice
// For each device, I: and R: come once each, before its first E:; N: and P: at most once. The times
// of one device's reports never go back, and stay at most MaxRecordedSeconds. A record reads with or
// without the space after its colon ("D:0"). Recorders write lines of their own among the records
// (prompts such as "Please follow these 3 steps:"): a line that is not a record is skipped, and all
// of them are told in one notice. Records are read strictly: anything wrong in one stops the reading
// with the number of the line and what is wrong there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TRecordedReport {
  uint64_t Microseconds = 0;  // since the recording began
  std::vector<uint8_t> Bytes;
};

struct TRecording {
  std::string Name;
  uint16_t Bus = 0x03;  // BUS_USB
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  std::string Phys;
  std::vector<uint8_t> Descriptor;
  std::vector<TRecordedReport> Reports;
  int Number = 0;  // the D: number; 0 without D: lines
};

// The latest time a report may have: far below what a clock counting nanoseconds in 64 bits holds
// (about 9.2e9 s), so that playing a recording never overflows.
inline constexpr uint64_t MaxRecordedSeconds = 1'000'000'000;

// Bus numbers of the Linux input subsystem that a recording's I: line uses.
inline constexpr uint16_t BusUsb = 0x03;

// The N:, I:, P: and R: lines with a comment line on top; each line ends with '\n'.
std::string RecordingHeaderText(const TRecording& Recording, std::string_view Comment);
// One E: line.
std::string RecordedReportText(const TRecordedReport& Report);
// The same line appended to Text, for a recorder that writes many reports at once.
void AppendRecordedReport(std::string& Text, uint64_t Microseconds, std::span<const uint8_t> Bytes);
// The whole recording.
std::string RecordingText(const TRecording& Recording, std::string_view Comment);

struct TParsedRecording {
  std::vector<TRecording> Devices;   // in the order of their first line; one for a file without D: lines
  // "line 12: B: lines are not replayed; ignored", one per kind; text from the file in them is
  // escaped as TerminalText does.
  std::vector<std::string> Notices;
  std::string Error;                 // "line 7: ..." when the text is not a recording
};

TParsedRecording ParseRecording(std::string_view Text);
// Whether Line, from its first character that is not a blank, is a record: one of the letters above
// and a colon.
bool IsRecordLine(std::string_view Line);
