// ui/Button.cpp - TButton.
#include "ui/Button.h"

#include "ui/Form.h"
#include "ui/Peers.h"

// Holds the press behaviour and passes the caption to the platform peer while one exists.
TButton::TButton(TComponent* AOwner) : TControl(AOwner) {}

void TButton::Click() {
  if (FModalResult != mrNone && Parent()) Parent()->SetModalResult(FModalResult);
  if (FOnClick.Assigned()) FOnClick(this);
}

std::unique_ptr<ui::IControlPeer> TButton::MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) {
  return Factory.CreateButtonPeer(*this, *ParentPeer);
}

// CreatePeer stores the peer before calling this, so no null test is needed here, unlike in
// CaptionChanged.
void TButton::PushState() { ButtonPeer()->SetCaption(Caption()); }

void TButton::CaptionChanged() {
  if (ButtonPeer()) ButtonPeer()->SetCaption(Caption());
}

ui::IButtonPeer* TButton::ButtonPeer() const noexcept { return static_cast<ui::IButtonPeer*>(Peer()); }
