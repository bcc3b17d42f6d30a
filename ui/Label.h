// ui/Label.h - TLabel, a line of text on a form.
//
// With AutoSize (the default) the label takes the size its caption needs in its font, as far as the
// backend measures text; the headless backend does not, and the label keeps the size it was given.
// Growing keeps the left and top edges where they are.
#pragma once

#include "ui/Control.h"

namespace ui {
class ILabelPeer;
}

class TLabel : public TControl {
public:
  explicit TLabel(TComponent* AOwner);

  using TControl::Caption;
  using TControl::SetCaption;

  [[nodiscard]] bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);

protected:
  std::unique_ptr<ui::IControlPeer> MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) override;
  void PushState() override;
  void CaptionChanged() override;
  void FontChanged() override;

private:
  [[nodiscard]] ui::ILabelPeer* LabelPeer() const noexcept;
  void AdjustSize();

  bool FAutoSize = true;
};
