// ui/WindowBackend.h - the backend of the tester's window, as this build chose it.
//
// The build picks one window backend (the cache option MARVIK_UI_BACKEND: Qt 6 Widgets or native
// Win32 controls) and links it into marvik_ui_window; a program with a window asks for it here:
//
//   TApplication App(ui::WindowBackend());
//
// Tests and the console front end name their backend themselves (ui/headless/Headless.h).
#pragma once

#include "ui/Peers.h"

namespace ui {

IPeerFactory& WindowBackend();

}  // namespace ui
