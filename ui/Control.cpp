// ui/Control.cpp - TControl: bounds, anchors, tab order, font and the peer.
#include "ui/Control.h"

#include "ui/Form.h"
#include "ui/Peers.h"

// Keeps a control's bounds, anchors, font and caption in its own fields and copies changes to the
// peer while one exists. Explicit moves go through SetBounds, which also renews the anchor
// reference; parent resizes use ApplyBounds alone. The form creates the peer and passes its own
// size and font changes down.
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  Destroying();
  DestroyPeer();
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TForm* AParent) {
  if (AParent == FParent) return;
  if (FParent) {
    DestroyPeer();
    FParent->RemoveControl(this);
  }
  // Set before SetOriginBounds, which reads the client size through FParent. ControlInserted comes
  // last so that a peer made there starts with the settled font.
  FParent = AParent;
  if (!FParent) return;
  FParent->InsertControl(this);
  if (FParentFont) FFont = FParent->Font();
  SetOriginBounds(FBounds);
  FParent->ControlInserted(this);
}

void TControl::SetLeft(int Value) { SetBounds(Value, FBounds.Top, FBounds.Width, FBounds.Height); }
void TControl::SetTop(int Value) { SetBounds(FBounds.Left, Value, FBounds.Width, FBounds.Height); }
void TControl::SetWidth(int Value) { SetBounds(FBounds.Left, FBounds.Top, Value, FBounds.Height); }
void TControl::SetHeight(int Value) { SetBounds(FBounds.Left, FBounds.Top, FBounds.Width, Value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const TBounds Value{ALeft, ATop, AWidth, AHeight};
  SetOriginBounds(Value);
  ApplyBounds(Value);
}

void TControl::SetAnchors(TAnchors Value) {
  FAnchors = Value;
  SetOriginBounds(FBounds);
}

void TControl::SetTabOrder(int Value) {
  if (Value == FTabOrder) return;
  FTabOrder = Value;
  if (FParent) FParent->UpdateTabSequence();
}

void TControl::SetFont(const TFont& Value) {
  // Cleared even when the font is equal, so the control stops following its form from here on.
  FParentFont = false;
  if (Value == FFont) return;
  FFont = Value;
  if (FPeer) FPeer->SetFont(FFont);
  FontChanged();
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && FParent) ParentFontChanged(FParent->Font());
}

void TControl::ParentFontChanged(const TFont& ParentFontValue) {
  if (!FParentFont || ParentFontValue == FFont) return;
  FFont = ParentFontValue;
  if (FPeer) FPeer->SetFont(FFont);
  FontChanged();
}

void TControl::CreatePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) {
  if (FPeer) return;
  // Stored before PushState, because the overrides reach the peer through Peer().
  FPeer = MakePeer(Factory, ParentPeer);
  FPeer->SetBounds(FBounds);
  FPeer->SetFont(FFont);
  PushState();
}

void TControl::DestroyPeer() noexcept { FPeer.reset(); }

void TControl::ParentResized(TSize Client) {
  // Computes from the stored reference, not the current bounds, so any rounding in one resize does
  // not carry into the next.
  ApplyBounds(AnchoredBounds(FAnchorOrigin, FAnchorClient, FAnchors, Client));
}

void TControl::SetCaption(const std::u16string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  CaptionChanged();
}

void TControl::ApplyBounds(const TBounds& Value, bool PushToPeer) {
  // Also stops an echo: FBounds changes before the peer is told, so a peer reporting the same
  // bounds back ends here.
  if (Value == FBounds) return;
  FBounds = Value;
  if (FPeer && PushToPeer) FPeer->SetBounds(FBounds);
  BoundsChanged();
}

TSize TControl::ParentClientSize() const noexcept {
  if (!FParent) return {};
  return {FParent->ClientWidth(), FParent->ClientHeight()};
}

void TControl::SetOriginBounds(const TBounds& Value) {
  FAnchorOrigin = Value;
  FAnchorClient = ParentClientSize();
}
