// rtl/StringList.h - TStringList, the in-memory string list.
//
// The everyday TStrings: an unsorted vector of strings, duplicates allowed. Its IndexOf ignores ASCII
// letter case unless CaseSensitive is set.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/Strings.h"

class TStringList : public TStrings {
public:
  TStringList() = default;
  TStringList(std::initializer_list<std::u16string> Init) : FList(Init) {}

  [[nodiscard]] int Count() const override { return static_cast<int>(FList.size()); }
  [[nodiscard]] std::u16string Strings(int Index) const override;
  void Put(int Index, const std::u16string& S) override;
  void Insert(int Index, const std::u16string& S) override;
  void Delete(int Index) override;
  void Clear() override { FList.clear(); }

  [[nodiscard]] bool CaseSensitive() const noexcept { return FCaseSensitive; }
  void SetCaseSensitive(bool Value) noexcept { FCaseSensitive = Value; }

  // Direct read access for range-for loops and algorithms.
  [[nodiscard]] const std::vector<std::u16string>& Items() const noexcept { return FList; }

protected:
  [[nodiscard]] bool CompareStrings(std::u16string_view A, std::u16string_view B) const override;

private:
  void CheckIndex(int Index, int Limit) const;  // throws EListError unless 0 <= Index < Limit

  std::vector<std::u16string> FList;
  bool FCaseSensitive = false;
};
