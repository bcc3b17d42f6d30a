// tests/rtl/StringListTest.cpp - TStringList editing, IndexOf and Text.
#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Exception.h"

namespace {

// Reads the list through Count and the index operator alone, so a whole list can be compared in
// one check.
std::vector<std::u16string> Lines(const TStrings& List) {
  std::vector<std::u16string> Out;
  for (int I = 0; I < List.Count(); ++I) Out.push_back(List[I]);
  return Out;
}

TEST(StringList, EditingKeepsOrderAndDuplicates) {
  TStringList L;
  EXPECT_EQ(L.Add(u"b"), 0);
  EXPECT_EQ(L.Add(u"b"), 1);
  L.Insert(0, u"a");
  // Index 3 equals Count here, so Insert appends: a, b, b becomes a, b, b, d. Put then turns the
  // second b into c.
  L.Insert(3, u"d");
  L.Put(2, u"c");
  EXPECT_EQ(Lines(L), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
  L.Delete(1);
  EXPECT_EQ(Lines(L), (std::vector<std::u16string>{u"a", u"c", u"d"}));
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
}

TEST(StringList, IndexOutsideTheListThrows) {
  TStringList L{u"x"};
  EXPECT_THROW((void)L.Strings(1), EListError);
  EXPECT_THROW((void)L.Strings(-1), EListError);
  EXPECT_THROW(L.Put(1, u"y"), EListError);
  EXPECT_THROW(L.Delete(1), EListError);
  // Insert takes one index more than the other calls: 1 would append to this one-item list, so 2
  // is the first index refused.
  EXPECT_THROW(L.Insert(2, u"y"), EListError);
  EXPECT_EQ(Lines(L), std::vector<std::u16string>{u"x"});
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList L{u"Alpha", u"beta", u"BETA"};
  EXPECT_EQ(L.IndexOf(u"BETA"), 1);
  EXPECT_EQ(L.IndexOf(u"gamma"), -1);
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf(u"BETA"), 2);
  EXPECT_EQ(L.IndexOf(u"alpha"), -1);
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
  TStringList L{u"I: one", u"", u"E: three"};
  EXPECT_EQ(L.Text(), u"I: one\r\n\r\nE: three\r\n");
  // Only the break after the last line goes; the empty middle line keeps its own.
  L.SetTrailingLineBreak(false);
  EXPECT_EQ(L.Text(), u"I: one\r\n\r\nE: three");
  EXPECT_EQ(TStringList().Text(), u"");
}

TEST(StringList, SetTextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    std::u16string Text;
    std::vector<std::u16string> Lines;
  };
  const Case Cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\nb\rc", {u"a", u"b", u"c"}},
      {u"a\r\n\r\nb\r\n", {u"a", u"", u"b"}},
      {u"\n\n", {u"", u""}},
      {u"a\n\rb", {u"a", u"", u"b"}},  // LF then CR: two breaks
  };
  // The list starts filled and is reused for every case, so SetText must replace the old items;
  // the empty text has to leave none.
  TStringList L{u"old"};
  for (const Case& C : Cases) {
    L.SetText(C.Text);
    EXPECT_EQ(Lines(L), C.Lines) << "text of " << C.Text.size() << " units";
  }
}

TEST(StringList, AssignCopiesAndSelfAssignKeeps) {
  TStringList A{u"1", u"2"};
  TStringList B{u"x"};
  B.Assign(A);
  EXPECT_EQ(Lines(B), Lines(A));
  A.Assign(A);
  EXPECT_EQ(Lines(A), (std::vector<std::u16string>{u"1", u"2"}));
  // Adding a list to itself must copy only the two items present at the start, 2 + 2 = 4; a loop
  // running up to the growing Count would not end.
  A.AddStrings(A);
  EXPECT_EQ(A.Count(), 4);
}

}  // namespace
