// ui/qt/Qt.h - the Qt backend: forms as Qt 6 Widgets.
//
// Each control becomes the matching widget (QPushButton, QCheckBox, QLabel, QPlainTextEdit, a
// QWidget for the form). The pump is Qt's event loop; a QSocketNotifier on the main thread's winapi
// queue and a queued call for TThread::Synchronize wake-ups bring the framework's other work into it.
// The first pump creates the QApplication if the program has none.
#pragma once

#include "ui/Peers.h"

class QWidget;
class TControl;

namespace ui::qt {

IPeerFactory& Factory();

// The widget that shows Control; null while its form has no window.
[[nodiscard]] QWidget* WidgetOf(const TControl& Control);

}  // namespace ui::qt
