// rtl/Strings.h - TStrings, the abstract ordered list of strings.
//
// Controls expose their lines as TStrings (a memo's Lines), and TStringList keeps them in memory; code
// that fills or reads a list is written once against this interface. A derived class stores the
// strings; everything else (Add, IndexOf, Text, Assign) is built here on the few storage operations.
//
// Indexes are zero-based ints. An index outside the list throws EListError.
#pragma once

#include <string>
#include <string_view>

#include "rtl/Object.h"

class TStrings : public TObject {
public:
  // Storage, provided by the derived class.
  [[nodiscard]] virtual int Count() const = 0;
  [[nodiscard]] virtual std::u16string Strings(int Index) const = 0;
  virtual void Put(int Index, const std::u16string& S) = 0;      // replaces the string at Index
  virtual void Insert(int Index, const std::u16string& S) = 0;   // 0 <= Index <= Count()
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  [[nodiscard]] std::u16string operator[](int Index) const { return Strings(Index); }

  // Appends S and returns its index.
  virtual int Add(const std::u16string& S);
  void AddStrings(const TStrings& Source);

  // Index of the first string equal to S (see CompareStrings), -1 when there is none.
  [[nodiscard]] virtual int IndexOf(std::u16string_view S) const;

  // The strings, each followed by a line break (CR LF); without the break after the last one when
  // TrailingLineBreak is false. {"a", "b"} gives "a\r\nb\r\n".
  [[nodiscard]] std::u16string Text() const;
  // Replaces the strings by the lines of Text; CR LF, LF and CR all end a line, and a line break at
  // the very end does not start another line.
  void SetText(std::u16string_view Text);

  [[nodiscard]] bool TrailingLineBreak() const noexcept { return FTrailingLineBreak; }
  void SetTrailingLineBreak(bool Value) noexcept { FTrailingLineBreak = Value; }

  // Makes this list a copy of Source's strings.
  virtual void Assign(const TStrings& Source);

protected:
  // Whether two strings count as equal for IndexOf: by default regardless of ASCII letter case.
  [[nodiscard]] virtual bool CompareStrings(std::u16string_view A, std::u16string_view B) const;

private:
  bool FTrailingLineBreak = true;
};
