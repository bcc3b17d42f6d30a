// app/cli/UsbIds.h - names of vendors, products, usage pages and usages from the USB ID database.
//
// The names come from the usb.ids file that Linux distributions keep up to date (Debian's package
// "usb.ids", /usr/share/misc/usb.ids). Its lines used here:
//   vvvv  Vendor name            a vendor (four hex digits at the start of a line)
//   <TAB>pppp  Product name      a product of the vendor above
//   HUT pp  Usage page name      a HID usage page (hex); pages FF00-FFFF take the "ff" entry
//   <TAB>uuu  Usage name         a usage of the page above (hex)
// Everything else (comments, device classes, languages, ...) is skipped. The Linux build reads the
// installed file at first use; the Windows build carries tables generated from it at build time
// (cmake/GenerateUsbIdsTable.cmake), so both answer the same.
//
// Usage pages and usages are named by two sources: the HID Usage Tables built into the program
// (HidUsageTables.h), which are the standard's names and win where both name a usage, and usb.ids,
// which still names what the tables leave out (usage 0 "Undefined" of some pages, "No Button
// Pressed", the vendor-defined pages FF00-FFFF as "Vendor Specific").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

class TUsbIds {
public:
  // Parses the text of a usb.ids file; malformed lines are skipped, as the file's own readers do.
  static TUsbIds Parse(std::string_view Text);

  void AddVendor(uint16_t Vendor, std::string Name) { FVendors[Vendor] = std::move(Name); }
  void AddProduct(uint16_t Vendor, uint16_t Product, std::string Name) {
    FProducts[Key(Vendor, Product)] = std::move(Name);
  }
  void AddUsagePage(uint16_t Page, std::string Name) { FUsagePages[Page] = std::move(Name); }
  void AddUsage(uint16_t Page, uint16_t Usage, std::string Name) {
    FUsages[Key(Page, Usage)] = std::move(Name);
  }

  // Empty when the database does not know the ID.
  [[nodiscard]] std::string VendorName(uint16_t Vendor) const;
  [[nodiscard]] std::string ProductName(uint16_t Vendor, uint16_t Product) const;
  [[nodiscard]] std::string UsagePageName(uint16_t Page) const;
  [[nodiscard]] std::string UsageName(uint16_t Page, uint16_t Usage) const;

  [[nodiscard]] bool Empty() const noexcept { return FVendors.empty() && FUsagePages.empty(); }

private:
  static uint32_t Key(uint16_t High, uint16_t Low) { return (uint32_t{High} << 16) | Low; }

  std::map<uint16_t, std::string> FVendors;
  std::map<uint32_t, std::string> FProducts;
  std::map<uint16_t, std::string> FUsagePages;
  std::map<uint32_t, std::string> FUsages;
};

// The program's database, loaded at first use: the installed file on Linux (empty when it is not
// installed), the built-in tables on Windows.
const TUsbIds& UsbIds();

// The name of a usage page or usage: the HID Usage Tables' name, else usb.ids'; empty when neither
// names it.
std::string KnownUsagePageName(uint16_t Page);
std::string KnownUsageName(uint16_t Page, uint16_t Usage);

// Text for display: the name, or a fallback in hexadecimal ("Usage Page 0xff00", "Usage 0x0031").
std::string UsagePageText(uint16_t Page);
std::string UsageText(uint16_t Page, uint16_t Usage);
