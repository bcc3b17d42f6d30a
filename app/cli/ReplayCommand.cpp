// app/cli/ReplayCommand.cpp - replay: a recording played on the simulated bus, read back as it plays.
//
// Every recorded device (or the one --replay-device names) is plugged into the simulated bus beside
// the scene's devices and sends its reports; the subcommand reads each device back through the
// controller, every top-level collection of it, and prints the reports as read does, each line after
// the device's D: number when several play. It ends once the last report has come, and fails when
// reports the players sent did not come back.
#include <chrono>
#include <map>
#include <memory>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/ReportStream.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"

int RunReplay(TCliSession& Session, std::FILE* Out, std::FILE* Notes) {
  const auto Start = std::chrono::steady_clock::now();
  const std::vector<TCliSession::TReplayedDevice>& Devices = Session.Replayed();
  std::size_t Expected = 0, Received = 0;
  // Whether each interface's reports carry an ID: those that do not are printed without one.
  std::map<const THidDevice*, bool> WithIds;
  const auto OnAttach = [&WithIds](THidDevice& Device) { WithIds[&Device] = UsesReportIds(ReadDeviceCaps(Device)); };
  std::vector<std::unique_ptr<TReportStream>> Streams;
  for (const TCliSession::TReplayedDevice& Device : Devices) {
    const std::string Prefix = Devices.size() > 1 ? "D: " + std::to_string(Device.Number) + "  " : std::string();
    const auto OnReport = [&Received, &Start, &WithIds, Out, Prefix](THidDevice& Device, std::span<const uint8_t> Report) {
      ++Received;
      const auto Micro = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start).count();
      char Stamp[32];
      std::snprintf(Stamp, sizeof Stamp, "%lld.%06lld", static_cast<long long>(Micro / 1'000'000), static_cast<long long>(Micro % 1'000'000));
      const auto Found = WithIds.find(&Device);
      const bool WithId = Found == WithIds.end() || Found->second || Report.empty();
      std::fputs((Prefix + Stamp + "  " + HexBytes(WithId ? Report : Report.subspan(1)) + "\n").c_str(), Out);
      std::fflush(Out);
    };
    const std::optional<TDeviceSelector> Selector = ParseDeviceSelector(Utf16ToUtf8(Device.Path));
    Streams.push_back(std::make_unique<TReportStream>(Session, *Selector, TStreamScope::Device, Notes, OnReport, OnAttach));
    std::fprintf(Notes, "marvik-hid-tester: replaying %zu reports of %s%s on the simulated bus\n", Device.ReportsToSend,
                 TerminalText(Device.Name).c_str(), Prefix.empty() ? "" : (" (D: " + std::to_string(Device.Number) + ")").c_str());
    Expected += Device.ReportsToSend;
  }
  std::fflush(Notes);
  // The players' counts of what could not go as recorded are whole only once they have gone through
  // every report, those after the last one sent included; the last report may still be on its way
  // once its player has sent it.
  std::optional<std::chrono::steady_clock::time_point> FinishedAt;
  const bool Interrupted = Session.Run(std::nullopt, [&] {
    if (!Session.ReplayFinished()) return false;
    if (Received >= Expected) return true;
    if (!FinishedAt) FinishedAt = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - *FinishedAt > std::chrono::seconds(1);
  });
  Streams.clear();
  if (Interrupted || Received >= Expected) return 0;
  std::fprintf(Notes, "marvik-hid-tester: only %zu of %zu reports came back\n", Received, Expected);
  return 1;
}
