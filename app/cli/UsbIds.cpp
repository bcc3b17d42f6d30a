// app/cli/UsbIds.cpp - reading the USB ID database and looking names up.
#include "app/cli/UsbIds.h"

#include <charconv>
#include <cstdio>

#include "app/cli/HidUsageTables.h"

namespace {

// Whether Text is Digits hexadecimal digits; Value gets their number.
bool HexField(std::string_view Text, std::size_t Digits, uint16_t& Value) {
  // The exact length matters, as from_chars alone would accept fewer digits.
  if (Text.size() != Digits) return false;
  unsigned Parsed = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Parsed, 16);
  // The End test rejects text that is only partly hex: for "C 03" from_chars reads the C and stops
  // at the space.
  if (Error != std::errc() || End != Text.data() + Text.size() || Parsed > 0xFFFF) return false;
  Value = static_cast<uint16_t>(Parsed);
  return true;
}

// "id  name": the ID of Digits hex digits, two spaces, the name.
bool IdAndName(std::string_view Line, std::size_t Digits, uint16_t& Id, std::string& Name) {
  // Digits plus two spaces plus at least one character of name; the length test also keeps the
  // substr calls within the line.
  if (Line.size() < Digits + 3 || Line.substr(Digits, 2) != "  ") return false;
  if (!HexField(Line.substr(0, Digits), Digits, Id)) return false;
  Name = std::string(Line.substr(Digits + 2));
  while (!Name.empty() && (Name.back() == '\r' || Name.back() == ' ')) Name.pop_back();
  // A name that was only spaces is empty by now and makes the line invalid.
  return !Name.empty();
}

std::string Hex(unsigned Value, int Digits) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%0*x", Digits, Value);
  return Text;
}

}  // namespace

// Reads line by line and remembers the last heading: Section says what kind it was and Current
// holds its ID, under which the indented lines that follow are filed. Lines that fit no form are
// skipped without an error.
TUsbIds TUsbIds::Parse(std::string_view Text) {
  TUsbIds Ids;
  enum class TSection { None, Vendor, UsagePage } Section = TSection::None;
  uint16_t Current = 0;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    // The last line may lack a newline; Start then moves past the end and the loop stops.
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Line = Text.substr(Start, End - Start);
    Start = End + 1;
    if (Line.empty() || Line.front() == '#') continue;
    uint16_t Id = 0;
    std::string Name;
    if (Line.front() == '\t') {
      // Only one tab is removed. A line indented by two still starts with a tab, fails the hex
      // test and is ignored.
      const std::string_view Child = Line.substr(1);
      if (Section == TSection::Vendor && IdAndName(Child, 4, Id, Name)) Ids.AddProduct(Current, Id, Name);
      if (Section == TSection::UsagePage && IdAndName(Child, 3, Id, Name)) Ids.AddUsage(Current, Id, Name);
      continue;
    }
    // Cleared for every unindented line, so the children of a heading not recognised here are not
    // filed under the previous vendor or page.
    Section = TSection::None;
    if (IdAndName(Line, 4, Id, Name)) {
      Ids.AddVendor(Id, Name);
      Section = TSection::Vendor;
      Current = Id;
    } else if (Line.starts_with("HUT ") && IdAndName(Line.substr(4), 2, Id, Name)) {
      // Page IDs have two digits here, so the vendor-defined entry "ff" is stored as 0xFF, where
      // UsagePageName looks for it.
      Ids.AddUsagePage(Id, Name);
      Section = TSection::UsagePage;
      Current = Id;
    }
  }
  return Ids;
}

std::string TUsbIds::VendorName(uint16_t Vendor) const {
  const auto Found = FVendors.find(Vendor);
  return Found == FVendors.end() ? std::string() : Found->second;
}

std::string TUsbIds::ProductName(uint16_t Vendor, uint16_t Product) const {
  // Products are keyed by vendor and product together, as the same product ID can occur under
  // several vendors.
  const auto Found = FProducts.find(Key(Vendor, Product));
  return Found == FProducts.end() ? std::string() : Found->second;
}

// The database lists the vendor-defined pages FF00-FFFF once, as page "ff"; page 00FF itself is a
// reserved page, not one of them.
std::string TUsbIds::UsagePageName(uint16_t Page) const {
  if (Page >= 0xFF && Page < 0xFF00) return {};
  // Page 0xFF31, for example, is looked up as 0xFF.
  const uint16_t Listed = Page >= 0xFF00 ? uint16_t{0xFF} : Page;
  const auto Found = FUsagePages.find(Listed);
  return Found == FUsagePages.end() ? std::string() : Found->second;
}

// Pages 00-FE as listed; the "ff" entry's usages are vendor-defined, so no page has them by name.
std::string TUsbIds::UsageName(uint16_t Page, uint16_t Usage) const {
  // Also keeps page 0x00FF from finding usages stored under the "ff" entry.
  if (Page >= 0xFF) return {};
  const auto Found = FUsages.find(Key(Page, Usage));
  return Found == FUsages.end() ? std::string() : Found->second;
}

std::string KnownUsagePageName(uint16_t Page) {
  std::string Name = HutUsagePageName(Page);
  // The built-in table comes first; the database is asked only when that has no name.
  return Name.empty() ? UsbIds().UsagePageName(Page) : Name;
}

std::string KnownUsageName(uint16_t Page, uint16_t Usage) {
  std::string Name = HutUsageName(Page, Usage);
  return Name.empty() ? UsbIds().UsageName(Page, Usage) : Name;
}

std::string UsagePageText(uint16_t Page) {
  std::string Name = KnownUsagePageName(Page);
  // All vendor-defined pages share one name, so the number is added to tell them apart:
  // "Vendor-defined 0xff31" when no name is found.
  if (Page >= 0xFF00) return (Name.empty() ? std::string("Vendor-defined") : Name) + " " + Hex(Page, 4);
  return Name.empty() ? "Usage Page " + Hex(Page, 4) : Name;
}

std::string UsageText(uint16_t Page, uint16_t Usage) {
  std::string Name = KnownUsageName(Page, Usage);
  // Unlike a page, a named usage is shown without its number; the number appears only as the
  // fallback, such as "Usage 0x0030".
  return Name.empty() ? "Usage " + Hex(Usage, 4) : Name;
}
