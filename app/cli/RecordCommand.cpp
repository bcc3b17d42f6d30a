// app/cli/RecordCommand.cpp - record: the descriptor and the input reports into a recording file.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <utility>

#include "app/cli/Commands.h"
#include "app/cli/DeviceOrigin.h"
#include "app/cli/RecordProgress.h"
#include "app/cli/Recording.h"
#include "app/cli/ReportDescriptor.h"
#include "app/cli/ReportStream.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"

namespace {

// The recording's file: FILE itself, or standard output for "-". Every write is checked, so a full
// disk ends the recording with an error instead of a file that silently lacks reports.
class TRecordingFile {
public:
  TRecordingFile(const std::string& Name, std::FILE* Out) : FName(Name) {
    if (Name == "-") {
      FFile = Out;
      return;
    }
    FFile = std::fopen(Name.c_str(), "wb");
    if (!FFile) throw ECliError("cannot create " + Name + ": " + std::strerror(errno));
    FOwned = true;
  }
  ~TRecordingFile() {
    if (FOwned) std::fclose(FFile);
  }
  TRecordingFile(const TRecordingFile&) = delete;
  TRecordingFile& operator=(const TRecordingFile&) = delete;

  // A write after Close is a fault of the program, not of the disk: it must not reach a freed FILE.
  // The text is buffered; Flush (at least once a loop round) and Close hand it to the system.
  void Write(std::string_view Text) {
    if (!FFile) throw std::logic_error("a write to the closed recording " + FName);
    if (std::fwrite(Text.data(), 1, Text.size(), FFile) != Text.size()) Fail();
  }
  void Flush() {
    if (FFile && std::fflush(FFile) != 0) Fail();
  }
  void Close() {
    std::FILE* const File = std::exchange(FFile, nullptr);
    if (!FOwned) return;
    FOwned = false;
    if (std::fclose(File) != 0) Fail();
  }

private:
  [[noreturn]] void Fail() { throw ECliError("cannot write " + FName + ": " + std::strerror(errno)); }

  std::string FName;
  std::FILE* FFile = nullptr;
  bool FOwned = false;
};

}  // namespace

int RunRecord(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  TRecording Header;
  bool UsesReportIds = false;
  std::unique_ptr<TRecordingFile> File;
  std::chrono::steady_clock::time_point Start;
  uint64_t Count = 0;
  std::string WriteError;

  const auto OnAttach = [&](THidDevice& Device) {
    if (File) return;  // the device came back: its reports go on in the same file
    TDeviceOrigin Origin = DeviceOrigin(Device);
    if (Origin.Descriptor.empty()) throw ECliError("cannot record " + Command.Device.Text + ": " + Origin.Error);
    Header.Name = Utf16ToUtf8(Device.ProductName());
    Header.Bus = Origin.Bus;
    Header.VendorID = Device.Attributes().VendorID;
    Header.ProductID = Device.Attributes().ProductID;
    Header.Phys = Origin.Phys;
    Header.Descriptor = std::move(Origin.Descriptor);
    UsesReportIds = DecodeReportDescriptor(Header.Descriptor).UsesReportIds;
    File = std::make_unique<TRecordingFile>(Command.File, Out);
    std::string Comment = "marvik-hid-tester record " + Command.Device.Text + " (" +
                          Utf16ToUtf8(Device.PnPInfo()->DevicePath()) + ")";
    if (Origin.Rebuilt) Comment += "; descriptor rebuilt from the HidP capabilities";
    File->Write(RecordingHeaderText(Header, Comment));
    File->Flush();
    Start = std::chrono::steady_clock::now();
  };
  // The reports come straight from the device's files, each with the time it was read, in batches:
  // their lines gather in Lines and go to the file once a loop round (Flush).
  std::string Lines;
  const auto OnReport = [&](THidDevice&, std::span<const uint8_t> Report, std::chrono::steady_clock::time_point ReadAt) {
    if (!WriteError.empty()) return;
    const auto Microseconds = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::max(ReadAt, Start) - Start).count());
    // A device without report IDs has none in the recording; the read gives it the 0 byte first.
    AppendRecordedReport(Lines, Microseconds, UsesReportIds ? Report : Report.subspan(1));
    ++Count;
  };

  // The stream ends before the file closes: its check-in is the last moment a report could arrive.
  std::optional<TReportStream> Stream;
  Stream.emplace(Session, Command.Device, ScopeOf(Command.Device), Notes, OnReport, OnAttach);
  if (Command.YieldToReaders) YieldToReaders();
  std::fprintf(Notes, "marvik-hid-tester: recording %s to %s%s\n", Command.Device.Text.c_str(), Command.File.c_str(),
               Command.Seconds ? (" for " + std::to_string(*Command.Seconds) + " s (Ctrl-C ends it sooner)").c_str() : " until Ctrl-C");
  TRecordProgress Progress(Notes, IsTerminal(Notes), std::chrono::steady_clock::now());
  const auto Flush = [&] {
    if (!WriteError.empty()) return;
    try {
      File->Write(Lines);
      File->Flush();
    } catch (const ECliError& E) {
      WriteError = E.what();  // raised on the main thread's loop: ends the loop below
    }
    Lines.clear();
    Progress.Update(Count, std::chrono::steady_clock::now());
  };
  Session.Run(Command.Seconds, [&] {
    Flush();
    return !WriteError.empty();
  });
  // Every report read before the end is written.
  Stream->Finish();
  Flush();
  const uint64_t Dropped = Stream->Dropped();
  Stream.reset();
  Progress.Finish(Count);
  if (!WriteError.empty()) throw ECliError(WriteError);
  File->Close();
  std::fprintf(Notes, "marvik-hid-tester: %s recorded to %s\n", ReportCount(Count).c_str(),
               Command.File.c_str());
  if (Dropped == 0) return 0;
  std::fprintf(Notes, "marvik-hid-tester: %s read %s dropped and %s not in the recording\n",
               ReportCount(Dropped).c_str(), Dropped == 1 ? "was" : "were", Dropped == 1 ? "is" : "are");
  return 1;
}
