// ui/Memo.h - TMemo, a multi-line text control, and its lines.
//
// Lines() is the memo's text as a string list. A string added or inserted with line breaks in it
// (CR LF, LF or CR) becomes several lines, as it would in an edit control: Add(u"a\r\nb") adds "a"
// and "b", and Add(u"a\r\n") adds "a" and an empty line. Adding at the end appends to the peer,
// which keeps a long log cheap; other changes replace the peer's text.
//
// The memo is editable unless ReadOnly: the user's edits come back through PeerTextChanged, so
// Lines() always holds the text the window shows (lines are the text's own lines; wrapping for display
// does not split them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/Strings.h"
#include "ui/Control.h"
#include "ui/Peers.h"
#include "ui/Styles.h"

class TMemo;

// The lines of a memo.
class TMemoStrings final : public TStrings {
public:
  explicit TMemoStrings(TMemo& Memo) : FMemo(Memo) {}

  [[nodiscard]] int Count() const override { return static_cast<int>(FLines.size()); }
  [[nodiscard]] std::u16string Strings(int Index) const override;
  void Put(int Index, const std::u16string& S) override;
  void Insert(int Index, const std::u16string& S) override;
  void Delete(int Index) override;
  void Clear() override;

  [[nodiscard]] const std::vector<std::u16string>& Items() const noexcept { return FLines; }

private:
  friend class TMemo;
  void CheckIndex(int Index, int Limit) const;

  TMemo& FMemo;
  std::vector<std::u16string> FLines;
};

// The lines of a text: CR LF, LF and CR each end a line, and a break at the end starts one more,
// empty line. An empty text is one empty line.
[[nodiscard]] std::vector<std::u16string> SplitMemoLines(std::u16string_view Text);

class TMemo : public TControl {
public:
  explicit TMemo(TComponent* AOwner);

  [[nodiscard]] TStrings& Lines() noexcept { return FLines; }
  [[nodiscard]] const TStrings& Lines() const noexcept { return FLines; }

  [[nodiscard]] TScrollStyle ScrollBars() const noexcept { return FOptions.ScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  [[nodiscard]] bool WordWrap() const noexcept { return FOptions.WordWrap; }
  void SetWordWrap(bool Value);
  [[nodiscard]] bool ReadOnly() const noexcept { return FOptions.ReadOnly; }
  void SetReadOnly(bool Value);

  [[nodiscard]] bool TabStop() const noexcept override { return true; }

  // Called by the backend: the user edited the text, which the peer already shows.
  void PeerTextChanged(std::u16string_view Text);

protected:
  std::unique_ptr<ui::IControlPeer> MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) override;
  void PushState() override;

private:
  friend class TMemoStrings;
  [[nodiscard]] ui::IMemoPeer* MemoPeer() const noexcept;
  void SetOptions(const ui::TMemoOptions& Value);

  TMemoStrings FLines{*this};
  ui::TMemoOptions FOptions;
};
