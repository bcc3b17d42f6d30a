// ui/WindowBackend.cpp - the window backend chosen by the build (MARVIK_UI_BACKEND_*).
#include "ui/WindowBackend.h"

#if defined(MARVIK_UI_BACKEND_QT)
#include "ui/qt/Qt.h"
#elif defined(MARVIK_UI_BACKEND_WIN32)
#include "ui/win32/Win32.h"
#else
#error "marvik_ui_window is built with one MARVIK_UI_BACKEND_* definition"
#endif

namespace ui {

IPeerFactory& WindowBackend() {
#if defined(MARVIK_UI_BACKEND_QT)
  return qt::Factory();
#else
  return win32::Factory();
#endif
}

}  // namespace ui
