// ui/qt/DefaultBackend.cpp - makes the Qt backend the program's backend.
//
// Kept in a file of its own: a program that links another backend before this library takes that
// backend's ui::Backend(), and this file is then not linked in.
#include "ui/qt/Qt.h"

ui::IPeerFactory& ui::Backend() { return ui::qt::Factory(); }
