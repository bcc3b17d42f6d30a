// app/cli/ReportCommands.cpp - feature get|set, output, input get: one report to or from the device.
#include <string>
#include <vector>

#include "app/QorWin32.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"

namespace {

std::string LastErrorText() {
  std::string Text = Utf16ToUtf8(GetHelpMsg(static_cast<int>(GetLastError())));
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) Text.pop_back();
  return Text;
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
      std::vector<uint8_t> Report(Length, 0);
      Report[0] = Command.ReportID;
      const bool Ok = Feature ? Device.GetFeature(Report) : Device.GetInputReport(Report);
      if (!Ok) throw ECliError(std::string("the device gave no ") + Kind + " report " + std::to_string(Command.ReportID) + ": " + LastErrorText());
      std::fputs((HexBytes(Report) + "\n").c_str(), Out);
      return 0;
    }
    case TCliVerb::FeatureSet: {
      std::vector<uint8_t> Report = WholeReport(Command.Report, Caps.FeatureReportByteLength, "feature", Notes);
      if (!Device.SetFeature(Report)) throw ECliError("the device refused the feature report: " + LastErrorText());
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
