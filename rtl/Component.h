// rtl/Component.h - TComponent, an object with an owner, a name and a component state.
//
// Components form ownership trees: a component created with an owner is freed by that owner, so a
// form frees its controls and its controllers, and a controller its helpers, without any code of
// their own. The owner keeps its components in creation order; one freed earlier leaves the list.
//
// Destruction order. C++ runs the derived destructor before the base one, so csDestroying, which the
// base destructor sets, would come too late for a derived destructor. The rule:
//   - a derived destructor whose work depends on csDestroying (handlers that must stop reacting,
//     setters that must not rescan) calls Destroying() as its first statement;
//   - an owner calls Destroying() on each owned component before deleting it, and Destroying() marks
//     the whole subtree, so owned components see csDestroying in their own destructors;
//   - ~TComponent calls Destroying() too, then frees the owned components, newest first, and finally
//     leaves its own owner's list.
// A component is used from one thread (the main thread); nothing here is locked.
#pragma once

#include <string>
#include <vector>

#include "rtl/ComponentState.h"
#include "rtl/Object.h"

class TComponent : public TObject {
public:
  // AOwner may be null: the creator then frees the component.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  [[nodiscard]] TComponent* Owner() const noexcept { return FOwner; }
  [[nodiscard]] int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  // The owned component at Index (0 = oldest); throws EListError outside 0..ComponentCount()-1.
  [[nodiscard]] TComponent* Components(int Index) const;

  [[nodiscard]] const std::u16string& Name() const noexcept { return FName; }
  void SetName(const std::u16string& Value) { FName = Value; }

  [[nodiscard]] TComponentState ComponentState() const noexcept { return FComponentState; }

  // Sets csLoading: the component's properties are being restored.
  void Loading();
  // Clears csLoading once the properties are in place. Overrides do their deferred work after
  // calling the base.
  virtual void Loaded();

  // Sets csDestroying on this component and every component it owns, directly or not. Calling it
  // again does nothing.
  void Destroying();

private:
  void InsertComponent(TComponent* Component);
  void RemoveComponent(TComponent* Component);
  void DestroyComponents();

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::u16string FName;
  TComponentState FComponentState;
};
