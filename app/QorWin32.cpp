// app/QorWin32.cpp - GetHelpMsg.
#include "app/QorWin32.h"

#include "rtl/Utf16.h"

namespace {

// The result buffer's size in characters, the terminating zero included.
constexpr DWORD HelpMsgBufferSize = 250;

}  // namespace

std::u16string GetHelpMsg(int ErrorCode) { return GetHelpMsg(ErrorCode, &FormatMessageW); }

std::u16string GetHelpMsg(int ErrorCode, TFormatMessageFunc Format) {
  std::u16string Result(HelpMsgBufferSize, u'\0');
  // No insert arguments are passed (the last parameter is null), so inserts have to be ignored: a
  // text containing "%1" would otherwise ask for a value that is not there.
  const DWORD Length = Format(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                              static_cast<DWORD>(ErrorCode), 0, winapi::WBuf(Result.data()), HelpMsgBufferSize,
                              nullptr);
  if (Length > 0) {
    // The returned length leaves out the terminating zero, so this cuts off the zero and the
    // unused rest of the buffer.
    Result.resize(Length);
    return Result;
  }
  return u"Error Code: " + IntToStr(ErrorCode);
}
