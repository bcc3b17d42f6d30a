// winapi/version/VersionBlockReader.cpp - walks the blocks of a version resource.
//
// The buffer comes from the caller, so every length in it is checked before it is followed: a block
// that does not fit in its parent, a key without its terminator or a value past the block's end makes
// the block unreadable, and a walk never leaves the bytes the root block claims.
#include "winapi/version/VersionBlocks.h"

#include <cstring>

namespace {

constexpr size_t HeaderBytes = 3 * sizeof(WORD);
constexpr WORD TextValue = 1;

size_t Aligned(size_t offset) { return (offset + 3) & ~size_t{3}; }

char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

namespace winapi {

VersionBlockReader::VersionBlockReader(const BYTE* root) : root_(root) {}

WORD VersionBlockReader::WordAt(size_t offset) const {
  WORD word;  // the buffer need not be aligned for WORDs
  std::memcpy(&word, root_ + offset, sizeof word);
  return word;
}

std::optional<VersionBlock> VersionBlockReader::Root() const {
  return BlockAt(0, WordAt(0));
}

std::optional<VersionBlock> VersionBlockReader::BlockAt(size_t offset, size_t limit) const {
  if (offset + HeaderBytes > limit) return std::nullopt;
  VersionBlock block;
  block.Offset = offset;
  block.End = offset + WordAt(offset);
  block.ValueLength = WordAt(offset + 2);
  block.Type = WordAt(offset + 4);
  if (block.End < offset + HeaderBytes || block.End > limit) return std::nullopt;

  block.KeyOffset = offset + HeaderBytes;
  size_t terminator = block.KeyOffset;
  while (terminator + sizeof(WORD) <= block.End && WordAt(terminator) != 0) terminator += sizeof(WORD);
  if (terminator + sizeof(WORD) > block.End) return std::nullopt;
  block.KeyUnits = (terminator - block.KeyOffset) / sizeof(WORD);

  block.ValueOffset = Aligned(terminator + sizeof(WORD));
  block.ValueBytes = block.Type == TextValue ? size_t{block.ValueLength} * sizeof(WORD) : block.ValueLength;
  if (block.ValueBytes == 0) block.ValueOffset = terminator + sizeof(WORD);
  if (block.ValueOffset + block.ValueBytes > block.End) return std::nullopt;
  block.ChildrenOffset = Aligned(block.ValueOffset + block.ValueBytes);
  return block;
}

bool VersionBlockReader::KeyEquals(const VersionBlock& block, std::u16string_view key) const {
  if (block.KeyUnits != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (FoldCase(WordAt(block.KeyOffset + i * sizeof(WORD))) != FoldCase(key[i])) return false;
  return true;
}

std::optional<VersionBlock> VersionBlockReader::Child(const VersionBlock& parent,
                                                      std::u16string_view key) const {
  for (size_t offset = parent.ChildrenOffset; offset < parent.End;) {
    const std::optional<VersionBlock> child = BlockAt(offset, parent.End);
    if (!child) return std::nullopt;  // the rest of the parent cannot be walked
    if (KeyEquals(*child, key)) return child;
    offset = Aligned(child->End);
  }
  return std::nullopt;
}

}  // namespace winapi
