// tests/app/UsageNameCount.cpp - counts the usages of report descriptors that the program cannot name.
//
//   usage_name_count [--list] FILE...
//
// Each FILE is a recording (N:, I:, R: lines; see app/cli/Recording.h). Every Usage, Usage Minimum and
// Usage Maximum item of each descriptor is one usage, on the page of its own four-byte value or of the
// Usage Page in force (Push and Pop followed). A usage is on a standard page when the page is below
// FF00 (FF00-FFFF are vendor-defined), and unnamed when the program shows it by number ("Usage 0x0031")
// instead of a name. It prints the totals, then the unnamed usages by page, most first; --list adds
// every distinct unnamed usage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cli/Recording.h"
#include "app/cli/UsbIds.h"

namespace {

struct TCounts {
  std::size_t Descriptors = 0;
  std::size_t Usages = 0;       // on standard pages
  std::size_t Unnamed = 0;      // of those
  std::size_t VendorUsages = 0;
  std::map<uint16_t, std::size_t> UnnamedByPage;
  std::set<std::pair<uint16_t, uint16_t>> UnnamedDistinct;
};

void Count(const std::vector<uint8_t>& Descriptor, TCounts& Counts) {
  uint16_t Page = 0;
  std::vector<uint16_t> Pushed;
  std::size_t Offset = 0;
  while (Offset < Descriptor.size()) {
    const uint8_t Prefix = Descriptor[Offset];
    if (Prefix == 0xFE) {  // long item
      if (Offset + 1 >= Descriptor.size()) return;
      Offset += 3u + Descriptor[Offset + 1];
      continue;
    }
    static constexpr std::size_t DataSizes[] = {0, 1, 2, 4};
    const std::size_t Size = DataSizes[Prefix & 0x03];
    if (Offset + 1 + Size > Descriptor.size()) return;
    uint32_t Value = 0;
    for (std::size_t I = 0; I < Size; ++I) Value |= uint32_t{Descriptor[Offset + 1 + I]} << (8 * I);
    const int Type = (Prefix >> 2) & 0x03;
    const int Tag = Prefix >> 4;
    Offset += 1 + Size;
    if (Type == 1 && Tag == 0x0) Page = static_cast<uint16_t>(Value);
    if (Type == 1 && Tag == 0xA) Pushed.push_back(Page);
    if (Type == 1 && Tag == 0xB && !Pushed.empty()) {
      Page = Pushed.back();
      Pushed.pop_back();
    }
    if (Type != 2 || Tag > 0x2) continue;  // Usage, Usage Minimum, Usage Maximum
    const uint16_t UsagePage = Size == 4 ? static_cast<uint16_t>(Value >> 16) : Page;
    const auto Usage = static_cast<uint16_t>(Value);
    if (UsagePage >= 0xFF00) {
      ++Counts.VendorUsages;
      continue;
    }
    ++Counts.Usages;
    if (!UsageText(UsagePage, Usage).starts_with("Usage 0x")) continue;
    ++Counts.Unnamed;
    ++Counts.UnnamedByPage[UsagePage];
    Counts.UnnamedDistinct.emplace(UsagePage, Usage);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  const bool List = Argc > 1 && std::string_view(Argv[1]) == "--list";
  const int First = List ? 2 : 1;
  if (Argc <= First) {
    std::fprintf(stderr, "usage: usage_name_count [--list] FILE...\n");
    return 2;
  }
  TCounts Counts;
  for (int I = First; I < Argc; ++I) {
    std::ifstream File(Argv[I], std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    const TParsedRecording Parsed = ParseRecording(Text.str());
    if (!File || !Parsed.Error.empty()) {
      std::fprintf(stderr, "usage_name_count: %s: %s\n", Argv[I], File ? Parsed.Error.c_str() : "cannot be read");
      return 1;
    }
    for (const TRecording& Device : Parsed.Devices) {
      ++Counts.Descriptors;
      Count(Device.Descriptor, Counts);
    }
  }
  std::printf("descriptors %zu, usages on standard pages %zu, unnamed %zu (%.1f%%, %zu distinct), "
              "usages on vendor pages %zu\n",
              Counts.Descriptors, Counts.Usages, Counts.Unnamed,
              Counts.Usages ? 100.0 * static_cast<double>(Counts.Unnamed) / static_cast<double>(Counts.Usages) : 0.0,
              Counts.UnnamedDistinct.size(), Counts.VendorUsages);
  std::vector<std::pair<std::size_t, uint16_t>> ByPage;
  for (const auto& [Page, Number] : Counts.UnnamedByPage) ByPage.emplace_back(Number, Page);
  std::sort(ByPage.rbegin(), ByPage.rend());
  for (const auto& [Number, Page] : ByPage)
    std::printf("  page 0x%04x %-30s %zu unnamed\n", Page, UsagePageText(Page).c_str(), Number);
  if (List)
    for (const auto& [Page, Usage] : Counts.UnnamedDistinct) std::printf("  %04x:%04x\n", Page, Usage);
  return 0;
}
