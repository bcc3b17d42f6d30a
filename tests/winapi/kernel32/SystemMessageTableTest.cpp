// tests/winapi/kernel32/SystemMessageTableTest.cpp - every error code we declare has a system text.
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "winapi/Windows.h"

namespace {

TEST(SystemMessageTable, EveryDeclaredCodeHasAText) {
  std::ifstream header(MARVIK_WINERROR_H);
  ASSERT_TRUE(header.is_open()) << MARVIK_WINERROR_H;
  // Takes only lines whose value is a bare hexadecimal or decimal number, with or without L.
  // Casts, expressions and trailing comments do not match.
  std::regex define(R"(^#define\s+(\w+)\s+(0x[0-9A-Fa-f]+|\d+)L?\s*$)");
  int codes = 0;
  for (std::string line; std::getline(header, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, define)) continue;
    // Base 0 lets the prefix decide: 0x10 gives 16 and 10 gives 10.
    DWORD code = static_cast<DWORD>(std::stoul(match[2].str(), nullptr, 0));
    WCHAR buffer[250];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, 0, buffer, 250, nullptr);
    ++codes;
    // Must stop the test, since length - 2 below would wrap for 0 or 1.
    ASSERT_GT(length, 2u) << match[1];
    EXPECT_EQ(winapi::FromWBuf(buffer, length).substr(length - 2), u"\r\n") << match[1];
  }
  EXPECT_GT(codes, 50);
}

}  // namespace
