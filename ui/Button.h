// ui/Button.h - TButton, a push button.
//
// Click() is what a press does, whether by mouse, keyboard, the form's Esc handling or code: the
// button hands its ModalResult to its form, then raises OnClick.
#pragma once

#include "rtl/Event.h"
#include "ui/Control.h"
#include "ui/Styles.h"

namespace ui {
class IButtonPeer;
}

class TButton : public TControl {
public:
  explicit TButton(TComponent* AOwner);

  using TControl::Caption;
  using TControl::SetCaption;

  // The cancel button of its form: Esc presses it.
  [[nodiscard]] bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }

  [[nodiscard]] TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  [[nodiscard]] const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(const TNotifyEvent& Value) { FOnClick = Value; }

  virtual void Click();

  [[nodiscard]] bool TabStop() const noexcept override { return true; }

protected:
  std::unique_ptr<ui::IControlPeer> MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) override;
  void PushState() override;
  void CaptionChanged() override;

private:
  [[nodiscard]] ui::IButtonPeer* ButtonPeer() const noexcept;

  bool FCancel = false;
  TModalResult FModalResult = mrNone;
  TNotifyEvent FOnClick;
};
