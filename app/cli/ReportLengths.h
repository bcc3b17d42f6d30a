// app/cli/ReportLengths.h - how long each report of a device is declared, by report ID.
//
// The system hands out every input report of a collection at the collection's length
// (InputReportByteLength: its longest report's), padded with zeros, and asks for feature and input
// reports with a buffer of that length. Where the reports of a collection differ in length (a tablet's
// 11-byte report beside its 64-byte one), the report as the device sent it is the buffer cut to its
// report ID's own declared length. The report parser knows each report's length: from a descriptor,
// or from a device's preparsed data where that is the parser's own (the simulated bus, hidraw); the
// system's preparsed data (Windows) does not tell it (see DeclaredReportLengths in DeviceOrigin.h).
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "hid/HidControllerClass.h"

class TReportLengths {
public:
  TReportLengths() = default;
  // The reports of Type in every top-level collection of Descriptor (none where it does not parse).
  static TReportLengths FromDescriptor(std::span<const uint8_t> Descriptor, HIDP_REPORT_TYPE Type);
  // The reports of Type of a checked-out device whose preparsed data is the parser's; none otherwise.
  static TReportLengths FromParser(THidDevice& Device, HIDP_REPORT_TYPE Type);

  [[nodiscard]] bool Empty() const noexcept { return FLengths.empty(); }

  // The declared length of the report with this ID, its ID byte counted (0: not known).
  [[nodiscard]] std::size_t Length(uint8_t ReportID) const;
  // Report (ID byte first) cut to its ID's declared length; as given where that is not known or not
  // shorter.
  [[nodiscard]] std::span<const uint8_t> Declared(std::span<const uint8_t> Report) const;

private:
  std::map<uint8_t, std::size_t> FLengths;
};
