// app/cli/ReportCommands.cpp - feature get|set, output, input get: one report to or from the device.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "app/QorWin32.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/ErrorText.h"
#include "app/cli/TextFormat.h"
#include "platform/LastErrorCause.h"
#include "rtl/Utf16.h"

namespace {

// The last error of a request and its cause, taken on the thread that made the request.
struct TRequestError {
  DWORD Error = ERROR_SUCCESS;
  std::string Cause;
};

TRequestError LastRequestError() { return {GetLastError(), platform::LastErrorCause()}; }

// Why a report request of Length bytes failed, in words, with the system's own text.
std::string RequestFailureText(const TRequestError& Failed, uint16_t Length) {
  const std::string Text = ErrorText(Failed.Error, Failed.Cause);
  switch (Failed.Error) {
    case ERROR_GEN_FAILURE:
      return Failed.Cause.empty() ? "the device refused the request (" + Text + ")"
                                  : "the device refused the request: " + Text;
    case ERROR_INVALID_USER_BUFFER:
      return "the system cannot pass a report of " + std::to_string(Length) + " bytes to the device (" + Text + ")";
    default: return Text;
  }
}

// The report IDs the device declares for a report type (0 alone for a device without report IDs).
std::set<unsigned> DeclaredReportIds(const TDeviceCaps& Caps, HIDP_REPORT_TYPE Type) {
  std::set<unsigned> Ids;
  for (const HIDP_BUTTON_CAPS& Button : Caps.Buttons[Type]) Ids.insert(Button.ReportID);
  for (const HIDP_VALUE_CAPS& Value : Caps.Values[Type]) Ids.insert(Value.ReportID);
  return Ids;
}

// Refuses a report ID the device does not declare for the type, as the system does, naming the ones
// it has: get and set alike.
void RequireDeclaredReportId(THidDevice& Device, HIDP_REPORT_TYPE Type, uint8_t ReportID, const char* Kind) {
  const std::set<unsigned> Ids = DeclaredReportIds(ReadDeviceCaps(Device), Type);
  if (Ids.empty() || Ids.count(ReportID)) return;  // no caps to tell by: the device decides
  std::string Listed;
  for (const unsigned Id : Ids) Listed += (Listed.empty() ? "" : ", ") + std::to_string(Id);
  throw ECliError("the device has no " + std::string(Kind) + " report with ID " + std::to_string(ReportID) + " (its " +
                      Kind + " report IDs: " + Listed + ")",
                  2);
}

// The user's report at the device's length for its type: shorter ones are padded with zeros (said on
// Notes), longer ones refused, as the device takes whole reports only.
std::vector<uint8_t> WholeReport(const std::vector<uint8_t>& Given, uint16_t Length, const char* Kind, std::FILE* Notes) {
  if (Length == 0) throw ECliError(std::string("the device has no ") + Kind + " report");
  if (Given.size() > Length)
    throw ECliError("the report has " + std::to_string(Given.size()) + " bytes, the device's " + Kind + " reports have " +
                        std::to_string(Length) + " (report ID byte included)",
                    2);
  std::vector<uint8_t> Report = Given;
  if (Report.size() < Length) {
    std::fprintf(Notes, "marvik-hid-tester: %zu bytes given, padded with zeros to the %s report's %u bytes\n",
                 Given.size(), Kind, static_cast<unsigned>(Length));
    Report.resize(Length, 0);
  }
  return Report;
}

enum class TRequestResult { Done, Failed, TimedOut };

// Runs a request that may block (a device that does not answer) on a thread of its own when there
// is a time limit. On time-out TimeoutText goes to Notes at once and the answer is no longer used;
// the program still lets the request end (the system ends every request after its own time-out)
// before the device goes, so that no request outlives the device it works on.
// A failed request's error is in Failed.
template <class TRequest>
TRequestResult RunRequest(const TRequest& Request, std::vector<uint8_t>& Report, std::optional<int> TimeoutMs,
                          const std::string& TimeoutText, std::FILE* Notes, TRequestError& Failed) {
  if (!TimeoutMs) {
    if (Request(Report)) return TRequestResult::Done;
    Failed = LastRequestError();
    return TRequestResult::Failed;
  }
  struct TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Finished = false;
    bool Ok = false;
    TRequestError Error;
    std::vector<uint8_t> Report;
  };
  TShared Shared;
  Shared.Report = Report;
  std::thread Worker([&] {
    const bool Ok = Request(Shared.Report);
    TRequestError Error = LastRequestError();
    std::lock_guard<std::mutex> Guard(Shared.Lock);
    Shared.Ok = Ok;
    Shared.Error = std::move(Error);
    Shared.Finished = true;
    Shared.Changed.notify_all();
  });
  bool InTime = false;
  {
    std::unique_lock<std::mutex> Guard(Shared.Lock);
    InTime = Shared.Changed.wait_for(Guard, std::chrono::milliseconds(*TimeoutMs), [&] { return Shared.Finished; });
  }
  if (!InTime) {
    std::fprintf(Notes, "marvik-hid-tester: %s\n", TimeoutText.c_str());
    std::fflush(Notes);
  }
  Worker.join();
  if (!InTime) return TRequestResult::TimedOut;
  SetLastError(Shared.Error.Error);
  Failed = Shared.Error;
  Report = Shared.Report;
  return Shared.Ok ? TRequestResult::Done : TRequestResult::Failed;
}

}  // namespace

