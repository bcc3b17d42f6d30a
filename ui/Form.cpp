// ui/Form.cpp - TForm: the window, its controls, closing and the dialog keys.
#include "ui/Form.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Peers.h"

// Runs a window and the controls placed on it. Show makes the form's peer on first use, and
// PushState then makes the controls' peers inside it; controls added later get theirs from
// ControlInserted. Moves and resizes reported by the peer enter ApplyBounds without being sent
// back. The order of FControls settles ties in the Tab sequence and which cancel button is found
// first.
TForm::TForm(TComponent* AOwner) : TControl(AOwner) {}

// The controls' peers live in this form's window: they go first, and controls that outlive the form
// (owned elsewhere) are taken off it.
TForm::~TForm() {
  Destroying();
  for (TControl* Control : FControls) {
    Control->DestroyPeer();
    // Clears the control's parent so that its own destructor does not call RemoveControl on a form
    // that is gone.
    Control->ParentDestroyed();
  }
  FControls.clear();
  DestroyPeer();
}

ui::IFormPeer* TForm::FormPeer() const noexcept { return static_cast<ui::IFormPeer*>(Peer()); }

void TForm::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  if (FormPeer()) FormPeer()->SetColor(FColor);
}

void TForm::Show() {
  // Throws when there is no application, which leaves FVisible unchanged.
  HandleNeeded();
  FVisible = true;
  FormPeer()->Show(FPosition);
}

void TForm::Hide() {
  FVisible = false;
  if (FormPeer()) FormPeer()->Hide();
}

void TForm::Close() {
  // Closing hides the form but frees nothing, so Show can bring it back.
  Hide();
  if (IsMainForm()) Application->Terminate();
}

bool TForm::DialogKey(TKey Key) {
  if (Key != vkEscape) return false;
  TButton* Cancel = CancelButton();
  if (!Cancel) return false;
  Cancel->Click();
  return true;
}

TButton* TForm::CancelButton() const {
  for (TControl* Control : FControls) {
    auto* Button = dynamic_cast<TButton*>(Control);
    if (Button && Button->Cancel()) return Button;
  }
  return nullptr;
}

std::vector<TControl*> TForm::TabSequence() const {
  std::vector<TControl*> Sequence;
  std::copy_if(FControls.begin(), FControls.end(), std::back_inserter(Sequence),
               [](const TControl* Control) { return Control->TabStop(); });
  // A stable sort keeps placement order for equal values: A(1), B(0), C(1) come out as B, A, C.
  std::stable_sort(Sequence.begin(), Sequence.end(),
                   [](const TControl* A, const TControl* B) { return A->TabOrder() < B->TabOrder(); });
  return Sequence;
}

void TForm::HandleNeeded() {
  if (Peer()) return;
  if (!Application) throw Exception(u"A form needs an application to show a window");
  CreatePeer(Application->Backend(), nullptr);
}

std::unique_ptr<ui::IControlPeer> TForm::MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer*) {
  // Decided once, when the peer is made. CreateForm names the main form only after its constructor
  // returns, so a form shown inside its constructor does not count as main here.
  const bool TaskBarButton = IsMainForm() && Application->MainFormOnTaskBar();
  return Factory.CreateFormPeer(*this, TaskBarButton);
}

void TForm::PushState() {
  ui::IFormPeer& FormPeerRef = *FormPeer();
  FormPeerRef.SetCaption(Caption());
  FormPeerRef.SetColor(FColor);
  // The form's own peer must exist first, as each control's peer is made on it. The Tab sequence
  // follows the loop because it skips controls without a peer.
  for (TControl* Control : FControls) Control->CreatePeer(Application->Backend(), &FormPeerRef);
  UpdateTabSequence();
}

void TForm::BoundsChanged() {
  const TSize Client{ClientWidth(), ClientHeight()};
  for (TControl* Control : FControls) Control->ParentResized(Client);
}

void TForm::FontChanged() {
  for (TControl* Control : FControls) Control->ParentFontChanged(Font());
}

void TForm::CaptionChanged() {
  if (FormPeer()) FormPeer()->SetCaption(Caption());
}

void TForm::PeerResized(int AClientWidth, int AClientHeight) {
  // A form's bounds hold its client width and height, so the reported size is stored as it stands.
  ApplyBounds({Left(), Top(), AClientWidth, AClientHeight}, false);
}

void TForm::PeerMoved(int ALeft, int ATop) { ApplyBounds({ALeft, ATop, ClientWidth(), ClientHeight()}, false); }

void TForm::PeerCloseRequested() { Close(); }

void TForm::InsertControl(TControl* Control) { FControls.push_back(Control); }

void TForm::RemoveControl(TControl* Control) noexcept {
  std::erase(FControls, Control);
  if (FormPeer() && !ComponentState().Contains(csDestroying)) UpdateTabSequence();
}

void TForm::ControlInserted(TControl* Control) {
  // Without a window there is nothing to do yet: PushState makes the peers of all placed controls
  // later.
  if (!FormPeer()) return;
  Control->CreatePeer(Application->Backend(), FormPeer());
  UpdateTabSequence();
}

void TForm::UpdateTabSequence() {
  if (!FormPeer()) return;
  std::vector<ui::IControlPeer*> Peers;
  for (TControl* Control : TabSequence())
    if (Control->Peer()) Peers.push_back(Control->Peer());
  FormPeer()->SetTabSequence(Peers);
}

bool TForm::IsMainForm() const noexcept { return Application && Application->MainForm() == this; }
