// ui/headless/HeadlessPeers.h - internal: the headless peers and the state they record.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/Peers.h"

// Keeps in plain fields what a real widget would display. THeadlessPeer joins one of the
// framework's peer interfaces to TShownState, so the framework writes through the interface while
// the test side reads the same object through its recorded state. The final classes add what their
// kind of control needs beyond bounds and font. The setters overwrite the record and do not call
// the control back.
class TControl;

namespace ui::headless {

// What every headless peer records, reachable from any of them by dynamic_cast.
struct TShownState {
  explicit TShownState(TControl& AControl) : Control(AControl) {}
  virtual ~TShownState() = default;
  // Not owned: the control must outlive its peer.
  TControl& Control;
  TBounds Bounds;
  TFont Font;
  // Stays empty for a memo, whose peer has no caption setter.
  std::u16string Caption;
};

// Passing the interface as a parameter lets one pair of setters serve each kind of peer, and the
// button, check box, label and memo classes inherit the constructor too.
template <class Interface>
class THeadlessPeer : public Interface, public TShownState {
public:
  explicit THeadlessPeer(TControl& AControl) : TShownState(AControl) {}
  void SetBounds(const TBounds& Value) override { Bounds = Value; }
  void SetFont(const TFont& Value) override { Font = Value; }
};

class THeadlessButtonPeer final : public THeadlessPeer<IButtonPeer> {
public:
  using THeadlessPeer::THeadlessPeer;
  void SetCaption(const std::u16string& Value) override { Caption = Value; }
};

class THeadlessCheckBoxPeer final : public THeadlessPeer<ICheckBoxPeer> {
public:
  using THeadlessPeer::THeadlessPeer;
  void SetCaption(const std::u16string& Value) override { Caption = Value; }
  void SetChecked(bool Value) override { Checked = Value; }
  bool Checked = false;
};

class THeadlessLabelPeer final : public THeadlessPeer<ILabelPeer> {
public:
  using THeadlessPeer::THeadlessPeer;
  void SetCaption(const std::u16string& Value) override { Caption = Value; }
  // No value, rather than a zero size that could pass for a real measurement.
  [[nodiscard]] std::optional<TSize> TextSize() const override { return std::nullopt; }
};

class THeadlessMemoPeer final : public THeadlessPeer<IMemoPeer> {
public:
  using THeadlessPeer::THeadlessPeer;
  void SetLines(const std::vector<std::u16string>& Value) override { Lines = Value; }
  void AppendLines(int FirstIndex, std::span<const std::u16string> Value) override;
  void SetOptions(const TMemoOptions& Value) override { Options = Value; }
  std::vector<std::u16string> Lines;
  TMemoOptions Options;
};

class THeadlessFormPeer final : public THeadlessPeer<IFormPeer> {
public:
  THeadlessFormPeer(TForm& Form, bool ATaskBarButton);
  void SetCaption(const std::u16string& Value) override { Caption = Value; }
  void SetColor(TColor Value) override { Color = Value; }
  void Show(TPosition Position) override;
  // ShownBefore stays set, so the next Show does not centre the form again.
  void Hide() override { Visible = false; }
  void SetTabSequence(std::span<IControlPeer* const> Peers) override;

  TColor Color = 0;
  bool Visible = false;
  bool TaskBarButton;
  bool ShownBefore = false;
  // Borrowed pointers, replaced as a whole by each SetTabSequence and valid only while the
  // controls exist.
  std::vector<const TControl*> TabSequence;
};

}  // namespace ui::headless
