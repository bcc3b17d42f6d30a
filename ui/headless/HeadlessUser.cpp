// ui/headless/HeadlessUser.cpp - what the headless peers show, and the user's simulated actions.
#include <stdexcept>

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Form.h"
#include "ui/Memo.h"
#include "ui/headless/Headless.h"
#include "ui/headless/HeadlessPeers.h"

namespace ui::headless {

namespace {

// Reads the peers' records for a test and plays the user's actions on them. Both go through
// PeerOf, which casts the control's peer to the recording class asked for, or to the common
// TShownState. An action fetches the peer, changes its record where a real widget would change
// itself, and then tells the control inside Guarded. A missing peer therefore throws directly to
// the caller, outside Guarded.
template <class PeerClass = TShownState>
PeerClass& PeerOf(const TControl& Control) {
  // The cast gives null for a missing peer as well as for one of another class, so a single test
  // covers both.
  auto* Peer = dynamic_cast<PeerClass*>(Control.Peer());
  if (!Peer) throw std::logic_error("the control has no headless peer: show its form first");
  return *Peer;
}

}  // namespace

TBounds ShownBounds(const TControl& Control) { return PeerOf(Control).Bounds; }
TFont ShownFont(const TControl& Control) { return PeerOf(Control).Font; }
std::u16string ShownCaption(const TControl& Control) { return PeerOf(Control).Caption; }
TColor ShownColor(const TForm& Form) { return PeerOf<THeadlessFormPeer>(Form).Color; }
bool ShownChecked(const TCheckBox& CheckBox) { return PeerOf<THeadlessCheckBoxPeer>(CheckBox).Checked; }
std::vector<std::u16string> ShownLines(const TMemo& Memo) { return PeerOf<THeadlessMemoPeer>(Memo).Lines; }
TMemoOptions ShownOptions(const TMemo& Memo) { return PeerOf<THeadlessMemoPeer>(Memo).Options; }
// Testing the peer first makes a form that was never shown answer false instead of throwing.
bool IsShown(const TForm& Form) { return Form.Peer() && PeerOf<THeadlessFormPeer>(Form).Visible; }
std::vector<const TControl*> ShownTabSequence(const TForm& Form) {
  return PeerOf<THeadlessFormPeer>(Form).TabSequence;
}
bool HasTaskBarButton(const TForm& Form) { return PeerOf<THeadlessFormPeer>(Form).TaskBarButton; }

void Click(TButton& Button) {
  // Called only for its exception: a click leaves nothing to record on a button.
  PeerOf(Button);
  Guarded(&Button, [&] { Button.Click(); });
}

void Click(TCheckBox& CheckBox) {
  auto& Peer = PeerOf<THeadlessCheckBoxPeer>(CheckBox);
  // The box flips before the control hears of it, as on screen: an unchecked box becomes true, and
  // PeerChecked receives true.
  Peer.Checked = !Peer.Checked;
  Guarded(&CheckBox, [&] { CheckBox.PeerChecked(Peer.Checked); });
}

void PressKey(TForm& Form, TKey Key) {
  PeerOf(Form);
  // DialogKey's result is dropped, so the caller cannot tell whether the form used the key.
  Guarded(&Form, [&] { Form.DialogKey(Key); });
}

void ResizeClient(TForm& Form, int ClientWidth, int ClientHeight) {
  auto& Peer = PeerOf<THeadlessFormPeer>(Form);
  // Left and Top stay as they are; only the size is the user's change here.
  Peer.Bounds.Width = ClientWidth;
  Peer.Bounds.Height = ClientHeight;
  Guarded(&Form, [&] { Form.PeerResized(ClientWidth, ClientHeight); });
}

void CloseByTitleBar(TForm& Form) {
  PeerOf(Form);
  // Visible is not touched here; it turns false only if the form answers by hiding its peer.
  Guarded(&Form, [&] { Form.PeerCloseRequested(); });
}

void EditText(TMemo& Memo, const std::u16string& Text) {
  auto& Peer = PeerOf<THeadlessMemoPeer>(Memo);
  // Empty text is recorded as no lines at all, without asking SplitMemoLines. The memo itself
  // receives the text unsplit.
  Peer.Lines = Text.empty() ? std::vector<std::u16string>{} : SplitMemoLines(Text);
  Guarded(&Memo, [&] { Memo.PeerTextChanged(Text); });
}

}  // namespace ui::headless
