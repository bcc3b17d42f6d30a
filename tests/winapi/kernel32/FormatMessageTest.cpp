// tests/winapi/kernel32/FormatMessageTest.cpp - system texts, buffers and inserts of FormatMessageW.
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

// Runs FormatMessageW along its two sources, the system's messages and a caller's format string.
// SystemText and FromString each wrap one source and turn the result into a string, so the tests
// compare whole texts. Where a failure is expected, the test reads GetLastError right after
// SystemText, which clears the code before its call. System texts are compared with each other
// rather than with fixed wording, so the tests hold for any wording.
constexpr DWORD kSystemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// The system's text for a code with a buffer of `size` WCHARs; the last error is left as the call set
// it. Empty when the call fails.
std::u16string SystemText(DWORD code, DWORD size = 250, DWORD languageId = 0, DWORD extraFlags = 0) {
  // Filled with a visible character, so the zero checked behind the text must have been written by
  // the call.
  std::u16string buffer(size, u'#');
  SetLastError(0);
  DWORD length = FormatMessageW(kSystemFlags | extraFlags, nullptr, code, languageId,
                                winapi::WBuf(buffer.data()), size, nullptr);
  if (length == 0) return {};
  // In range because a successful call needs room for the zero, which keeps length below size.
  EXPECT_EQ(buffer[length], u'\0');
  return buffer.substr(0, length);
}

std::u16string WithoutLineBreaks(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly followed by LF counts, and the index check keeps a CR at the very end
    // from reading past the text. The pair becomes one space: "denied.\r\n" gives "denied. ".
    bool lineBreak = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    out += lineBreak ? u' ' : text[i];
    if (lineBreak) ++i;
  }
  return out;
}

TEST(FormatMessage, SystemTextsEndWithTheLineBreak) {
  const DWORD codes[] = {ERROR_SUCCESS,           ERROR_FILE_NOT_FOUND,   ERROR_ACCESS_DENIED,
                         ERROR_INVALID_HANDLE,    ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER,
                         ERROR_OPERATION_ABORTED, ERROR_IO_PENDING,        ERROR_DEVICE_NOT_CONNECTED};
  for (DWORD code : codes) {
    std::u16string text = SystemText(code);
    // Stops the test on a failed lookup, where size() - 2 would wrap around and make substr throw.
    ASSERT_GT(text.size(), 2u) << "code " << code;
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n") << "code " << code;
    // The first line break is also the last, so the text is a single line.
    EXPECT_EQ(text.find(u"\r\n"), text.size() - 2) << "code " << code;
  }
}

TEST(FormatMessage, InsertsStayWhenIgnored) {
  std::u16string text = SystemText(ERROR_MR_MID_NOT_FOUND);
  EXPECT_NE(text.find(u"%1"), std::u16string::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"%2"), std::u16string::npos);
}

TEST(FormatMessage, UnknownCodeFails) {
  EXPECT_EQ(SystemText(0x0BADC0DE), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
}

TEST(FormatMessage, TheTextAndItsZeroMustFit) {
  std::u16string success = SystemText(ERROR_SUCCESS);
  ASSERT_FALSE(success.empty());
  // The returned length leaves out the zero, so the buffer needs one more. For a text of 39
  // characters a buffer of 40 works and one of 39 fails.
  DWORD exact = static_cast<DWORD>(success.size() + 1);
  EXPECT_EQ(SystemText(ERROR_SUCCESS, exact), success);
  EXPECT_EQ(SystemText(ERROR_SUCCESS, exact - 1), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FormatMessage, AllocatesTheBufferWhenAsked) {
  LPWSTR text = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is the address of a pointer that receives the new
  // block, hence the cast. The size is then only a minimum, so 0 is allowed.
  DWORD length = FormatMessageW(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  std::u16string expected = SystemText(ERROR_ACCESS_DENIED);
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(winapi::FromWStr(text), expected);
  // The block belongs to the caller and is released with LocalFree, which returns null on success.
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessage, EnglishIsFoundByItsLanguageId) {
  std::u16string byDefault = SystemText(ERROR_ACCESS_DENIED);
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 250, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
            byDefault);
}

TEST(FormatMessage, MaxWidthTurnsLineBreaksIntoSpaces) {
  std::u16string plain = SystemText(ERROR_ACCESS_DENIED);
  // The break at the end of the text is replaced as well, so the result ends in a space.
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 250, 0, FORMAT_MESSAGE_MAX_WIDTH_MASK),
            WithoutLineBreaks(plain));
}

// Formats a string message with an argument array.
std::u16string FromString(const std::u16string& format, const DWORD_PTR* args, DWORD flags = 0) {
  WCHAR buffer[200];
  // ARGUMENT_ARRAY makes the last parameter an array of pointer-sized values, although its
  // declared type stays va_list*.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | flags,
                                winapi::WStr(format), 0, 0, buffer, 200,
                                reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
  // A failure gets a text of its own, so it can't be taken for an empty message.
  return length ? winapi::FromWBuf(buffer, length) : u"<failed>";
}

TEST(FormatMessage, ExpandsInsertsAndEscapes) {
  std::u16string name = u"HID";
  // Inserts count from 1, so %1 is args[0]. It holds only a pointer, and name must live as long as
  // the array is used.
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(winapi::WStr(name)), 255, 7};
  EXPECT_EQ(FromString(u"%1 device %2!x! of %3!d!", args), u"HID device ff of 7");
  // Inserts take printf formats: 255 as 04X is 00FF, 5s pads "HID" on the left and -5s on the
  // right. An insert may be used more than once.
  EXPECT_EQ(FromString(u"%2!04X!|%1!5s!|%1!-5s!|", args), u"00FF|  HID|HID  |");
  // %n is a line break, %t a tab, %% a percent sign and %. a full stop, so "%%d" yields "%d" and
  // is not read as an insert.
  EXPECT_EQ(FromString(u"a%nb%tc%%d%.", args), u"a\r\nb\tc%d.");
  // %0 ends the message there, and the text behind it is dropped.
  EXPECT_EQ(FromString(u"ends here%0 not here", args), u"ends here");
  EXPECT_EQ(FromString(u"keep %1 and %2!x!", args, FORMAT_MESSAGE_IGNORE_INSERTS),
            u"keep %1 and %2!x!");
}

TEST(FormatMessage, WrapsAtTheGivenWidth) {
  const DWORD_PTR none[] = {0};
  // "one two" has 7 characters and adding "three" would make 13. "three four" has 10, one over the
  // width, so it is split as well. The space at each break is dropped.
  EXPECT_EQ(FromString(u"one two three four", none, 9), u"one two\r\nthree\r\nfour");
}

}  // namespace
