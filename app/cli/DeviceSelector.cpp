// app/cli/DeviceSelector.cpp - parsing and matching the DEVICE argument.
#include "app/cli/DeviceSelector.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Turns the DEVICE argument into a TDeviceSelector and picks the entry it names.
// ParseDeviceSelector tries the forms in a fixed order: IDs with "/N", then a path, then "#N" with
// or without IDs, then bare IDs. SelectDevice walks the catalog in its order and counts matches up
// to Nth.
std::optional<uint16_t> HexId(std::string_view Text) {
  if (Text.starts_with("0x") || Text.starts_with("0X")) Text.remove_prefix(2);
  if (Text.empty() || Text.size() > 4) return std::nullopt;
  unsigned Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 16);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return static_cast<uint16_t>(Value);
}

// The whole text must be a decimal number from 1 up: "0", "2x", an empty text and a number too
// large for int all give nothing.
std::optional<int> Ordinal(std::string_view Text) {
  int Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < 1) return std::nullopt;
  return Value;
}

bool SameTextAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           // The casts matter because tolower is undefined for negative char values, which UTF-8
           // bytes can be.
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

std::vector<std::string_view> SplitColons(std::string_view Text) {
  std::vector<std::string_view> Parts;
  for (;;) {
    const std::size_t Colon = Text.find(':');
    // Empty parts are kept, so "04d8:" gives two parts and HexId then refuses the second. The
    // views point into the caller's text.
    Parts.push_back(Text.substr(0, Colon));
    if (Colon == std::string_view::npos) return Parts;
    Text.remove_prefix(Colon + 1);
  }
}

// VID:PID[:USAGEPAGE:USAGE] into Selector; false when Text is not that.
bool ParseIds(std::string_view Text, TDeviceSelector& Selector) {
  const std::vector<std::string_view> Parts = SplitColons(Text);
  if (Parts.size() != 2 && Parts.size() != 4) return false;
  std::optional<uint16_t>* Fields[] = {&Selector.VendorID, &Selector.ProductID, &Selector.UsagePage, &Selector.Usage};
  for (std::size_t I = 0; I < Parts.size(); ++I) {
    *Fields[I] = HexId(Parts[I]);
    // The fields before a bad one are already set by now, so after false the selector must not be
    // used further.
    if (!*Fields[I]) return false;
  }
  return true;
}

}  // namespace

bool TDeviceSelector::Matches(const TDeviceEntry& Entry) const {
  // A path decides alone. Without one, each ID that is not set matches everything, so a bare "#3"
  // counts all entries.
  if (!Path.empty()) return SameTextAscii(Path, Entry.Path);
  return (!VendorID || *VendorID == Entry.VendorID) && (!ProductID || *ProductID == Entry.ProductID) &&
         (!UsagePage || *UsagePage == Entry.UsagePage) && (!Usage || *Usage == Entry.Usage);
}

std::optional<TDeviceSelector> ParseDeviceSelector(std::string_view Text) {
  TDeviceSelector Selector;
  Selector.Text = std::string(Text);
  // "VID:PID/N": the N-th match, written without the '#' that a shell takes for a comment.
  const std::size_t Slash = Text.find('/');
  if (Slash != std::string_view::npos && Slash > 0 && Text.find('/', Slash + 1) == std::string_view::npos &&
      Text.find('\\') == std::string_view::npos) {
    const std::optional<int> N = Ordinal(Text.substr(Slash + 1));
    // The attempt works on a copy, so a text such as "a/b" that fails here reaches the path case
    // with a clean selector.
    TDeviceSelector ById = Selector;
    if (N && ParseIds(Text.substr(0, Slash), ById)) {
      ById.Nth = *N;
      return ById;
    }
  }
  // This test must come before the one for '#', since device paths contain that character
  // themselves.
  if (Text.find_first_of("\\/") != std::string_view::npos) {
    Selector.Path = std::string(Text);
    return Selector;
  }
  const std::size_t Hash = Text.find('#');
  if (Hash != std::string_view::npos) {
    const std::optional<int> N = Ordinal(Text.substr(Hash + 1));
    if (!N) return std::nullopt;
    Selector.Nth = *N;
    Text = Text.substr(0, Hash);
    if (Text.empty()) return Selector;
  }
  if (!ParseIds(Text, Selector)) return std::nullopt;
  return Selector;
}

TSelection SelectDevice(const TDeviceSelector& Selector, const std::vector<TDeviceEntry>& Entries) {
  int Seen = 0;
  for (const TDeviceEntry& Entry : Entries) {
    // Seen grows only for matching entries. With Nth 2, the first match makes it 1 and is passed
    // over, and the second is taken.
    if (!Selector.Matches(Entry) || ++Seen < Selector.Nth) continue;
    // An interface that cannot be opened still counts as a match, so the numbering agrees with the
    // list.
    if (!Entry.OpenError.empty())
      return {nullptr, "the HID device " + Selector.Text + " cannot be opened: " + Entry.OpenError, &Entry};
    // The result points into Entries, which must outlive it unchanged.
    return {&Entry, {}};
  }
  if (Seen == 0) return {nullptr, "no HID device matches " + Selector.Text};
  return {nullptr, "only " + std::to_string(Seen) + " HID device" + (Seen == 1 ? "" : "s") + " match " +
                       Selector.Text};
}
