// ui/Memo.cpp - TMemo and its lines.
#include "ui/Memo.h"

#include <iterator>

#include "rtl/Exception.h"

std::vector<std::u16string> SplitMemoLines(std::u16string_view Text) {
  std::vector<std::u16string> Lines;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t End = Text.find_first_of(u"\r\n", Start);
    if (End == std::u16string_view::npos) {
      Lines.emplace_back(Text.substr(Start));
      return Lines;
    }
    Lines.emplace_back(Text.substr(Start, End - Start));
    Start = End + 1;
    // Takes CR LF as one break: in "a\r\nb" End is 1 and Start goes to 2, then 3. Start may equal
    // Text.size() after a final break; the next pass then adds the empty last line and returns.
    if (Text[End] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
  }
}

// Limit is exclusive. Insert passes Count() + 1, so an index equal to Count() is accepted there
// and means the end.
void TMemoStrings::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index >= Limit) throw EListError::IndexOutOfBounds(Index);
}

std::u16string TMemoStrings::Strings(int Index) const {
  CheckIndex(Index, Count());
  return FLines[static_cast<std::size_t>(Index)];
}

void TMemoStrings::Put(int Index, const std::u16string& S) {
  CheckIndex(Index, Count());
  // The pieces are copies made before the erase, so S may even refer to a string inside FLines.
  // There is at least one piece, so Put never shortens the list; "a\nb" put into a list of three
  // lines leaves four.
  std::vector<std::u16string> Pieces = SplitMemoLines(S);
  const auto At = FLines.begin() + Index;
  // Erasing invalidates At; the returned iterator marks the same place, or the end if the last
  // line was replaced.
  const auto Next = FLines.erase(At);
  FLines.insert(Next, std::make_move_iterator(Pieces.begin()), std::make_move_iterator(Pieces.end()));
  if (FMemo.MemoPeer()) FMemo.MemoPeer()->SetLines(FLines);
}

void TMemoStrings::Insert(int Index, const std::u16string& S) {
  CheckIndex(Index, Count() + 1);
  std::vector<std::u16string> Pieces = SplitMemoLines(S);
  // Must be worked out before the insertion, which raises Count().
  const bool AtEnd = Index == Count();
  // Copied rather than moved, because AppendLines still needs the pieces below.
  FLines.insert(FLines.begin() + Index, Pieces.begin(), Pieces.end());
  ui::IMemoPeer* Peer = FMemo.MemoPeer();
  if (!Peer) return;
  if (AtEnd)
    Peer->AppendLines(Index, Pieces);
  else
    Peer->SetLines(FLines);
}

void TMemoStrings::Delete(int Index) {
  CheckIndex(Index, Count());
  FLines.erase(FLines.begin() + Index);
  if (FMemo.MemoPeer()) FMemo.MemoPeer()->SetLines(FLines);
}

void TMemoStrings::Clear() {
  FLines.clear();
  if (FMemo.MemoPeer()) FMemo.MemoPeer()->SetLines(FLines);
}

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner) {}

void TMemo::SetScrollBars(TScrollStyle Value) {
  ui::TMemoOptions Options = FOptions;
  Options.ScrollBars = Value;
  SetOptions(Options);
}

void TMemo::SetWordWrap(bool Value) {
  ui::TMemoOptions Options = FOptions;
  Options.WordWrap = Value;
  SetOptions(Options);
}

void TMemo::SetReadOnly(bool Value) {
  ui::TMemoOptions Options = FOptions;
  Options.ReadOnly = Value;
  SetOptions(Options);
}

void TMemo::SetOptions(const ui::TMemoOptions& Value) {
  // Stored first, so options set before the peer exists are kept until PushState delivers them.
  FOptions = Value;
  if (MemoPeer()) MemoPeer()->SetOptions(FOptions);
}

// Assigns the lines directly instead of going through Put or Clear, which would send the text back
// to the peer that already shows it.
void TMemo::PeerTextChanged(std::u16string_view Text) {
  // SplitMemoLines would turn an empty text into one empty line; here it leaves Count() at 0, as
  // Clear does.
  if (Text.empty())
    FLines.FLines.clear();
  else
    FLines.FLines = SplitMemoLines(Text);
}

std::unique_ptr<ui::IControlPeer> TMemo::MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) {
  return Factory.CreateMemoPeer(*this, *ParentPeer);
}

void TMemo::PushState() {
  MemoPeer()->SetOptions(FOptions);
  // Lines changed before the peer existed reached only FLines, so the whole list is handed over
  // here.
  MemoPeer()->SetLines(FLines.FLines);
}

// Null until the peer is made, so code that can run earlier checks the result.
ui::IMemoPeer* TMemo::MemoPeer() const noexcept { return static_cast<ui::IMemoPeer*>(Peer()); }
