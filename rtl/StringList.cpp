// rtl/StringList.cpp - TStringList.
#include "rtl/StringList.h"

#include "rtl/Exception.h"

// Keeps the strings in a vector; reading, replacing, inserting and deleting at an index first pass
// one range check, so a bad index throws before the vector is touched.
void TStringList::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index >= Limit) throw EListError::IndexOutOfBounds(Index);
}

std::u16string TStringList::Strings(int Index) const {
  CheckIndex(Index, Count());
  return FList[static_cast<std::size_t>(Index)];
}

void TStringList::Put(int Index, const std::u16string& S) {
  CheckIndex(Index, Count());
  FList[static_cast<std::size_t>(Index)] = S;
}

void TStringList::Insert(int Index, const std::u16string& S) {
  // The limit is Count() + 1 so that Index == Count() passes and appends; in an empty list only 0
  // is valid.
  CheckIndex(Index, Count() + 1);
  FList.insert(FList.begin() + Index, S);
}

void TStringList::Delete(int Index) {
  CheckIndex(Index, Count());
  FList.erase(FList.begin() + Index);
}

bool TStringList::CompareStrings(std::u16string_view A, std::u16string_view B) const {
  if (FCaseSensitive) return A == B;
  return TStrings::CompareStrings(A, B);
}
