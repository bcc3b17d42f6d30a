// app/cli/ReportRequest.h - asking a device for one feature or input report (GET_REPORT), with a
// time limit the command keeps.
//
// The request goes with DeviceIoControl on a handle of its own: the control's bytes returned say how
// much the device answered, where HidD_GetFeature fills the whole buffer and says only that it
// succeeded. With a time limit it runs on a thread that owns its handle and buffer: when the device
// gives no answer in time, the command goes on without it and the request is left to end on that
// thread when the system gives up on it (after its own time-out, or when the device leaves).
// ReportRequestsLeftRunning then tells the program, which ends without running the destructors of
// the statics such a thread may still reach.
//
// A failed request is checked for the device's departure: a device pulled out during a request makes
// the system fail it as refused (hidraw: EIO) just before the device's node goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "winapi/Windows.h"

struct TReportAnswer {
  enum class TResult { Done, Failed, Unplugged, TimedOut };
  TResult Result = TResult::Failed;
  std::vector<uint8_t> Report;  // the system's buffer, filled whole (zeros after the answer)
  std::size_t Answered = 0;     // Done: the bytes the device answered, report ID byte included
  DWORD Error = ERROR_SUCCESS;  // Failed: the system's error and its cause
  std::string Cause;
};

// Asks the device at Path (a device path as the system lists it) for the report whose ID Report[0]
// holds, into Report (the system's length for the type). Waits at most TimeoutMs when given.
TReportAnswer RequestReport(const std::u16string& Path, bool Feature, std::vector<uint8_t> Report,
                            std::optional<int> TimeoutMs);

// Whether a request that ran out of time is still under way on its thread.
bool ReportRequestsLeftRunning();
