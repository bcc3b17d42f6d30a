// winapi/devices/HidNames.cpp - forming hardware IDs, instance IDs, GUID texts and device paths.
#include "winapi/devices/HidNames.h"

#include <algorithm>
#include <cstring>

namespace winapi::devices {
namespace {

// Builds the texts that name HID devices: numbers become hexadecimal digits, GUIDs become braced
// text, and an instance ID becomes an interface path. The path builder uses the others, lowering
// the case first and appending the GUID text last. Case folding touches only A to Z, so no result
// depends on a locale.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string LowerHex(uint32_t value, int digits) { return ToLowerAscii(HexText(value, digits)); }

}  // namespace

std::u16string GuidText(const GUID& guid) {
  std::u16string text = u"{" + LowerHex(guid.Data1, 8) + u"-" + LowerHex(guid.Data2, 4) + u"-" +
                        LowerHex(guid.Data3, 4) + u"-";
  // The first two bytes of Data4 form a group of their own, so the hyphen before byte 2 completes
  // the 8-4-4-4-12 layout.
  for (int i = 0; i < 8; ++i) {
    if (i == 2) text += u"-";
    text += LowerHex(guid.Data4[i], 2);
  }
  return text + u"}";
}

std::vector<uint8_t> GuidBytes(const GUID& guid) {
  std::vector<uint8_t> bytes(sizeof(GUID));
  std::memcpy(bytes.data(), &guid, sizeof(GUID));
  return bytes;
}

std::u16string HexText(uint32_t value, int digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  // The body runs at least once, so 0 still gives a digit. `digits` only pads: 0xAB with 4 gives
  // "00AB", and 0x1234 with 2 stays "1234".
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), u'0');
  return text;
}

std::u16string Utf16FromAscii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

std::u16string ToLowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), FoldAscii);
  return lower;
}

std::u16string HidInterfacePath(std::u16string_view instanceId, std::u16string_view collectionSuffix) {
  std::u16string parts = ToLowerAscii(instanceId);
  std::replace(parts.begin(), parts.end(), u'\\', u'#');
  if (!collectionSuffix.empty()) {
    const size_t first = parts.find(u'#');
    const size_t second = first == std::u16string::npos ? std::u16string::npos : parts.find(u'#', first + 1);
    // The suffix goes before the second '#': "a#b#c" with "&col02" becomes "a#b&col02#c". With
    // fewer than two separators it goes at the end.
    parts.insert(second == std::u16string::npos ? parts.size() : second, ToLowerAscii(collectionSuffix));
  }
  return u"\\\\?\\" + parts + u"#" + GuidText(kHidInterfaceGuid);
}

}  // namespace winapi::devices
