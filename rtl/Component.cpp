// rtl/Component.cpp - TComponent: ownership, name and component state.
#include "rtl/Component.h"

#include <algorithm>

#include "rtl/Exception.h"

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError::IndexOutOfBounds(Index);
  return FComponents[static_cast<std::size_t>(Index)];
}

void TComponent::Loading() { FComponentState.Include(csLoading); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* Component : FComponents) Component->Destroying();
}

void TComponent::InsertComponent(TComponent* Component) {
  FComponents.push_back(Component);
  Component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* Component) {
  Component->FOwner = nullptr;
  std::erase(FComponents, Component);
}

// Newest first. Each component leaves the list before it is deleted, so its destructor finds no
// owner, and a component whose destructor frees a sibling finds the list consistent.
void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Component = FComponents.back();
    RemoveComponent(Component);
    Component->Destroying();
    delete Component;
  }
}
