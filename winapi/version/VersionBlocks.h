// winapi/version/VersionBlocks.h - the binary layout of a version resource, written and read.
//
// A version resource is a tree of blocks. Each block starts with three WORDs (wLength, the block's
// size in bytes with its children; wValueLength, the value's size, in characters for text values and
// in bytes for binary ones; wType, 1 for text and 0 for binary), then its zero-terminated UTF-16 key,
// padding to a 32-bit boundary, the value, padding again, and its child blocks, each starting on a
// 32-bit boundary. Boundaries count from the root block, which starts the buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "winapi/base/WinTypes.h"
#include "winapi/version/VersionSwitches.h"

namespace winapi {

// The resource as it is stored in a module, rooted at "VS_VERSION_INFO".
std::vector<BYTE> LayOutVersionResource(const VersionResource& resource);

// One block of a resource, by offsets from the root. Only ever made for a block that lies wholly
// inside its parent and whose key and value lie inside the block.
struct VersionBlock {
  size_t Offset = 0;
  size_t End = 0;  // Offset + wLength
  WORD ValueLength = 0;
  WORD Type = 0;
  size_t KeyOffset = 0;
  size_t KeyUnits = 0;  // without the terminator
  size_t ValueOffset = 0;
  size_t ValueBytes = 0;
  size_t ChildrenOffset = 0;
};

// Reads blocks out of a resource whose root block says how long the whole is.
class VersionBlockReader {
public:
  explicit VersionBlockReader(const BYTE* root);

  // The root block; none when its header is not well formed.
  std::optional<VersionBlock> Root() const;

  // The child of a block whose key equals the given one without regard to case.
  std::optional<VersionBlock> Child(const VersionBlock& parent, std::u16string_view key) const;

  const BYTE* At(size_t offset) const { return root_ + offset; }

private:
  std::optional<VersionBlock> BlockAt(size_t offset, size_t limit) const;
  bool KeyEquals(const VersionBlock& block, std::u16string_view key) const;
  WORD WordAt(size_t offset) const;

  const BYTE* root_;
};

}  // namespace winapi
