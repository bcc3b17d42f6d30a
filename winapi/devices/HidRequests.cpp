// winapi/devices/HidRequests.cpp - checking HidD buffers and copying reports, strings and descriptors.
#include "winapi/devices/HidRequests.h"

#include <algorithm>
#include <cstring>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"

namespace winapi::devices {
namespace {

// Copies UTF-16 units (or 16-bit words) with a terminating zero when it fits, else as many as fit.
DWORD CopyWords(std::span<const char16_t> words, void* buffer, ULONG length) {
  if (length == 0) return ERROR_INVALID_USER_BUFFER;
  if (!buffer) return ERROR_NOACCESS;
  const size_t room = length / sizeof(char16_t);
  const size_t count = std::min(words.size(), room);
  if (count) std::memcpy(buffer, words.data(), count * sizeof(char16_t));
  if (count < room) static_cast<char16_t*>(buffer)[count] = 0;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD CheckReportBuffer(const void* buffer, ULONG length, uint16_t reportByteLength) {
  if (length == 0) return ERROR_INVALID_USER_BUFFER;
  if (!buffer) return ERROR_NOACCESS;
  if (reportByteLength == 0) return ERROR_INVALID_FUNCTION;
  if (length < reportByteLength) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

DWORD CopyHidString(std::u16string_view text, void* buffer, ULONG length) {
  return CopyWords(std::span<const char16_t>(text.data(), text.size()), buffer, length);
}

DWORD CopyPhysicalDescriptor(std::span<const uint8_t> descriptor, void* buffer, ULONG length) {
  if (length < descriptor.size()) return ERROR_INSUFFICIENT_BUFFER;
  if (!buffer) return ERROR_NOACCESS;
  if (!descriptor.empty()) std::memcpy(buffer, descriptor.data(), descriptor.size());
  return ERROR_SUCCESS;
}

}  // namespace winapi::devices
