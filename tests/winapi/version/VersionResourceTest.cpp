// tests/winapi/version/VersionResourceTest.cpp - our HID library's version resource: its binary
// layout, VerQueryValueW over it, the switch that replaces it, and buffers that are cut off or
// damaged. Only our version services have the switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "winapi/Windows.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/version/VersionSwitches.h"

namespace {

using winapi::WStr;

// Resets the loader before and after each test, because the resource a test sets and the list of
// recorded requests outlive the test body and would otherwise reach the next one.
class VersionResource : public testing::Test {
protected:
  void SetUp() override { winapi::ResetLoader(); }
  void TearDown() override { winapi::ResetLoader(); }
};

// Asks for the size anew on each call, so after SetHidVersionResource it returns the replaced
// resource. An empty vector means that there is none or that the read failed.
std::vector<BYTE> HidVersionInfo() {
  const DWORD size = GetFileVersionInfoSizeW(WStr(u"HID.dll"), nullptr);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(WStr(u"HID.dll"), 0, size, info.data())) info.clear();
  return info;
}

// Copies the bytes instead of casting, so the offset needs no alignment. Nothing checks the range:
// offset + 2 must not pass the end of the vector.
WORD WordAt(const std::vector<BYTE>& bytes, size_t offset) {
  WORD word;
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

void PutWord(std::vector<BYTE>& bytes, size_t offset, WORD word) {
  std::memcpy(bytes.data() + offset, &word, sizeof word);
}

// The key follows the three header WORDs, hence the 6, and runs to the first zero WORD. The buffer
// must hold that terminator, or the loop reads past the end.
std::u16string KeyAt(const std::vector<BYTE>& bytes, size_t offset) {
  std::u16string key;
  for (size_t at = offset + 6; WordAt(bytes, at) != 0; at += 2) key += static_cast<char16_t>(WordAt(bytes, at));
  return key;
}

// The value a sub-block names: a string for text values, the bytes as WORDs for binary ones.
struct Found {
  bool Ok = false;
  const BYTE* Value = nullptr;
  UINT Length = 0;
};

// Value points into info and is valid as long as that vector lives and is not resized.
Found Query(const std::vector<BYTE>& info, const std::u16string& subBlock) {
  LPVOID value = nullptr;
  UINT length = 0;
  const bool ok = VerQueryValueW(info.data(), WStr(subBlock), &value, &length) != FALSE;
  return {ok, static_cast<const BYTE*>(value), length};
}

// Reads up to the terminator and ignores Length, so it suits text values of a successful query and
// not binary ones.
std::u16string TextOf(const Found& found) {
  return winapi::FromWStr(reinterpret_cast<const WCHAR*>(found.Value));
}

winapi::VersionResource WithStrings(std::vector<winapi::VersionStringTable> tables,
                                    std::vector<std::pair<WORD, WORD>> translations) {
  // Starts from the default, so whatever is not replaced here, the fixed info among it, stays the
  // default's.
  winapi::VersionResource resource = winapi::DefaultHidVersionResource();
  resource.StringTables = std::move(tables);
  resource.Translations = std::move(translations);
  return resource;
}

// Every block of a small resource, at the offsets the 32-bit alignment rules give: keys start after
// the three header WORDs, values and children on 32-bit boundaries, and a block's length runs to the
// end of its last child.
TEST_F(VersionResource, BlocksAreLaidOutAsInAModule) {
  // One table with one string of one letter keeps the resource small enough to work out each
  // offset by hand.
  winapi::SetHidVersionResource(WithStrings({{u"040904B0", {{u"A", u"b"}}}}, {{0x0409, 0x04B0}}));
  const std::vector<BYTE> info = HidVersionInfo();
  // The root with its fixed info takes 92 bytes, StringFileInfo 76 and VarFileInfo 68, together
  // 236.
  ASSERT_EQ(info.size(), 236u);

  struct Block {
    size_t Offset;
    WORD Length, ValueLength, Type;
    std::u16string Key;
  };
  // Worked through for "A" at 152: the header's 6 bytes and the key's 4 make 10, rounded up to 12,
  // so the value starts at 164. "b" and its terminator take 4 bytes, which gives the length 16 and
  // the next block at 168. ValueLength counts characters for text, here 2, but bytes for the
  // binary Translation, here 4.
  const Block blocks[] = {
      {0, 236, 52, 0, u"VS_VERSION_INFO"},
      {92, 76, 0, 1, u"StringFileInfo"},
      {128, 40, 0, 1, u"040904B0"},
      {152, 16, 2, 1, u"A"},
      {168, 68, 0, 1, u"VarFileInfo"},
      {200, 36, 4, 0, u"Translation"},
  };
  for (const Block& block : blocks) {
    SCOPED_TRACE(block.Offset);
    EXPECT_EQ(WordAt(info, block.Offset), block.Length);
    EXPECT_EQ(WordAt(info, block.Offset + 2), block.ValueLength);
    EXPECT_EQ(WordAt(info, block.Offset + 4), block.Type);
    EXPECT_EQ(KeyAt(info, block.Offset), block.Key);
  }
  DWORD signature;
  // The root's header and its key of 15 characters and a terminator take 6 + 32 = 38 bytes, so the
  // fixed info begins at the next 32-bit boundary, 40.
  std::memcpy(&signature, info.data() + 40, sizeof signature);
  EXPECT_EQ(signature, 0xFEEF04BDu);
  EXPECT_EQ(WordAt(info, 164), u'b');
  EXPECT_EQ(WordAt(info, 166), 0);
  EXPECT_EQ(WordAt(info, 232), 0x0409);
  EXPECT_EQ(WordAt(info, 234), 0x04B0);
}

TEST_F(VersionResource, TheDefaultResourceAnswersEverySubBlock) {
  const std::vector<BYTE> info = HidVersionInfo();
  ASSERT_FALSE(info.empty());
  // The root's length WORD spans the whole information, and a walk takes its outer limit from it.
  EXPECT_EQ(WordAt(info, 0), info.size());

  struct Case {
    std::u16string SubBlock;
    std::u16string Text;  // empty: a binary value, checked below
  };
  // The last two paths name the first one's value again: letter case, doubled backslashes and a
  // trailing backslash make no difference.
  const Case cases[] = {
      {u"\\StringFileInfo\\040904B0\\FileVersion", u"10.0.19041.1 (WinBuild.160101.0800)"},
      {u"\\StringFileInfo\\040904B0\\ProductVersion", u"10.0.19041.1"},
      {u"\\StringFileInfo\\040904B0\\OriginalFilename", u"HID.DLL"},
      {u"\\StringFileInfo\\040904B0\\InternalName", u"hid.dll"},
      {u"\\StringFileInfo\\040904B0\\FileDescription", u"Hid User Library"},
      {u"\\StringFileInfo\\040904B0\\CompanyName", u"Marvik Win32 subset"},
      {u"\\StringFileInfo\\040904B0\\ProductName", u"Marvik Win32 subset"},
      {u"\\StringFileInfo\\040904B0\\LegalCopyright", u"Marvik Win32 subset"},
      {u"StringFileInfo\\040904b0\\fileversion", u"10.0.19041.1 (WinBuild.160101.0800)"},
      {u"\\\\STRINGFILEINFO\\\\040904B0\\FILEVERSION\\", u"10.0.19041.1 (WinBuild.160101.0800)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.SubBlock.begin(), c.SubBlock.end()));
    const Found found = Query(info, c.SubBlock);
    ASSERT_TRUE(found.Ok);
    EXPECT_EQ(TextOf(found), c.Text);
    // "HID.DLL" has 7 characters, so its length is 8.
    EXPECT_EQ(found.Length, c.Text.size() + 1) << "characters with the terminator";
  }

  const Found fixed = Query(info, u"\\");
  ASSERT_TRUE(fixed.Ok);
  ASSERT_EQ(fixed.Length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixedInfo;
  std::memcpy(&fixedInfo, fixed.Value, sizeof fixedInfo);
  EXPECT_EQ(fixedInfo.dwSignature, 0xFEEF04BDu);
  // Each half of the version packs two numbers of 16 bits: 0x000A0000 is 10.0, and 0x4A610001 is
  // 19041.1, as 0x4A61 is 19041.
  EXPECT_EQ(fixedInfo.dwFileVersionMS, 0x000A0000u);
  EXPECT_EQ(fixedInfo.dwFileVersionLS, 0x4A610001u);

  const Found translation = Query(info, u"\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation.Ok);
  ASSERT_EQ(translation.Length, 4u) << "bytes";
  // Subtracting the start of the buffer turns the pointer into the offset that WordAt takes.
  EXPECT_EQ(WordAt(info, static_cast<size_t>(translation.Value - info.data())), 0x0409);
  EXPECT_EQ(WordAt(info, static_cast<size_t>(translation.Value - info.data()) + 2), 0x04B0);

  // Among these are a table key one digit short, a path that goes on below a string, the root's
  // own key used as if it were a child, and Translation without the VarFileInfo above it.
  for (const std::u16string missing :
       {u"\\StringFileInfo\\040904E4\\FileVersion", u"\\StringFileInfo\\040904B0\\Comments",
        u"\\StringFileInfo\\040904B0\\FileVersio", u"\\StringFileInfo\\040904B\\FileVersion",
        u"\\StringFileInfo\\040904B0\\FileVersion\\More", u"\\VS_VERSION_INFO", u"\\Translation"}) {
    SCOPED_TRACE(std::string(missing.begin(), missing.end()));
    EXPECT_FALSE(Query(info, missing).Ok);
  }
}

TEST_F(VersionResource, ALibraryWithoutAResourceHasNoVersionInformation) {
  // The library itself is still found, so the error is the one for a missing resource type and not
  // ERROR_FILE_NOT_FOUND, which an unknown file gives.
  winapi::SetHidVersionResource(std::nullopt);
  DWORD handle = 1234;
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(WStr(u"HID.dll"), &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> buffer(512);
  EXPECT_FALSE(GetFileVersionInfoW(WStr(u"HID.dll"), 0, 512, buffer.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));

  winapi::ResetLoader();
  EXPECT_GT(GetFileVersionInfoSizeW(WStr(u"HID.dll"), nullptr), 0u) << "the reset restores it";
}

TEST_F(VersionResource, GivenTablesAndTranslationsReplaceTheDefault) {
  // The translations are given in the opposite order to the tables, so the WORDs checked at the
  // end show that their own order is kept and not derived from the tables.
  winapi::SetHidVersionResource(WithStrings(
      {{u"040904E4", {{u"FileVersion", u"5.1.2600.0"}, {u"Comments", u""}}},
       {u"04070000", {{u"FileVersion", u"6.0"}, {u"ProductName", u"HID-Bibliothek"}}}},
      {{0x0407, 0x0000}, {0x0409, 0x04E4}}));
  const std::vector<BYTE> info = HidVersionInfo();
  ASSERT_FALSE(info.empty());

  EXPECT_EQ(TextOf(Query(info, u"\\StringFileInfo\\040904E4\\FileVersion")), u"5.1.2600.0");
  EXPECT_EQ(TextOf(Query(info, u"\\StringFileInfo\\04070000\\FileVersion")), u"6.0");
  EXPECT_EQ(TextOf(Query(info, u"\\StringFileInfo\\04070000\\ProductName")), u"HID-Bibliothek");
  const Found empty = Query(info, u"\\StringFileInfo\\040904E4\\Comments");
  // Has to stop the test on failure, because TextOf reads through the pointer found.
  ASSERT_TRUE(empty.Ok);
  EXPECT_EQ(TextOf(empty), u"");
  EXPECT_FALSE(Query(info, u"\\StringFileInfo\\040904B0\\FileVersion").Ok);
  EXPECT_FALSE(Query(info, u"\\StringFileInfo\\04070000\\Comments").Ok) << "names are per table";

  const Found translation = Query(info, u"\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation.Ok);
  ASSERT_EQ(translation.Length, 8u);
  const size_t at = static_cast<size_t>(translation.Value - info.data());
  EXPECT_EQ(WordAt(info, at), 0x0407);
  EXPECT_EQ(WordAt(info, at + 2), 0x0000);
  EXPECT_EQ(WordAt(info, at + 4), 0x0409);
  EXPECT_EQ(WordAt(info, at + 6), 0x04E4);
}

TEST_F(VersionResource, NoTablesOrNoTranslationsLeaveTheirBlocksOut) {
  winapi::SetHidVersionResource(WithStrings({}, {}));
  const std::vector<BYTE> info = HidVersionInfo();
  // The root's 40 bytes of header, key and padding and the 52 of VS_FIXEDFILEINFO. An empty
  // StringFileInfo or VarFileInfo block would make it longer.
  ASSERT_EQ(info.size(), 92u) << "the root block and its fixed info only";
  EXPECT_TRUE(Query(info, u"\\").Ok);
  EXPECT_FALSE(Query(info, u"\\StringFileInfo").Ok);
  EXPECT_FALSE(Query(info, u"\\VarFileInfo\\Translation").Ok);
}

// A buffer shorter than the information gets its start, and a walk through it finds only what the
// buffer holds: with ASan, any read past it fails the test.
TEST_F(VersionResource, ACutOffCopyIsWalkedOnlyAsFarAsItGoes) {
  const DWORD size = GetFileVersionInfoSizeW(WStr(u"HID.dll"), nullptr);
  // Keeps each cut below shorter than the information, so that none of them is a full copy by
  // accident.
  ASSERT_GT(size, 200u);
  // 2 bytes hold just the root's length, 100 end inside the header and key of the block after the
  // root, and size - 4 loses the translation pair at the very end.
  for (const DWORD cut : {DWORD{2}, DWORD{100}, DWORD{200}, size - 4}) {
    SCOPED_TRACE(cut);
    std::vector<BYTE> info(cut);
    ASSERT_TRUE(GetFileVersionInfoW(WStr(u"HID.dll"), 0, cut, info.data()));
    // The copy's length WORD is lowered to the cut. VerQueryValueW is given no buffer size, so
    // this WORD is what tells it where to stop.
    EXPECT_EQ(WordAt(info, 0), cut);
    // The fixed info ends at byte 92, so the cut at 2 has no root value and the longer ones do.
    EXPECT_EQ(Query(info, u"\\").Ok, cut >= 92);
    EXPECT_FALSE(Query(info, u"\\VarFileInfo\\Translation").Ok);
  }
}

TEST_F(VersionResource, DamagedLengthsMakeAQueryFailInsteadOfReadingOn) {
  const std::vector<BYTE> good = HidVersionInfo();
  ASSERT_FALSE(good.empty());
  // The first table's offset does not depend on the strings: 92 for the root, then 36 for the
  // header and key of StringFileInfo. The key is checked before anything is damaged there.
  const size_t stringTable = 128;
  ASSERT_EQ(KeyAt(good, stringTable), u"040904B0");

  struct Damage {
    const char* What;
    size_t Offset;
    WORD Word;
  };
  // A block's first WORD is its length and the second its value's length. A header alone takes 6
  // bytes, so a length of 4 cannot hold even that.
  const Damage damages[] = {
      {"a table longer than its parent", stringTable, 0xFFFF},
      {"a table shorter than its header", stringTable, 4},
      {"a value longer than its block", stringTable + 2, 0x7FFF},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.What);
    // A fresh copy each time, so that the damages do not add up.
    std::vector<BYTE> info = good;
    PutWord(info, damage.Offset, damage.Word);
    EXPECT_FALSE(Query(info, u"\\StringFileInfo\\040904B0\\FileVersion").Ok);
  }

  // The length of 16 matches the buffer, but the 10 bytes after the header hold no zero WORD, so a
  // search for the key's end has to stop at the block's end.
  std::vector<BYTE> unterminated(16, 'A');
  PutWord(unterminated, 0, 16);
  EXPECT_FALSE(Query(unterminated, u"\\").Ok) << "a root key without its terminator";
}

TEST_F(VersionResource, OtherNamesAndPathsAreNotTheLibrary) {
  // Right name in a wrong folder, a relative path, and another library in the right folder: the
  // match is on the full path, not on its last part.
  for (const std::u16string name : {u"C:\\windows\\HID.dll", u"C:\\nowhere\\HID.dll",
                                    u"system32\\HID.dll", u"C:\\windows\\system32\\setupapi.dll"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(WStr(name), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  // Forward slashes and another letter case still name the system directory's library.
  EXPECT_GT(GetFileVersionInfoSizeW(WStr(u"C:/Windows/System32/hid.dll"), nullptr), 0u);
}

// Both calls record the name, in order and with the caller's spelling, even where the file is
// unknown.
TEST_F(VersionResource, RequestsAreRecordedAsPassedUntilTheReset) {
  std::vector<BYTE> buffer(16);
  GetFileVersionInfoSizeW(WStr(u"hid.DLL"), nullptr);
  GetFileVersionInfoW(WStr(u"nosuchfile.dll"), 0, 16, buffer.data());
  EXPECT_EQ(winapi::VersionInfoRequests(), (std::vector<std::u16string>{u"hid.DLL", u"nosuchfile.dll"}));
  winapi::ResetLoader();
  EXPECT_TRUE(winapi::VersionInfoRequests().empty());
}

}  // namespace
