// app/cli/HidUsageTable.h - the HID Usage Tables as a table built into the program (both builds).
//
// The rows are generated at build time (cmake/GenerateHidUsageTable.cmake) from the tables kept in
// data/hut/, sorted by page, then kind ('P' < 'U' < 'G' as 0, 1, 2), then usage. Kind: 'P' the page's
// name (Page); 'U' a usage's name (Page, First == Last); 'G' a range named by number (Page,
// First..Last, Name the prefix: usage n is "Name n").
#pragma once

#include <cstddef>
#include <cstdint>

struct THidUsageRow {
  char Kind;
  uint16_t Page;
  uint16_t First;
  uint16_t Last;
  const char* Name;
};

extern const THidUsageRow HidUsageRows[];
extern const std::size_t HidUsageRowCount;
extern const char* const HidUsageTablesVersion;  // "1.3"
