// rtl/Strings.cpp - the operations of TStrings built on its storage operations.
#include "rtl/Strings.h"

#include "rtl/Utf16.h"

// Builds the shared list operations on the derived class's Count, Strings, Insert and Clear.
// SetText and Assign empty the list and then append through the virtual Add, so an override of Add
// sees each new string.
int TStrings::Add(const std::u16string& S) {
  const int Index = Count();
  Insert(Index, S);
  return Index;
}

void TStrings::AddStrings(const TStrings& Source) {
  const int SourceCount = Source.Count();  // Source may be this list
  for (int I = 0; I < SourceCount; ++I) Add(Source.Strings(I));
}

int TStrings::IndexOf(std::u16string_view S) const {
  for (int I = 0, N = Count(); I < N; ++I)
    if (CompareStrings(Strings(I), S)) return I;
  return -1;
}

bool TStrings::CompareStrings(std::u16string_view A, std::u16string_view B) const {
  return SameText(A, B);
}

std::u16string TStrings::Text() const {
  std::u16string Result;
  const int N = Count();
  for (int I = 0; I < N; ++I) {
    Result += Strings(I);
    if (I + 1 < N || FTrailingLineBreak) Result += u"\r\n";
  }
  return Result;
}

void TStrings::SetText(std::u16string_view Text) {
  Clear();
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find_first_of(u"\r\n", Start);
    if (End == std::u16string_view::npos) End = Text.size();
    Add(std::u16string(Text.substr(Start, End - Start)));
    Start = End;
    // Skips at most one CR and then one LF: CR LF is one break, while "a\n\nb" keeps its empty
    // middle line.
    if (Start < Text.size() && Text[Start] == u'\r') ++Start;
    if (Start < Text.size() && Text[Start] == u'\n') ++Start;
  }
}

void TStrings::Assign(const TStrings& Source) {
  // Without this test, Clear would empty the source before it was copied.
  if (&Source == this) return;
  Clear();
  AddStrings(Source);
}
