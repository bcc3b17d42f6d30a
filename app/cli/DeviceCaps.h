// app/cli/DeviceCaps.h - a checked-out device's capabilities as the HidP services give them.
//
// HidP_GetCaps, then the button and value capabilities of each report type (HidP_GetButtonCaps and
// HidP_GetValueCaps through the device's operations) and the link-collection nodes. Read once, for
// the caps summary of descriptor and the report decoder of read --decode.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"

struct TDeviceCaps {
  HIDP_CAPS Caps{};
  std::array<std::vector<HIDP_BUTTON_CAPS>, 3> Buttons;  // by report type: input, output, feature
  std::array<std::vector<HIDP_VALUE_CAPS>, 3> Values;
  std::vector<HIDP_LINK_COLLECTION_NODE> Links;
};

// The device must be checked out (the HidP operations answer HIDP_STATUS_NULL otherwise).
TDeviceCaps ReadDeviceCaps(THidDevice& Device);

// The summary that descriptor prints under the items, one line each, ending with '\n'.
std::string CapsSummaryText(const TDeviceCaps& Caps);

// Whether any report of the device carries a report ID (a report ID other than 0 in any capability).
// Without, the reports the tool prints have no ID byte: the system's 0 in front is not the device's.
bool UsesReportIds(const TDeviceCaps& Caps);
