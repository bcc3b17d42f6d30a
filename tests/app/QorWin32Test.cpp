// tests/app/QorWin32Test.cpp - GetHelpMsg: the system's text, or "Error Code: " and the code.
//
// Runs against the platform's FormatMessageW: ours on Linux, the system's (Wine's) on Windows.
#include "app/QorWin32.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "rtl/Utf16.h"

namespace {

// The system's whole text for Code, read with a buffer large enough for any; empty when it has none.
std::u16string SystemText(DWORD Code) {
  std::u16string Buffer(4096, u'\0');
  const DWORD Length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0,
                                      winapi::WBuf(Buffer.data()), 4096, nullptr);
  Buffer.resize(Length);
  return Buffer;
}

TEST(GetHelpMsg, CodeZeroGivesTheSystemsTextWithItsLineBreak) {
  const std::u16string Text = GetHelpMsg(0);
  EXPECT_EQ(Text, SystemText(0));
  ASSERT_GE(Text.size(), 3u);
  EXPECT_EQ(Text.substr(Text.size() - 2), u"\r\n");
}

TEST(GetHelpMsg, AKnownCodeGivesItsText) {
  const std::u16string Text = GetHelpMsg(ERROR_ACCESS_DENIED);
  EXPECT_EQ(Text, SystemText(ERROR_ACCESS_DENIED));
  EXPECT_NE(Text.find(u"ccess"), std::u16string::npos);
}

TEST(GetHelpMsg, ACodeWithoutTextGivesTheCodeInSignedDecimal) {
  struct TCase {
    DWORD Code;
    std::u16string Expected;
  };
  const TCase Cases[] = {
      {0x20000001u, u"Error Code: 536870913"},    // an application-defined code
      {0xDEADBEEFu, u"Error Code: -559038737"},   // above 2147483647: negative
      {0xFFFFFFFFu, u"Error Code: -1"},
  };
  for (const TCase& C : Cases) {
    ASSERT_EQ(SystemText(C.Code), u"") << "the system has a text for " << C.Code;
    EXPECT_EQ(GetHelpMsg(static_cast<int>(C.Code)), C.Expected);
  }
}

// A FormatMessageW that keeps the documented contract for one configurable text, and records how it
// was called.
struct TFakeSystem {
  static inline std::u16string Text;
  static inline DWORD Flags, Id, Language, Size;
  static inline bool SourceAndArgumentsNull;

  static DWORD WINAPI Format(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                    LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
    Flags = dwFlags;
    Id = dwMessageId;
    Language = dwLanguageId;
    Size = nSize;
    SourceAndArgumentsNull = lpSource == nullptr && Arguments == nullptr;
    if (Text.empty() || Text.size() + 1 > nSize) return 0;  // no text, or it does not fit with its zero
    auto* Out = reinterpret_cast<char16_t*>(lpBuffer);
    Text.copy(Out, Text.size());
    Out[Text.size()] = u'\0';
    return static_cast<DWORD>(Text.size());
  }
};

TEST(GetHelpMsg, AsksTheSystemWithA250CharacterBufferAndKeepsInsertsUnexpanded) {
  TFakeSystem::Text = u"The file %1 is in use.\r\n";
  EXPECT_EQ(GetHelpMsg(-5, &TFakeSystem::Format), u"The file %1 is in use.\r\n");
  EXPECT_EQ(TFakeSystem::Flags, static_cast<DWORD>(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS));
  EXPECT_EQ(TFakeSystem::Id, 0xFFFFFFFBu);
  EXPECT_EQ(TFakeSystem::Language, 0u);
  EXPECT_EQ(TFakeSystem::Size, 250u);
  EXPECT_TRUE(TFakeSystem::SourceAndArgumentsNull);
}

TEST(GetHelpMsg, ATextThatDoesNotFitTheBufferGivesTheFallback) {
  TFakeSystem::Text = std::u16string(247, u'x') + u"\r\n";  // 249 characters and the zero: fits
  EXPECT_EQ(GetHelpMsg(7, &TFakeSystem::Format), TFakeSystem::Text);
  TFakeSystem::Text = std::u16string(248, u'x') + u"\r\n";  // 250 and the zero: does not
  EXPECT_EQ(GetHelpMsg(7, &TFakeSystem::Format), u"Error Code: 7");
  TFakeSystem::Text.clear();
  EXPECT_EQ(GetHelpMsg(-7, &TFakeSystem::Format), u"Error Code: -7");
}

// The same through the real system, when its message table has a text that long.
TEST(GetHelpMsg, ALongSystemTextGivesTheFallback) {
  for (DWORD Code = 1; Code < 16000; ++Code) {
    if (SystemText(Code).size() < 250) continue;
    EXPECT_EQ(GetHelpMsg(static_cast<int>(Code)), u"Error Code: " + IntToStr(Code));
    return;
  }
  GTEST_SKIP() << "the system message table has no text of 250 characters or more below code 16000";
}

}  // namespace
