// app/cli/ReplayCommand.cpp - replay: a recording played on the simulated bus, read back as it plays.
//
// The recorded device is plugged into the simulated bus beside the scene's devices and sends its
// reports with their recorded timing; the subcommand reads them back through the controller and
// prints them as read does, ending once the last one has come.
#include <chrono>

#include "app/SimulatedScene.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/ReportStream.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"

int RunReplay(TCliSession& Session, const TRecording& Recording, const std::u16string& Path, std::FILE* Out,
              std::FILE* Notes) {
  const auto Start = std::chrono::steady_clock::now();
  std::size_t Received = 0;
  const auto OnReport = [&](THidDevice&, std::span<const uint8_t> Report) {
    ++Received;
    const auto Micro = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start).count();
    char Stamp[32];
    std::snprintf(Stamp, sizeof Stamp, "%lld.%06lld", static_cast<long long>(Micro / 1'000'000), static_cast<long long>(Micro % 1'000'000));
    std::fputs((std::string(Stamp) + "  " + HexBytes(Report) + "\n").c_str(), Out);
    std::fflush(Out);
  };
  const std::optional<TDeviceSelector> Selector = ParseDeviceSelector(Utf16ToUtf8(Path));
  TReportStream Stream(Session, *Selector, Notes, OnReport);
  std::fprintf(Notes, "marvik-hid-tester: replaying %zu reports of %s on the simulated bus\n", Recording.Reports.size(),
               Recording.Name.c_str());
  std::fflush(Notes);
  // The last report may still be on its way once the player has sent it.
  std::optional<std::chrono::steady_clock::time_point> FinishedAt;
  const bool Interrupted = Session.Run(std::nullopt, [&] {
    if (Received >= Recording.Reports.size()) return true;
    if (!Session.ReplayFinished()) return false;
    if (!FinishedAt) FinishedAt = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - *FinishedAt > std::chrono::seconds(1);
  });
  if (!Interrupted && Received < Recording.Reports.size())
    std::fprintf(Notes, "marvik-hid-tester: %zu of %zu reports came back\n", Received, Recording.Reports.size());
  return 0;
}
