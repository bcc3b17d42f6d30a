// ui/win32/DefaultBackend.cpp - makes the Win32 backend the program's backend.
//
// Kept in a file of its own: a program that links another backend before this library takes that
// backend's ui::Backend(), and this file is then not linked in.
#include "ui/win32/Win32.h"

ui::IPeerFactory& ui::Backend() { return ui::win32::Factory(); }