int RunReportCommand(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  THidDevice& Device = Session.CheckOut(Command.Device);
  const HIDP_CAPS Caps = Device.Caps();
  switch (Command.Verb) {
    case TCliVerb::FeatureGet:
    case TCliVerb::InputGet: {
      const bool Feature = Command.Verb == TCliVerb::FeatureGet;
      const uint16_t Length = Feature ? Caps.FeatureReportByteLength : Caps.InputReportByteLength;
      const char* Kind = Feature ? "feature" : "input";
      if (Length == 0) throw ECliError(std::string("the device has no ") + Kind + " report");
      RequireDeclaredReportId(Device, Feature ? HidP_Feature : HidP_Input, Command.ReportID, Kind);
      std::vector<uint8_t> Report(Length, 0);
      Report[0] = Command.ReportID;
      const auto Request = [&Device, Feature](std::vector<uint8_t>& Into) {
        return Feature ? Device.GetFeature(Into) : Device.GetInputReport(Into);
      };
      const std::string TimeoutText = std::string("the device gave no ") + Kind + " report " +
                                      std::to_string(Command.ReportID) + " within " +
                                      std::to_string(Command.TimeoutMs.value_or(0)) + " ms";
      TRequestError Failed;
      const TRequestResult Result = RunRequest(Request, Report, Command.TimeoutMs, TimeoutText, Notes, Failed);
      if (Result == TRequestResult::TimedOut) return 1;
      if (Result == TRequestResult::Failed)
        throw ECliError(std::string("the device gave no ") + Kind + " report " + std::to_string(Command.ReportID) + ": " +
                        RequestFailureText(Failed, Length));
      // The report as the device gave it: without the system's ID byte 0 where it has no report IDs.
      const bool WithId = UsesReportIds(ReadDeviceCaps(Device));
      const std::span<const uint8_t> Given = WithId ? std::span<const uint8_t>(Report) : std::span<const uint8_t>(Report).subspan(1);
      if (Command.Json)
        std::fputs(("{\"report_id\": " + std::to_string(Command.ReportID) + ", \"data\": " + JsonHexString(Given) +
                    ", \"bytes\": " + JsonByteArray(Given) + "}\n").c_str(),
                   Out);
      else
        std::fputs((HexBytes(Given) + "\n").c_str(), Out);
      return 0;
    }
    case TCliVerb::FeatureSet: {
      if (Caps.FeatureReportByteLength)
        RequireDeclaredReportId(Device, HidP_Feature, Command.Report.empty() ? 0 : Command.Report[0], "feature");
      std::vector<uint8_t> Report = WholeReport(Command.Report, Caps.FeatureReportByteLength, "feature", Notes);
      if (!Device.SetFeature(Report))
        throw ECliError("the device did not take the feature report: " +
                        RequestFailureText(LastRequestError(), Caps.FeatureReportByteLength));
      return 0;
    }
    case TCliVerb::Output: {
      std::vector<uint8_t> Report = WholeReport(Command.Report, Caps.OutputReportByteLength, "output", Notes);
      DWORD Written = 0;
      if (!Device.WriteFile(Report.data(), static_cast<DWORD>(Report.size()), Written))
        throw ECliError("the device refused the output report: " + LastErrorText());
      return 0;
    }
    default: break;
  }
  return 0;
}
