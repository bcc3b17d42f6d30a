// winapi/version/VerQueryValue.cpp - VerQueryValueW: follows a key path through a version resource.
#include "winapi/version/Version.h"

#include <string_view>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/version/VersionBlocks.h"

namespace {

constexpr WORD TextValue = 1;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  const winapi::VersionBlockReader reader(static_cast<const BYTE*>(pBlock));
  std::optional<winapi::VersionBlock> block = reader.Root();
  if (!block) return Fail(ERROR_INVALID_DATA);

  // Empty parts are skipped, so the leading backslash is optional and "\" names the root.
  std::u16string_view path(lpSubBlock);
  while (!path.empty()) {
    const size_t separator = path.find(u'\\');
    const std::u16string_view key = path.substr(0, separator);
    path = separator == std::u16string_view::npos ? std::u16string_view() : path.substr(separator + 1);
    if (key.empty()) continue;
    block = reader.Child(*block, key);
    if (!block) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }

  size_t value = block->ValueOffset;
  // An empty text value still reads as a zero-terminated string: the key's terminator.
  if (block->Type == TextValue && block->ValueLength == 0)
    value = block->KeyOffset + block->KeyUnits * sizeof(WCHAR);
  *lplpBuffer = const_cast<BYTE*>(reader.At(value));
  if (puLen) *puLen = block->ValueLength;
  return TRUE;
}
