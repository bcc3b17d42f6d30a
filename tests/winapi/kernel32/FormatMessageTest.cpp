// tests/winapi/kernel32/FormatMessageTest.cpp - system texts, buffers and inserts of FormatMessageW.
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

constexpr DWORD kSystemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// The system's text for a code with a buffer of `size` WCHARs; the last error is left as the call set
// it. Empty when the call fails.
std::u16string SystemText(DWORD code, DWORD size = 250, DWORD languageId = 0, DWORD extraFlags = 0) {
  std::u16string buffer(size, u'#');
  SetLastError(0);
  DWORD length = FormatMessageW(kSystemFlags | extraFlags, nullptr, code, languageId,
                                winapi::WBuf(buffer.data()), size, nullptr);
  if (length == 0) return {};
  EXPECT_EQ(buffer[length], u'\0');
  return buffer.substr(0, length);
}

struct KnownText {
  DWORD code;
  const char16_t* text;
};

TEST(FormatMessage, SystemTextsEndWithTheLineBreak) {
  const KnownText cases[] = {
      {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
      {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
      {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
      {ERROR_OPERATION_ABORTED,
       u"The I/O operation has been aborted because of either a thread exit or an application "
       u"request.\r\n"},
      {ERROR_IO_PENDING, u"Overlapped I/O operation is in progress.\r\n"},
      {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected.\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemText(c.code), c.text) << "code " << c.code;
  }
}

TEST(FormatMessage, InsertsStayWhenIgnored) {
  EXPECT_EQ(SystemText(ERROR_MR_MID_NOT_FOUND),
            u"The system cannot find message text for message number 0x%1 in the message file for "
            u"%2.\r\n");
}

TEST(FormatMessage, UnknownCodeFails) {
  EXPECT_EQ(SystemText(0x0BADC0DE), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
}

TEST(FormatMessage, TheTextAndItsZeroMustFit) {
  std::u16string success = u"The operation completed successfully.\r\n";
  DWORD exact = static_cast<DWORD>(success.size() + 1);
  EXPECT_EQ(SystemText(ERROR_SUCCESS, exact), success);
  EXPECT_EQ(SystemText(ERROR_SUCCESS, exact - 1), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FormatMessage, AllocatesTheBufferWhenAsked) {
  LPWSTR text = nullptr;
  DWORD length = FormatMessageW(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 19u);
  EXPECT_EQ(winapi::FromWStr(text), u"Access is denied.\r\n");
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessage, EnglishIsTheOnlyLanguage) {
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 250, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
            u"Access is denied.\r\n");
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 250, MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL)),
            u"Access is denied.\r\n");
  const DWORD absent[] = {0x0407, 0x040C, 0x0411};
  for (DWORD language : absent) {
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 250, language), u"") << language;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND)) << language;
  }
}

TEST(FormatMessage, MaxWidthTurnsLineBreaksIntoSpaces) {
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 250, 0, FORMAT_MESSAGE_MAX_WIDTH_MASK),
            u"Access is denied. ");
}

// Formats a string message with an argument array.
std::u16string FromString(const std::u16string& format, const DWORD_PTR* args, DWORD flags = 0) {
  WCHAR buffer[200];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | flags,
                                winapi::WStr(format), 0, 0, buffer, 200,
                                reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
  return length ? winapi::FromWBuf(buffer, length) : u"<failed>";
}

TEST(FormatMessage, ExpandsInsertsAndEscapes) {
  std::u16string name = u"HID";
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(winapi::WStr(name)), 255, 7};
  EXPECT_EQ(FromString(u"%1 device %2!x! of %3!d!", args), u"HID device ff of 7");
  EXPECT_EQ(FromString(u"%2!04X!|%1!5s!|%1!-5s!|", args), u"00FF|  HID|HID  |");
  EXPECT_EQ(FromString(u"a%nb%tc%%d%.", args), u"a\r\nb\tc%d.");
  EXPECT_EQ(FromString(u"ends here%0 not here", args), u"ends here");
  EXPECT_EQ(FromString(u"keep %1 and %2!x!", args, FORMAT_MESSAGE_IGNORE_INSERTS),
            u"keep %1 and %2!x!");
}

TEST(FormatMessage, WrapsAtTheGivenWidth) {
  const DWORD_PTR none[] = {0};
  EXPECT_EQ(FromString(u"one two three four", none, 9), u"one two\r\nthree\r\nfour");
}

}  // namespace
