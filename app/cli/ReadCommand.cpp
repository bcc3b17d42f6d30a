// app/cli/ReadCommand.cpp - read: input reports as they come, with a time stamp, decoded on request.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <map>
#include <memory>

#include "app/cli/Commands.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/ReportDecoder.h"
#include "app/cli/ReportStream.h"
#include "app/cli/TextFormat.h"

namespace {

// "12.345678": seconds from Start to At, appended to Text.
void AppendStamp(std::string& Text, std::chrono::steady_clock::time_point Start, std::chrono::steady_clock::time_point At) {
  const auto Micro = std::chrono::duration_cast<std::chrono::microseconds>(std::max(At, Start) - Start).count();
  AppendSeconds(Text, static_cast<uint64_t>(Micro));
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
  // The reports come straight from the device's files, each with the time it was read, in batches:
  // their text gathers in Output and is written and flushed once a loop round.
  std::string Output;
  const auto Write = [&] {
    std::fwrite(Output.data(), 1, Output.size(), Out);
    std::fflush(Out);
    Output.clear();
  };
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
    if (Command.Json) {
      Output += "{\"time\": ";
      AppendStamp(Output, Start, ReadAt);
      Output += ", \"report_id\": " + std::to_string(WithId && !Report.empty() ? Report[0] : 0) +
                ", \"data\": " + JsonHexString(Sent) + ", \"bytes\": " + JsonByteArray(Sent);
      if (Command.Decode) {
        Output += ", \"decoded\": [";
        for (std::size_t I = 0; I < Decoded.size(); ++I) Output += (I ? ", " : "") + JsonString(Decoded[I]);
        Output += "]";
      }
      Output += "}\n";
    } else {
      AppendStamp(Output, Start, ReadAt);
      Output += "  ";
      AppendHexBytes(Output, Sent);
      Output += '\n';
      for (const std::string& Line : Decoded) Output += "    " + Line + "\n";
    }
  };
  TReportStream Stream(Session, Command.Device, ScopeOf(Command.Device), Notes, OnReport, OnAttach);
  if (Command.YieldToReaders) YieldToReaders();
  std::string Until = Command.Count ? " for " + std::to_string(*Command.Count) + " reports" : std::string();
  if (Command.Seconds) Until += (Until.empty() ? " for " : " or ") + std::to_string(*Command.Seconds) + " s";
  if (Command.TimeoutMs)
    Until += (Until.empty() ? " until " : " or until ") + std::to_string(*Command.TimeoutMs) + " ms pass without a report";
  Until += Until.empty() ? " until Ctrl-C" : " (Ctrl-C ends it sooner)";
  std::fprintf(Notes, "marvik-hid-tester: reading %s%s\n", Command.Device.Text.c_str(), Until.c_str());
  std::fflush(Notes);
  bool TimedOut = false;
  Session.Run(Command.Seconds, [&] {
    Write();
    if (Command.Count && Count >= *Command.Count) return true;
    if (Command.TimeoutMs &&
        std::chrono::steady_clock::now() - LastReport >= std::chrono::milliseconds(*Command.TimeoutMs))
      TimedOut = true;
    return TimedOut;
  });
  Stream.Finish();
  Write();
  if (TimedOut && Count == 0) {
    std::fprintf(Notes, "marvik-hid-tester: no input report within %d ms\n", *Command.TimeoutMs);
    return 1;
  }
  return 0;
}
