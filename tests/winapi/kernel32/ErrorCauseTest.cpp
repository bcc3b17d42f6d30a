// tests/winapi/kernel32/ErrorCauseTest.cpp - the cause kept beside a thread's last error, and the
// trace switch's channel list.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/PosixErrors.h"
#include "winapi/kernel32/Trace.h"

namespace {

// Follows a cause text through two steps: a note stores it with an error code, and the thread's
// next SetLastError either adopts it, when the codes match, or drops it. LastErrorCause then reads
// what was adopted. The order matters, as a note made after the error is set would wait for the
// following one. The trace tests are independent of this and check how a channel list becomes a
// bit mask and how a line is laid out.
TEST(ErrorCause, ANotedCauseGoesWithItsErrorOnlyAndNoFurther) {
  struct Case {
    const char* what;
    DWORD noted;  // ERROR_SUCCESS: nothing noted
    DWORD set;
    const char* cause;
  };
  const Case cases[] = {
      {"the error that was noted takes its cause", ERROR_GEN_FAILURE, ERROR_GEN_FAILURE, "HIDIOCGFEATURE(9): x"},
      {"another error drops it", ERROR_GEN_FAILURE, ERROR_ACCESS_DENIED, ""},
      {"success notes nothing", ERROR_SUCCESS, ERROR_SUCCESS, ""},
      {"nothing noted: no cause", ERROR_SUCCESS, ERROR_GEN_FAILURE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses up any note and clears any cause left by the case before.
    SetLastError(ERROR_SUCCESS);
    // The note hands back the code it was given. For ERROR_SUCCESS it must drop the text, or the
    // third case, which then sets the same code, would find a cause.
    EXPECT_EQ(winapi::NoteErrorCause(c.noted, "HIDIOCGFEATURE(9): x"), c.noted);
    SetLastError(c.set);
    EXPECT_EQ(GetLastError(), c.set) << "the code is as set, cause or not";
    EXPECT_EQ(winapi::LastErrorCause(), c.cause);
    // The note is used up either way: the same error set again has no cause.
    SetLastError(c.set);
    EXPECT_EQ(winapi::LastErrorCause(), "");
  }
}

TEST(ErrorCause, IsKeptPerThreadAndCutToItsLimit) {
  // Forty characters over the limit, so exactly the first kMaxErrorCause of them must remain.
  winapi::NoteErrorCause(ERROR_IO_DEVICE, std::string(winapi::kMaxErrorCause + 40, 'c'));
  SetLastError(ERROR_IO_DEVICE);
  EXPECT_EQ(winapi::LastErrorCause(), std::string(winapi::kMaxErrorCause, 'c'));
  std::string other = "unset";
  std::thread([&] {
    // The same code as on the main thread but without a note here, so a cause shared between
    // threads would show up.
    SetLastError(ERROR_IO_DEVICE);
    other = winapi::LastErrorCause();
  }).join();
  EXPECT_EQ(other, "");
  EXPECT_EQ(winapi::LastErrorCause().size(), winapi::kMaxErrorCause) << "another thread's error leaves this one's";
  // Leaves the thread without a cause for the tests that follow.
  SetLastError(ERROR_SUCCESS);
}

TEST(ErrorCause, ErrnoCausesNameTheCallTheTextAndTheSymbol) {
  EXPECT_EQ(winapi::ErrnoText(EPIPE), "Broken pipe (EPIPE)");
  EXPECT_EQ(winapi::ErrnoText(EIO), "Input/output error (EIO)");
  // The errno value is passed as an argument, so the result does not depend on what errno holds by
  // then. Call, colon and error text are joined into one cause.
  EXPECT_EQ(winapi::NoteErrnoCause(ERROR_GEN_FAILURE, "HIDIOCGFEATURE(8)", EPIPE), DWORD(ERROR_GEN_FAILURE));
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_EQ(winapi::LastErrorCause(), "HIDIOCGFEATURE(8): Broken pipe (EPIPE)");
  SetLastError(ERROR_SUCCESS);
}

TEST(TraceChannels, TheListNamesChannelsAndAllAndSetsUnknownNamesAside) {
  using winapi::trace::Channel;
  const auto bits = [](std::initializer_list<Channel> channels) {
    uint32_t mask = 0;
    for (Channel c : channels) mask |= static_cast<uint32_t>(c);
    return mask;
  };
  struct Case {
    const char* list;
    uint32_t channels;
    std::vector<std::string> unknown;
  };
  // Spaces around a name and its case don't matter, and empty entries are skipped: " PNP ,
  // SetupApi ," gives two channels. "all" sets the full mask wherever it stands. Unknown names are
  // kept in order and in lower case, while the known ones beside them still count, as in
  // "hid,,usb,Plugplay". A sign is no syntax, so "+hid" is just an unknown name.
  const Case cases[] = {
      {"", 0, {}},
      {"hid", bits({Channel::Hid}), {}},
      {"hid,ioctl", bits({Channel::Hid, Channel::Ioctl}), {}},
      {" PNP , SetupApi ,", bits({Channel::Pnp, Channel::SetupApi}), {}},
      {"all", winapi::trace::kAllChannels, {}},
      {"ioctl,all", winapi::trace::kAllChannels, {}},
      {"hid,,usb,Plugplay", bits({Channel::Hid}), {"usb", "plugplay"}},
      {"+hid", 0, {"+hid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const winapi::trace::ParsedChannels parsed = winapi::trace::ParseChannels(c.list);
    EXPECT_EQ(parsed.Channels, c.channels);
    EXPECT_EQ(parsed.Unknown, c.unknown);
  }
  // Nothing unknown gives an empty text, which means there is nothing to warn about.
  EXPECT_EQ(winapi::trace::UnknownChannelsWarning({}), "");
  EXPECT_EQ(winapi::trace::UnknownChannelsWarning({"usb", "plugplay"}),
            "MARVIK_DEBUG: no channel 'usb', 'plugplay' (ignored; the channels: hid, ioctl, pnp, setupapi, "
            "hidraw, all)");
}

TEST(TraceChannels, EachLineHasTheTimeTheThreadAndTheChannel) {
  const std::string line = winapi::trace::FormatLine("pnp", "interface added: x");
  // regex_match must cover the whole string, so the closing newline belongs to the line and
  // nothing may follow it. The seconds may be padded on the left, and the fraction has six digits.
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[ *[0-9]+\.[0-9]{6}\] [0-9]+ pnp: interface added: x\n)"))) << line;
  EXPECT_EQ(winapi::trace::ErrorName(ERROR_GEN_FAILURE), "ERROR_GEN_FAILURE");
  // A code without a known name falls back to its number.
  EXPECT_EQ(winapi::trace::ErrorName(4242), "error 4242");
}

}  // namespace
