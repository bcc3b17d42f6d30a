// ui/Control.h - TControl, the base of everything placed on a form.
//
// A control is a component: its owner frees it. Its parent is the form that shows it (usually also
// its owner). The control holds its properties itself; while its form has a window it also has a
// peer on the platform, to which it passes every change. So a control can be built, configured and
// tested before, and without, any window.
#pragma once

#include <memory>
#include <string>

#include "rtl/Component.h"
#include "ui/Geometry.h"
#include "ui/Graphics.h"

class TForm;

namespace ui {
class IControlPeer;
class IFormPeer;
class IPeerFactory;
}  // namespace ui

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  [[nodiscard]] TForm* Parent() const noexcept { return FParent; }
  // Places the control on AParent (null takes it off). The anchors then measure from AParent's
  // client area as it is now.
  void SetParent(TForm* AParent);

  [[nodiscard]] int Left() const noexcept { return FBounds.Left; }
  [[nodiscard]] int Top() const noexcept { return FBounds.Top; }
  [[nodiscard]] int Width() const noexcept { return FBounds.Width; }
  [[nodiscard]] int Height() const noexcept { return FBounds.Height; }
  [[nodiscard]] const TBounds& BoundsRect() const noexcept { return FBounds; }
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  [[nodiscard]] TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors Value);

  // The position in the form's Tab sequence: controls are visited by increasing TabOrder, equal
  // values in the order they were placed on the form. Only controls with TabStop() take part.
  [[nodiscard]] int TabOrder() const noexcept { return FTabOrder; }
  void SetTabOrder(int Value);
  [[nodiscard]] virtual bool TabStop() const noexcept { return false; }

  // The control's font. While ParentFont() is true it follows its form's font; SetFont gives the
  // control a font of its own.
  [[nodiscard]] const TFont& Font() const noexcept { return FFont; }
  void SetFont(const TFont& Value);
  [[nodiscard]] bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool Value);

  [[nodiscard]] ui::IControlPeer* Peer() const noexcept { return FPeer.get(); }

  // Used by the form: makes the peer on the form's window and passes it every property.
  void CreatePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer);
  void DestroyPeer() noexcept;
  // Used by the form: its client area changed size.
  void ParentResized(TSize Client);
  // Used by the form: its font changed.
  void ParentFontChanged(const TFont& ParentFontValue);
  // Used by the form when it goes away before the control does.
  void ParentDestroyed() noexcept { FParent = nullptr; }

protected:
  virtual std::unique_ptr<ui::IControlPeer> MakePeer(ui::IPeerFactory& Factory, ui::IFormPeer* ParentPeer) = 0;
  // Passes the properties of the derived class to a new peer (the base passes bounds and font).
  virtual void PushState() {}
  virtual void BoundsChanged() {}
  virtual void FontChanged() {}

  [[nodiscard]] const std::u16string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::u16string& Value);
  virtual void CaptionChanged() {}

  // Moves the control without making the new bounds the anchors' reference. PushToPeer is false
  // when the peer itself reported the change.
  void ApplyBounds(const TBounds& Value, bool PushToPeer = true);
  // The current client size of the parent (0 by 0 without a parent).
  [[nodiscard]] TSize ParentClientSize() const noexcept;

private:
  void SetOriginBounds(const TBounds& Value);

  TForm* FParent = nullptr;
  TBounds FBounds;
  TBounds FAnchorOrigin;     // the bounds the anchors measure from
  TSize FAnchorClient;       // the parent's client size when FAnchorOrigin was set
  TAnchors FAnchors = DefaultAnchors;
  int FTabOrder = 0;
  TFont FFont;
  bool FParentFont = true;
  std::u16string FCaption;
  std::unique_ptr<ui::IControlPeer> FPeer;
};
