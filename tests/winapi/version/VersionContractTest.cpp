// tests/winapi/version/VersionContractTest.cpp - the version services' contract as the HID controller
// uses it: the HID class library's resource by name and by system-directory path, the walk of its
// fixed info, translations and string tables, and unknown files. Runs against our version services
// and, on the windows preset, against the system's, so nothing here depends on the resource's texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winapi/Windows.h"

namespace {

using winapi::WStr;

// GetSystemDirectoryW returns the length without the terminator when the path fits, so exactly
// that many characters are taken from the buffer and the separator and file name follow.
std::u16string SystemPath(std::u16string_view file) {
  WCHAR directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  return winapi::FromWBuf(directory, length) + u"\\" + std::u16string(file);
}

// Cuts each UTF-16 unit to one char, which is enough for the ASCII names and paths that the traces
// print.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The HID library's version information, filled as the system fills it.
std::vector<BYTE> HidVersionInfo() {
  const std::u16string path = SystemPath(u"HID.dll");
  const DWORD size = GetFileVersionInfoSizeW(WStr(path), nullptr);
  std::vector<BYTE> info(size);
  // A size of 0 or a failed read both end in an empty vector, so callers have one thing to assert
  // before they query.
  if (size == 0 || !GetFileVersionInfoW(WStr(path), 0, size, info.data())) info.clear();
  return info;
}

// The value found points into info, so info has to outlive it. Both outputs are overwritten even
// when the query fails, so a caller that reuses its variables loses the earlier result.
bool Query(const std::vector<BYTE>& info, const std::u16string& subBlock, const void** value,
           UINT* length) {
  LPVOID found = nullptr;
  UINT foundLength = 0;
  const BOOL ok = VerQueryValueW(info.data(), WStr(subBlock), &found, &foundLength);
  *value = found;
  *length = foundLength;
  return ok != FALSE;
}

std::u16string StringBlockOf(WORD language, WORD codePage) {
  // Eight hex digits and the terminator. Language 0x0409 with code page 0x04B0 gives "040904B0",
  // the language first, which is how string tables are keyed.
  char block[9];
  std::snprintf(block, sizeof block, "%04X%04X", language, codePage);
  return std::u16string(block, block + 8);
}

TEST(VersionContract, TheHidLibraryIsFoundByNameAndBySystemPathInAnyCase) {
  const DWORD size = GetFileVersionInfoSizeW(WStr(SystemPath(u"HID.dll")), nullptr);
  ASSERT_GT(size, 0u);
  const std::vector<std::u16string> names = {u"HID.dll", u"hid.dll", u"HID.DLL", SystemPath(u"hid.dll"),
                                             SystemPath(u"Hid.Dll")};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(Narrow(name));
    // A value other than 0 beforehand, so that the check below proves the call wrote the handle.
    DWORD handle = 1234;
    EXPECT_EQ(GetFileVersionInfoSizeW(WStr(name), &handle), size);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> info(size);
    EXPECT_TRUE(GetFileVersionInfoW(WStr(name), 0, size, info.data()));
  }
}

TEST(VersionContract, FilesThatDoNotExistHaveNoVersionInformation) {
  for (const std::u16string& name : {std::u16string(u"nosuchfile.dll"), SystemPath(u"nosuchfile.dll")}) {
    SCOPED_TRACE(Narrow(name));
    DWORD handle = 1234;
    // Cleared first, so that the error read afterwards comes from this call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(WStr(name), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(handle, 0u);
    // A real buffer of 256 bytes, so that the missing file is the reason for the failure and not
    // the lack of room.
    std::vector<BYTE> info(256);
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(WStr(name), 0, 256, info.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

TEST(VersionContract, TheRootGivesTheFixedInfo) {
  const std::vector<BYTE> info = HidVersionInfo();
  ASSERT_FALSE(info.empty());
  for (const std::u16string root : {u"\\", u""}) {
    const void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(Query(info, root, &value, &length));
    // For the root the length counts bytes, while for the strings further down it counts
    // characters.
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    // The two bounds together say that the whole structure lies inside the caller's buffer: the
    // value is a view into info and not memory of the library's own.
    EXPECT_GE(reinterpret_cast<const BYTE*>(value), info.data());
    EXPECT_LE(reinterpret_cast<const BYTE*>(value) + length, info.data() + info.size());
  }
}

// Every translation the resource names has a string table with a FileVersion, which is found in any
// case and with or without the leading backslash.
TEST(VersionContract, TheTranslationsNameTheStringTables) {
  const std::vector<BYTE> info = HidVersionInfo();
  ASSERT_FALSE(info.empty());
  const void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(Query(info, u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_GT(length, 0u);
  // A translation is two WORDs, language then code page, so a length that is not a multiple of 4
  // would leave half a pair.
  ASSERT_EQ(length % 4, 0u);
  // Kept in a pointer of its own, because value and length are reused by the queries in the loop.
  // With 8 bytes there are two pairs, and the second is pairs[2] and pairs[3].
  const auto* pairs = static_cast<const WORD*>(value);
  const UINT pairCount = length / 4;
  for (UINT i = 0; i < pairCount; ++i) {
    const std::u16string block = StringBlockOf(pairs[2 * i], pairs[2 * i + 1]);
    SCOPED_TRACE(Narrow(block));
    ASSERT_TRUE(Query(info, u"\\StringFileInfo\\" + block + u"\\FileVersion", &value, &length));
    const auto* text = static_cast<const WCHAR*>(value);
    ASSERT_GT(length, 0u);
    const std::u16string fileVersion = winapi::FromWBuf(text, length);
    EXPECT_FALSE(fileVersion.empty());

    std::u16string lower = block;
    // Lowers ASCII letters and leaves the digits: "040904B0" becomes "040904b0".
    for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    for (const std::u16string& other : {u"StringFileInfo\\" + block + u"\\FileVersion",
                                       u"\\stringfileinfo\\" + lower + u"\\FILEVERSION"}) {
      SCOPED_TRACE(Narrow(other));
      ASSERT_TRUE(Query(info, other, &value, &length));
      EXPECT_EQ(winapi::FromWBuf(static_cast<const WCHAR*>(value), length), fileVersion);
    }
  }
}

TEST(VersionContract, MissingBlocksAndNamesFail) {
  const std::vector<BYTE> info = HidVersionInfo();
  ASSERT_FALSE(info.empty());
  const void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(Query(info, u"\\VarFileInfo\\Translation", &value, &length));
  const auto* pair = static_cast<const WORD*>(value);
  // Built from the first translation, whose table exists, so the bad names below fail on the name
  // itself and not on the table.
  const std::u16string block = u"\\StringFileInfo\\" + StringBlockOf(pair[0], pair[1]);
  // "FileVersio" and "FileVersionX" are one character short and one too long: names have to match
  // whole, not by prefix.
  const std::vector<std::u16string> missing = {
      u"\\NoSuchBlock",        u"\\StringFileInfo\\0C0A0000\\FileVersion", block + u"\\NoSuchName",
      block + u"\\FileVersio", block + u"\\FileVersionX", u"\\VarFileInfo\\Translations"};
  for (const std::u16string& subBlock : missing) {
    SCOPED_TRACE(Narrow(subBlock));
    EXPECT_FALSE(Query(info, subBlock, &value, &length));
  }
}

}  // namespace
