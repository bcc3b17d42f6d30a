// app/cli/HidUsageTables.h - names of usage pages and usages from the HID Usage Tables.
//
// The tables are the standard's own names ("X", "Scan Time", "Generic Desktop"), built into the
// program from the data in data/hut/ (HidUsageTable.h). Besides the usages listed by name they know
// two patterns:
// - a page whose usages are numbered (Button: usage n is "Button n"; Ordinal: "Instance n");
// - usage modifiers: where a page lists "Modifier: M" at a multiple of 0x1000 (Sensors), usage
//   M | F with F a listed usage below 0x1000 is F's name followed by the modifier in brackets
//   ("Data Field: Accuracy (Maximum)").
#pragma once

#include <cstdint>
#include <string>

// Empty when the tables do not name the page or usage.
std::string HutUsagePageName(uint16_t Page);
std::string HutUsageName(uint16_t Page, uint16_t Usage);
