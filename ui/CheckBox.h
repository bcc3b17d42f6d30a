// ui/CheckBox.h - TCheckBox, a box the user checks and unchecks.
//
// OnClick is raised on every change of state: when the user toggles the box and when code sets
// Checked to a different value. Setting the value it already has raises nothing.
#pragma once

#include "rtl/Event.h"
#include "ui/Control.h"

namespace ui {
class ICheckBoxPeer;
}

class TCheckBox : public TControl {
public:
  explicit TCheckBox(TComponent* AOwner);

  using TControl::Caption;
  using TControl::SetCaption;

  [[nodiscard]] bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool Value);

  [[nodiscard]] const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(const TNotifyEvent& Value) { FOnClick = Value; }

  [[nodiscard]] bool TabStop() const noexcept override { return true; }

  // Called by the backend: the user changed the state, which the peer already shows.
  void PeerChecked(bool Value);

protected:
  virtual void Click();
  std::unique_ptr<ui::IControlPeer> MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) override;
  void PushState() override;
  void CaptionChanged() override;

private:
  [[nodiscard]] ui::ICheckBoxPeer* CheckBoxPeer() const noexcept;

  bool FChecked = false;
  TNotifyEvent FOnClick;
};
