// app/cli/RecordProgress.cpp - record's running count: live on a terminal, a line a minute elsewhere.
#include "app/cli/RecordProgress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

std::string ReportCount(uint64_t Count) {
  return std::to_string(Count) + (Count == 1 ? " report" : " reports");
}

bool IsTerminal(std::FILE* File) {
#ifdef _WIN32
  return _isatty(_fileno(File)) != 0;
#else
  return isatty(fileno(File)) != 0;
#endif
}

TRecordProgress::TRecordProgress(std::FILE* Notes, bool Live, TClock::time_point Start)
    : FNotes(Notes), FLive(Live), FStart(Start), FLastShown(Start) {
  if (FLive) Show(0);
}

void TRecordProgress::Update(uint64_t Count, TClock::time_point Now) {
  if (FLive) {
    if (Now - FLastShown < std::chrono::milliseconds(100)) return;
    FLastShown = Now;
    Show(Count);
    return;
  }
  const auto Minutes =
      static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(Now - FStart).count());
  if (Minutes <= FMinutesTold) return;
  FMinutesTold = Minutes;
  std::fprintf(FNotes, "marvik-hid-tester: %s recorded in %d min\n", ReportCount(Count).c_str(), Minutes);
  std::fflush(FNotes);
}

void TRecordProgress::Finish(uint64_t Count) {
  if (!FLive) return;
  Show(Count);
  std::fputs("\n", FNotes);
  std::fflush(FNotes);
}

// The line rewritten in place, padded to the longest one shown so that a shorter count ("1 report"
// after "0 reports") leaves nothing of it behind.
void TRecordProgress::Show(uint64_t Count) {
  std::string Line = "marvik-hid-tester: " + ReportCount(Count) + " recorded";
  if (Line.size() < FLongestLine) Line.append(FLongestLine - Line.size(), ' ');
  FLongestLine = Line.size();
  std::fputs(("\r" + Line).c_str(), FNotes);
  std::fflush(FNotes);
}
