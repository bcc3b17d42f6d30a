// ui/Label.cpp - TLabel.
#include "ui/Label.h"

#include "ui/Peers.h"

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  // Switching AutoSize off changes no bounds, because AdjustSize then returns at once and the
  // label keeps its last size.
  AdjustSize();
}

std::unique_ptr<ui::IControlPeer> TLabel::MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) {
  return Factory.CreateLabelPeer(*this, *ParentPeer);
}

void TLabel::PushState() {
  LabelPeer()->SetCaption(Caption());
  // Has to follow SetCaption, since TextSize measures the caption the peer currently holds.
  AdjustSize();
}

void TLabel::CaptionChanged() {
  // Without a peer there is nothing to update or measure; PushState hands over the caption later.
  if (!LabelPeer()) return;
  LabelPeer()->SetCaption(Caption());
  AdjustSize();
}

void TLabel::FontChanged() { AdjustSize(); }

void TLabel::AdjustSize() {
  if (!FAutoSize || !LabelPeer()) return;
  const std::optional<TSize> Size = LabelPeer()->TextSize();
  if (!Size) return;
  SetBounds(Left(), Top(), Size->Width, Size->Height);
}

ui::ILabelPeer* TLabel::LabelPeer() const noexcept { return static_cast<ui::ILabelPeer*>(Peer()); }
