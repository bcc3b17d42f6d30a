// ui/ApplicationEvents.cpp - TApplicationEvents.
#include "ui/ApplicationEvents.h"

// Registers the component with the application current at construction and, at destruction,
// unregisters it only if that application is still current.
TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner), FApplication(Application) {
  if (FApplication) FApplication->AddApplicationEvents(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (FApplication && Application == FApplication) FApplication->RemoveApplicationEvents(this);
}
