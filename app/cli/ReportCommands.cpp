// app/cli/ReportCommands.cpp - feature get|set, output, input get: one report to or from the device.
#include <set>
#include <string>
#include <vector>

#include "app/QorWin32.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/DeviceOrigin.h"
#include "app/cli/ErrorText.h"
#include "app/cli/ReportRequest.h"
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
      const std::string NoReport =
          std::string("the device gave no ") + Kind + " report " + std::to_string(Command.ReportID);
      TReportAnswer Answer = RequestReport(Device.PnPInfo()->DevicePath(), Feature, std::move(Report), Command.TimeoutMs);
      switch (Answer.Result) {
        case TReportAnswer::TResult::Done: break;
        case TReportAnswer::TResult::TimedOut:
          // The request is left to end on its own thread; the command ends at its time limit.
          std::fprintf(Notes, "marvik-hid-tester: %s within %d ms\n", NoReport.c_str(), *Command.TimeoutMs);
          std::fflush(Notes);
          return 1;
        case TReportAnswer::TResult::Unplugged: throw ECliError(NoReport + ": the device was unplugged");
        case TReportAnswer::TResult::Failed:
          throw ECliError(NoReport + ": " + RequestFailureText({Answer.Error, Answer.Cause}, Length));
      }
      // What the device answered, which may be shorter than the system's buffer (the rest is zeros
      // there): said when it is shorter than the report is declared.
      const std::size_t Declared =
          DeclaredReportLengths(Device, Feature ? HidP_Feature : HidP_Input).Length(Command.ReportID);
      const std::size_t Expected = Declared ? Declared : Length;
      if (Answer.Answered < Expected)
        std::fprintf(Notes,
                     "marvik-hid-tester: the device answered %zu of the %zu bytes of its %s report %u (report ID byte "
                     "included); the system's buffer of %u bytes has zeros after them\n",
                     Answer.Answered, Expected, Kind, static_cast<unsigned>(Command.ReportID),
                     static_cast<unsigned>(Length));
      const std::span<const uint8_t> Answered = std::span<const uint8_t>(Answer.Report).first(Answer.Answered);
      // The report as the device gave it: without the system's ID byte 0 where it has no report IDs.
      const bool WithId = UsesReportIds(ReadDeviceCaps(Device));
      const std::span<const uint8_t> Given = WithId || Answered.empty() ? Answered : Answered.subspan(1);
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
