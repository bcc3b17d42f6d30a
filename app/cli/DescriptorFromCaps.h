// app/cli/DescriptorFromCaps.h - a report descriptor rebuilt from a device's HidP capabilities.
//
// Where the system hands out only the parsed form of a descriptor (Windows), a descriptor that
// describes the same reports can be rebuilt from it: the top-level collection, its link collections,
// and one main item per capability, placed where the HidP services put its data. The place of each
// field is found by asking the HidP services to write it (HidP_SetUsages for a button,
// HidP_SetUsageValue for a value, HidP_SetUsageValueArray for a value array) once with every bit set
// and once with none, and seeing which bits of the report differ; the gaps
// between fields become constant padding, and so does the rest of the longest report (a shorter one
// ends at its last field: trailing constant bits are not in the capabilities). The result is not the device's own descriptor byte for
// byte (the order of items, and how usages are grouped, may differ), but its reports have the same
// layout, usages, ranges and units.
//
// Arrays of buttons (a keyboard's keys, a consumer control's usages) cannot be rebuilt: their
// capabilities give neither the size of an array element nor its logical range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class THidDevice;

struct TRebuiltDescriptor {
  std::vector<uint8_t> Bytes;  // empty: Error says why
  std::string Error;
};

// The device must be checked out.
TRebuiltDescriptor RebuildReportDescriptor(THidDevice& Device);
