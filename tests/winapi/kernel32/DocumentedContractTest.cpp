// tests/winapi/kernel32/DocumentedContractTest.cpp - Win32 behaviour checked on our implementation
// only: the system's English texts (the Windows reference under test differs in wording), an
// English-only installation, and flag rules the documentation gives.
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

// Compares message texts word for word and checks that languages and code page flags outside the
// supported set are refused with the right error. SystemText is the common path for the messages:
// it clears the last error, formats into a local buffer and turns a failure into an empty string.
// The caller can then still read the failure's code with GetLastError.
std::u16string SystemText(DWORD code, DWORD languageId = 0) {
  WCHAR buffer[250];
  SetLastError(0);
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, languageId, buffer, 250, nullptr);
  return length ? winapi::FromWBuf(buffer, length) : u"";
}

TEST(DocumentedContract, SystemTextsAsWindowsWordsThem) {
  struct Case {
    DWORD code;
    const char16_t* text;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
      {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
      {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
      {ERROR_MR_MID_NOT_FOUND,
       u"The system cannot find message text for message number 0x%1 in the message file for "
       u"%2.\r\n"},
      {ERROR_OPERATION_ABORTED,
       u"The I/O operation has been aborted because of either a thread exit or an application "
       u"request.\r\n"},
      {ERROR_IO_INCOMPLETE, u"Overlapped I/O event is not in a signaled state.\r\n"},
      {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected.\r\n"},
  };
  // Inserts are ignored and no arguments are passed, so %1 and %2 in the message-number text must
  // come back as they stand.
  for (const auto& c : cases) EXPECT_EQ(SystemText(c.code), c.text) << "code " << c.code;
}

TEST(DocumentedContract, OnlyEnglishMessagesAreInstalled) {
  // Neutral English is 0x0009, a primary language without a region, and it finds the same text as
  // language 0.
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL)),
            u"Access is denied.\r\n");
  // 0x0809 is English too, with sublanguage 2 for the United Kingdom. A matching primary language
  // is therefore not enough once another region is named.
  const DWORD absent[] = {0x0407, 0x040C, 0x0411, 0x0809};
  for (DWORD language : absent) {
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, language), u"") << language;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND)) << language;
  }
}

TEST(DocumentedContract, Utf8TakesNoOtherFlags) {
  SetLastError(0);
  // An output size of 0 would normally ask for the length and give 3, so the 0 here comes from the
  // flag.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  char out[8];
  BOOL usedDefault = FALSE;
  SetLastError(0);
  // Eight bytes are plenty for "abc". The call fails because UTF-8 has no default character to
  // report, so the last pointer must be null.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, winapi::WStr(u"abc"), 3, out, 8, nullptr, &usedDefault), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
