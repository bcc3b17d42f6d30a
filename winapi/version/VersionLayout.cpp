// winapi/version/VersionLayout.cpp - lays a version resource out as a module stores it.
//
//   VS_VERSION_INFO      binary, value VS_FIXEDFILEINFO
//     StringFileInfo     text, no value
//       040904B0         text, no value: one StringTable per language and code page
//         FileVersion    text, value the zero-terminated string
//     VarFileInfo        text, no value
//       Translation      binary, value the language and code-page WORD pairs
#include "winapi/version/VersionBlocks.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr WORD BinaryValue = 0;
constexpr WORD TextValue = 1;

class BlockWriter {
public:
  explicit BlockWriter(std::vector<BYTE>& out) : out_(out) {}

  // Starts a block on the next 32-bit boundary with its header, key and value; returns its offset
  // for End(). valueLength is in the block's units: characters for text, bytes for binary values.
  size_t Begin(std::u16string_view key, WORD type, std::span<const BYTE> value, WORD valueLength) {
    Align();
    const size_t start = out_.size();
    PutWord(0);  // wLength, known at End()
    PutWord(valueLength);
    PutWord(type);
    for (char16_t unit : key) PutWord(unit);
    PutWord(0);
    if (!value.empty()) {
      Align();
      out_.insert(out_.end(), value.begin(), value.end());
    }
    return start;
  }

  // The block's length runs to the end of its last child; the padding after it belongs to the next
  // block.
  void End(size_t start) {
    const size_t length = out_.size() - start;
    if (length > std::numeric_limits<WORD>::max())
      throw std::length_error("version block longer than 65535 bytes");
    const auto word = static_cast<WORD>(length);
    std::memcpy(out_.data() + start, &word, sizeof word);
  }

  void TextBlock(std::u16string_view key, std::u16string_view text) {
    std::vector<BYTE> value((text.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(value.data(), text.data(), text.size() * sizeof(char16_t));
    if (text.size() + 1 > std::numeric_limits<WORD>::max())
      throw std::length_error("version string longer than 65534 characters");
    End(Begin(key, TextValue, value, static_cast<WORD>(text.size() + 1)));
  }

private:
  void Align() {
    while (out_.size() % 4 != 0) out_.push_back(0);
  }
  void PutWord(WORD word) {
    out_.push_back(static_cast<BYTE>(word & 0xFF));
    out_.push_back(static_cast<BYTE>(word >> 8));
  }

  std::vector<BYTE>& out_;
};

std::span<const BYTE> BytesOf(const VS_FIXEDFILEINFO& info) {
  return {reinterpret_cast<const BYTE*>(&info), sizeof info};
}

}  // namespace

namespace winapi {

std::vector<BYTE> LayOutVersionResource(const VersionResource& resource) {
  std::vector<BYTE> out;
  BlockWriter writer(out);
  const size_t root = writer.Begin(u"VS_VERSION_INFO", BinaryValue, BytesOf(resource.FixedInfo),
                                   sizeof(VS_FIXEDFILEINFO));
  if (!resource.StringTables.empty()) {
    const size_t stringFileInfo = writer.Begin(u"StringFileInfo", TextValue, {}, 0);
    for (const VersionStringTable& table : resource.StringTables) {
      const size_t stringTable = writer.Begin(table.Block, TextValue, {}, 0);
      for (const auto& [name, value] : table.Strings) writer.TextBlock(name, value);
      writer.End(stringTable);
    }
    writer.End(stringFileInfo);
  }
  if (!resource.Translations.empty()) {
    const size_t varFileInfo = writer.Begin(u"VarFileInfo", TextValue, {}, 0);
    std::vector<BYTE> pairs;
    for (const auto& [language, codePage] : resource.Translations)
      for (WORD word : {language, codePage}) {
        pairs.push_back(static_cast<BYTE>(word & 0xFF));
        pairs.push_back(static_cast<BYTE>(word >> 8));
      }
    if (pairs.size() > std::numeric_limits<WORD>::max())
      throw std::length_error("translation table longer than 65535 bytes");
    writer.End(writer.Begin(u"Translation", BinaryValue, pairs, static_cast<WORD>(pairs.size())));
    writer.End(varFileInfo);
  }
  writer.End(root);
  return out;
}

}  // namespace winapi
