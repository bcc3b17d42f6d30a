// app/cli/UsbIdsWin32.cpp - the USB ID database of the Windows build: the table built in.
#include "app/cli/UsbIds.h"
#include "app/cli/UsbIdsTable.h"

const TUsbIds& UsbIds() {
  static const TUsbIds Ids = [] {
    TUsbIds Built;
    for (std::size_t I = 0; I < UsbIdsRowCount; ++I) {
      const TUsbIdsRow& Row = UsbIdsRows[I];
      switch (Row.Kind) {
        case 'V': Built.AddVendor(Row.First, Row.Name); break;
        case 'P': Built.AddProduct(Row.First, Row.Second, Row.Name); break;
        case 'H': Built.AddUsagePage(Row.First, Row.Name); break;
        case 'U': Built.AddUsage(Row.First, Row.Second, Row.Name); break;
        default: break;
      }
    }
    return Built;
  }();
  return Ids;
}
