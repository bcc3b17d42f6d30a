// ui/headless/DefaultBackend.cpp - makes the headless backend the program's backend.
//
// Kept in a file of its own: a program that links another backend before this library takes that
// backend's ui::Backend(), and this file is then not linked in.
#include "ui/headless/Headless.h"

ui::IPeerFactory& ui::Backend() { return ui::headless::Factory(); }
