// app/cli/ReadCommand.cpp - read: input reports as they come, with a time stamp, decoded on request.
#include <chrono>
#include <map>
#include <memory>

#include "app/cli/Commands.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/ReportDecoder.h"
#include "app/cli/ReportStream.h"
#include "app/cli/TextFormat.h"

namespace {

// "12.345678": seconds from Start to At.
std::string Stamp(std::chrono::steady_clock::time_point Start, std::chrono::steady_clock::time_point At) {
  const auto Micro = std::chrono::duration_cast<std::chrono::microseconds>(At - Start).count();
  char Text[32];
  std::snprintf(Text, sizeof Text, "%lld.%06lld", static_cast<long long>(Micro / 1'000'000), static_cast<long long>(Micro % 1'000'000));
  return Text;
}

// What read knows of each interface it reads: its decoder and whether its reports carry an ID.
struct TReadInterface {
  std::unique_ptr<TReportDecoder> Decoder;
  bool ReportIds = true;
};

}  // namespace

int RunRead(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  const auto Start = std::chrono::steady_clock::now();
  auto LastReport = Start;
  uint64_t Count = 0;
  // One entry for each interface (top-level collection) of the device.
  std::map<const THidDevice*, TReadInterface> Interfaces;
  const auto OnAttach = [&](THidDevice& Device) {
    TReadInterface& Interface = Interfaces[&Device];
    Interface.ReportIds = UsesReportIds(ReadDeviceCaps(Device));
    if (Command.Decode) Interface.Decoder = std::make_unique<TReportDecoder>(Device, HidP_Input);
  };
  // The reports come straight from the device's files, each with the time it was read, in batches;
  // the output is flushed once a batch.
  const auto OnReport = [&](THidDevice& Device, std::span<const uint8_t> Report, std::chrono::steady_clock::time_point ReadAt) {
    if (Command.Count && Count >= *Command.Count) return;
    ++Count;
    LastReport = std::chrono::steady_clock::now();
    const auto Found = Interfaces.find(&Device);
    const TReadInterface* Interface = Found != Interfaces.end() ? &Found->second : nullptr;
    // The report as the device sent it: the ID byte only where the device numbers its reports.
    const bool WithId = !Interface || Interface->ReportIds;
    const std::span<const uint8_t> Sent = WithId || Report.empty() ? Report : Report.subspan(1);
    std::vector<std::string> Decoded;
    if (Interface && Interface->Decoder) Decoded = Interface->Decoder->Decode(Report);
    std::string Text;
    if (Command.Json) {
      Text = "{\"time\": " + Stamp(Start, ReadAt) + ", \"report_id\": " +
             std::to_string(WithId && !Report.empty() ? Report[0] : 0) + ", \"data\": " + JsonHexString(Sent) +
             ", \"bytes\": " + JsonByteArray(Sent);
      if (Command.Decode) {
        Text += ", \"decoded\": [";
        for (std::size_t I = 0; I < Decoded.size(); ++I) Text += (I ? ", " : "") + JsonString(Decoded[I]);
        Text += "]";
      }
      Text += "}\n";
    } else {
      Text = Stamp(Start, ReadAt) + "  " + HexBytes(Sent) + "\n";
      for (const std::string& Line : Decoded) Text += "    " + Line + "\n";
    }
    std::fputs(Text.c_str(), Out);
  };
  TReportStream Stream(Session, Command.Device, ScopeOf(Command.Device), Notes, OnReport, OnAttach);
  std::string Until = Command.Count ? " for " + std::to_string(*Command.Count) + " reports" : std::string();
  if (Command.Seconds) Until += (Until.empty() ? " for " : " or ") + std::to_string(*Command.Seconds) + " s";
  if (Command.TimeoutMs)
    Until += (Until.empty() ? " until " : " or until ") + std::to_string(*Command.TimeoutMs) + " ms pass without a report";
  Until += Until.empty() ? " until Ctrl-C" : " (Ctrl-C ends it sooner)";
  std::fprintf(Notes, "marvik-hid-tester: reading %s%s\n", Command.Device.Text.c_str(), Until.c_str());
  std::fflush(Notes);
  bool TimedOut = false;
  Session.Run(Command.Seconds, [&] {
    std::fflush(Out);
    if (Command.Count && Count >= *Command.Count) return true;
    if (Command.TimeoutMs &&
        std::chrono::steady_clock::now() - LastReport >= std::chrono::milliseconds(*Command.TimeoutMs))
      TimedOut = true;
    return TimedOut;
  });
  Stream.Finish();
  std::fflush(Out);
  if (TimedOut && Count == 0) {
    std::fprintf(Notes, "marvik-hid-tester: no input report within %d ms\n", *Command.TimeoutMs);
    return 1;
  }
  return 0;
}
