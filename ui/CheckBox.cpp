// ui/CheckBox.cpp - TCheckBox.
#include "ui/CheckBox.h"

#include "ui/Peers.h"

// Holds the checked state and mirrors it to the peer; changes from code and from the user both end
// in Click, which raises OnClick.
TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) {}

void TCheckBox::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  // FChecked is already updated, so if the peer reports this change back, the equality test in
  // PeerChecked prevents a second OnClick.
  if (CheckBoxPeer()) CheckBoxPeer()->SetChecked(FChecked);
  Click();
}

void TCheckBox::PeerChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  Click();
}

void TCheckBox::Click() {
  if (FOnClick.Assigned()) FOnClick(this);
}

std::unique_ptr<ui::IControlPeer> TCheckBox::MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) {
  return Factory.CreateCheckBoxPeer(*this, *ParentPeer);
}

void TCheckBox::PushState() {
  CheckBoxPeer()->SetCaption(Caption());
  CheckBoxPeer()->SetChecked(FChecked);
}

void TCheckBox::CaptionChanged() {
  if (CheckBoxPeer()) CheckBoxPeer()->SetCaption(Caption());
}

ui::ICheckBoxPeer* TCheckBox::CheckBoxPeer() const noexcept { return static_cast<ui::ICheckBoxPeer*>(Peer()); }
