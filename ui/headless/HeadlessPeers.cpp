// ui/headless/HeadlessPeers.cpp - the headless peers and their factory.
#include "ui/headless/HeadlessPeers.h"

#include <stdexcept>

#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/headless/Headless.h"

namespace ui::headless {

// Builds the headless peers and holds those of their methods that do more than store one value.
// The factory ties each new peer to the control it stands for; the form peer passed along with a
// child control goes unused, as there is no window to nest the child in. Memo and form peers check
// or work out a value before recording it, and showing a form can also report a new position back
// to it.
std::unique_ptr<IPump> CreateHeadlessPump(TApplication& App);

void THeadlessMemoPeer::AppendLines(int FirstIndex, std::span<const std::u16string> Value) {
  // Lines can only be added at the end: with 3 lines held, FirstIndex 3 is accepted, while 2 or 4
  // throws before anything changes.
  if (FirstIndex != static_cast<int>(Lines.size())) throw std::logic_error("memo lines appended out of place");
  Lines.insert(Lines.end(), Value.begin(), Value.end());
}

THeadlessFormPeer::THeadlessFormPeer(TForm& Form, bool ATaskBarButton)
    : THeadlessPeer(Form), TaskBarButton(ATaskBarButton) {}

void THeadlessFormPeer::Show(TPosition Position) {
  Visible = true;
  // Position counts on the first showing only, so a form hidden and shown again stays where it
  // was.
  if (ShownBefore) return;
  ShownBefore = true;
  if (Position != poScreenCenter) return;
  // An 800 by 600 form lands at 560, 240; one wider than the screen gets a negative Left.
  const int NewLeft = (HeadlessScreenSize.Width - Bounds.Width) / 2;
  const int NewTop = (HeadlessScreenSize.Height - Bounds.Height) / 2;
  Bounds.Left = NewLeft;
  Bounds.Top = NewTop;
  // The cast holds because the constructor accepts only a TForm. Bounds is updated first, so the
  // form's handler already finds the new position recorded.
  static_cast<TForm&>(Control).PeerMoved(NewLeft, NewTop);
}

void THeadlessFormPeer::SetTabSequence(std::span<IControlPeer* const> Peers) {
  TabSequence.clear();
  // A cast across to the recording base; a peer of another backend makes it throw std::bad_cast.
  for (IControlPeer* Peer : Peers) TabSequence.push_back(&dynamic_cast<TShownState&>(*Peer).Control);
}

namespace {

class THeadlessFactory final : public IPeerFactory {
public:
  std::unique_ptr<IPump> CreatePump(TApplication& App) override { return CreateHeadlessPump(App); }
  std::unique_ptr<IFormPeer> CreateFormPeer(TForm& Form, bool TaskBarButton) override {
    return std::make_unique<THeadlessFormPeer>(Form, TaskBarButton);
  }
  std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& Button, IFormPeer&) override {
    return std::make_unique<THeadlessButtonPeer>(Button);
  }
  std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox, IFormPeer&) override {
    return std::make_unique<THeadlessCheckBoxPeer>(CheckBox);
  }
  std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& Label, IFormPeer&) override {
    return std::make_unique<THeadlessLabelPeer>(Label);
  }
  std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& Memo, IFormPeer&) override {
    return std::make_unique<THeadlessMemoPeer>(Memo);
  }
};

}  // namespace

IPeerFactory& Factory() {
  static THeadlessFactory Instance;
  return Instance;
}

}  // namespace ui::headless
