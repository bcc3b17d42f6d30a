// ui/Form.h - TForm, a top-level window with controls on it.
//
// A form has no frame of its own in this framework: Left and Top place the window, and Width and
// Height are the size of its client area, where the controls are (ClientWidth and ClientHeight say
// so explicitly). The window exists from the first Show (or HandleNeeded) on; before that the form
// and its controls are plain objects that can be configured and examined.
//
// Closing the application's main form terminates the application, whose message loop then returns;
// the form and everything it owns are freed with the application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Event.h"
#include "ui/Control.h"
#include "ui/Keys.h"
#include "ui/Styles.h"

class TButton;

namespace ui {
class IFormPeer;
}

class TForm : public TControl {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  using TControl::Caption;
  using TControl::SetCaption;

  [[nodiscard]] int ClientWidth() const noexcept { return Width(); }
  [[nodiscard]] int ClientHeight() const noexcept { return Height(); }
  void SetClientWidth(int Value) { SetWidth(Value); }
  void SetClientHeight(int Value) { SetHeight(Value); }
  void SetClientSize(int AWidth, int AHeight) { SetBounds(Left(), Top(), AWidth, AHeight); }

  [[nodiscard]] TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);

  [[nodiscard]] TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }

  // Set by a button with a ModalResult when it is clicked. Only a modal loop would act on it.
  [[nodiscard]] TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  [[nodiscard]] bool Visible() const noexcept { return FVisible; }
  void Show();
  void Hide();
  // Hides the form; closing the application's main form terminates the application.
  void Close();

  // A key the form handles before any control: Esc clicks the cancel button. Returns whether the
  // key was handled.
  bool DialogKey(TKey Key);
  // The button whose Cancel() is set, or null.
  [[nodiscard]] TButton* CancelButton() const;

  // The controls placed on the form, in the order they were placed.
  [[nodiscard]] const std::vector<TControl*>& Controls() const noexcept { return FControls; }
  // The focusable controls in the order the Tab key visits them.
  [[nodiscard]] std::vector<TControl*> TabSequence() const;

  // Makes the window and the peers of all controls, if not done yet.
  void HandleNeeded();
  [[nodiscard]] ui::IFormPeer* FormPeer() const noexcept;

  // Called by the backend when the user resized, moved or asked to close the window.
  void PeerResized(int AClientWidth, int AClientHeight);
  void PeerMoved(int ALeft, int ATop);
  void PeerCloseRequested();

  // Used by TControl::SetParent.
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control) noexcept;
  void ControlInserted(TControl* Control);
  void UpdateTabSequence();

protected:
  std::unique_ptr<ui::IControlPeer> MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) override;
  void PushState() override;
  void BoundsChanged() override;
  void FontChanged() override;
  void CaptionChanged() override;

private:
  [[nodiscard]] bool IsMainForm() const noexcept;

  std::vector<TControl*> FControls;
  TColor FColor = clBtnFace;
  TPosition FPosition = poDesigned;
  TModalResult FModalResult = mrNone;
  bool FVisible = false;
};
