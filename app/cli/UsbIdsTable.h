// app/cli/UsbIdsTable.h - the USB ID database as a table built into the program (the Windows build).
//
// The rows are generated from usb.ids at build time (cmake/GenerateUsbIdsTable.cmake), in the file's
// order. Kind: 'V' vendor (First), 'P' product (First vendor, Second product), 'H' usage page (First),
// 'U' usage (First page, Second usage).
#pragma once

#include <cstddef>
#include <cstdint>

struct TUsbIdsRow {
  char Kind;
  uint16_t First;
  uint16_t Second;
  const char* Name;
};

extern const TUsbIdsRow UsbIdsRows[];
extern const std::size_t UsbIdsRowCount;
