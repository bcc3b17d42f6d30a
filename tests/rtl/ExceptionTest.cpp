// tests/rtl/ExceptionTest.cpp - Exception messages in UTF-16 and UTF-8, EAbort.
#include "rtl/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Exception, MessageIsKeptInUtf16AndGivenAsUtf8) {
  // "Gerät" and a character outside the basic plane (U+1F600, a surrogate pair).
  const std::u16string Msg = u"Ger\u00E4t \U0001F600";
  try {
    throw Exception(Msg);
  } catch (const std::exception& E) {
    EXPECT_STREQ(E.what(), "Ger\xC3\xA4t \xF0\x9F\x98\x80");
    EXPECT_EQ(dynamic_cast<const Exception&>(E).Message(), Msg);
  }
}

TEST(Exception, SetMessageReplacesBothForms) {
  Exception E(u"first");
  const Exception Copy = E;
  E.SetMessage(u"second");
  EXPECT_EQ(E.Message(), u"second");
  EXPECT_STREQ(E.what(), "second");
  EXPECT_EQ(Copy.Message(), u"first");  // a copy keeps its own message
}

TEST(Exception, AbortThrowsTheSilentException) {
  try {
    Abort();
  } catch (const Exception& E) {
    EXPECT_NE(dynamic_cast<const EAbort*>(&E), nullptr);
    EXPECT_EQ(E.Message(), u"Operation aborted");
    return;
  }
  FAIL() << "Abort did not throw";
}

TEST(Exception, ListIndexMessage) {
  EXPECT_EQ(EListError::IndexOutOfBounds(-3).Message(), u"List index out of bounds (-3)");
}

}  // namespace
