// app/cli/ReadCommand.cpp - read: input reports as they come, with a time stamp, decoded on request.
#include <chrono>
#include <map>
#include <memory>

#include "app/cli/Commands.h"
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

}  // namespace

int RunRead(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  const auto Start = std::chrono::steady_clock::now();
  uint64_t Count = 0;
  // One decoder for each interface (top-level collection) of the device.
  std::map<const THidDevice*, std::unique_ptr<TReportDecoder>> Decoders;
  const auto OnAttach = [&](THidDevice& Device) {
    if (Command.Decode) Decoders[&Device] = std::make_unique<TReportDecoder>(Device, HidP_Input);
  };
  // The reports come straight from the device's files, each with the time it was read, in batches;
  // the output is flushed once a batch.
  const auto OnReport = [&](THidDevice& Device, std::span<const uint8_t> Report, std::chrono::steady_clock::time_point ReadAt) {
    if (Command.Count && Count >= *Command.Count) return;
    ++Count;
    std::string Text = Stamp(Start, ReadAt) + "  " + HexBytes(Report) + "\n";
    const auto Decoder = Decoders.find(&Device);
    if (Decoder != Decoders.end())
      for (const std::string& Line : Decoder->second->Decode(Report)) Text += "    " + Line + "\n";
    std::fputs(Text.c_str(), Out);
  };
  TReportStream Stream(Session, Command.Device, ScopeOf(Command.Device), Notes, OnReport, OnAttach);
  std::string Until = Command.Count ? " for " + std::to_string(*Command.Count) + " reports" : std::string();
  if (Command.Seconds) Until += (Until.empty() ? " for " : " or ") + std::to_string(*Command.Seconds) + " s";
  Until += Until.empty() ? " until Ctrl-C" : " (Ctrl-C ends it sooner)";
  std::fprintf(Notes, "marvik-hid-tester: reading %s%s\n", Command.Device.Text.c_str(), Until.c_str());
  std::fflush(Notes);
  Session.Run(Command.Seconds, [&] {
    std::fflush(Out);
    return Command.Count && Count >= *Command.Count;
  });
  Stream.Finish();
  std::fflush(Out);
  return 0;
}
