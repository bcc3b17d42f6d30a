// app/cli/ReportDecoder.h - a report decoded into usages and values by the HidP services.
//
// For every button capability of the report's ID: the usages that are on (HidP_GetUsages on its
// usage page and link collection). For every value capability: each usage's value (HidP_GetUsageValue,
// sign-extended where the logical range is negative, as the services leave it), with its logical
// range, and where the descriptor gives a physical range the scaled value (HidP_GetScaledUsageValue)
// with its unit; value arrays (HidP_GetUsageValueArray) as bytes. The lines come grouped by link
// collection in descriptor order, each group by data index; a status the services answer with is
// said in words with its name. Names are made safe for the terminal. The device must be checked out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/cli/DeviceCaps.h"

class TReportDecoder {
public:
  TReportDecoder(THidDevice& Device, HIDP_REPORT_TYPE Type);

  // Report is the whole report, report ID first; it is cut or padded to the caps' byte length.
  // One line per capability, without a line break.
  [[nodiscard]] std::vector<std::string> Decode(std::span<const uint8_t> Report);

private:
  std::string Buttons(const HIDP_BUTTON_CAPS& Button, std::span<uint8_t> Report);
  std::string Value(const HIDP_VALUE_CAPS& Value, USAGE Usage, std::span<uint8_t> Report);
  std::string ValueArray(const HIDP_VALUE_CAPS& Value, std::span<uint8_t> Report);

  THidDevice& FDevice;
  HIDP_REPORT_TYPE FType;
  TDeviceCaps FCaps;
  uint16_t FLength = 0;
};
