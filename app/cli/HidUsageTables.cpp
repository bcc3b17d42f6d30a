// app/cli/HidUsageTables.cpp - looking names up in the built-in HID Usage Tables.
#include "app/cli/HidUsageTables.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <tuple>

#include "app/cli/HidUsageTable.h"

namespace {

// Finds names for usage pages and usages in the built-in sorted rows. A page or a usage listed by
// name is found by binary search; a usage without a row of its own is then tried against the
// numbered ranges and last as a modifier combined with a listed usage. A miss at any stage is an
// empty string, which is what sends the lookup on to the next one.
std::span<const THidUsageRow> Rows() { return {HidUsageRows, HidUsageRowCount}; }

int KindOrder(char Kind) { return Kind == 'P' ? 0 : Kind == 'U' ? 1 : 2; }

// The row of Kind on Page whose First is Usage, or null.
const THidUsageRow* Find(char Kind, uint16_t Page, uint16_t Usage) {
  // Must rank rows exactly as the generated table is sorted, or the binary search misses rows that
  // exist.
  const auto Rank = [](const THidUsageRow& Row) {
    return std::tuple(Row.Page, KindOrder(Row.Kind), Row.First);
  };
  const auto Wanted = std::tuple(Page, KindOrder(Kind), Usage);
  const auto Found = std::lower_bound(Rows().begin(), Rows().end(), Wanted,
                                      [&](const THidUsageRow& Row, const auto& Key) { return Rank(Row) < Key; });
  // The search stops at the first row not below Wanted, which may be a different row or the end.
  if (Found == Rows().end() || Rank(*Found) != Wanted) return nullptr;
  return &*Found;
}

std::string Listed(uint16_t Page, uint16_t Usage) {
  const THidUsageRow* Row = Find('U', Page, Usage);
  return Row ? Row->Name : std::string();
}

std::string Numbered(uint16_t Page, uint16_t Usage) {
  // Scanned in full because Find matches only a row's First, not a usage inside its range.
  const auto Generated = [&](const THidUsageRow& Row) {
    return Row.Kind == 'G' && Row.Page == Page && Row.First <= Usage && Usage <= Row.Last;
  };
  const auto Found = std::find_if(Rows().begin(), Rows().end(), Generated);
  return Found == Rows().end() ? std::string() : Found->Name + (" " + std::to_string(Usage));
}

std::string Modified(uint16_t Page, uint16_t Usage) {
  constexpr std::string_view Prefix = "Modifier: ";
  if (Usage < 0x1000) return {};
  // Usage 0x2453 splits into modifier 0x2000 and field 0x0453; both must be listed.
  const std::string Modifier = Listed(Page, Usage & 0xF000);
  if (!Modifier.starts_with(Prefix)) return {};
  const std::string Field = Listed(Page, Usage & 0x0FFF);
  if (Field.empty()) return {};
  return Field + " (" + Modifier.substr(Prefix.size()) + ")";
}

}  // namespace

std::string HutUsagePageName(uint16_t Page) {
  // Page rows are looked up with First as 0.
  const THidUsageRow* Row = Find('P', Page, 0);
  return Row ? Row->Name : std::string();
}

std::string HutUsageName(uint16_t Page, uint16_t Usage) {
  if (std::string Name = Listed(Page, Usage); !Name.empty()) return Name;
  if (std::string Name = Numbered(Page, Usage); !Name.empty()) return Name;
  return Modified(Page, Usage);
}
