// ui/qt/QtConvert.h - internal: text, colours and fonts between the framework and Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>
#include <string_view>

#include "ui/Graphics.h"

namespace ui::qt {

inline QString ToQString(std::u16string_view Text) {
  return QString(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
}

inline std::u16string FromQString(const QString& Text) {
  return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), static_cast<std::size_t>(Text.size()));
}

// An RGB colour as it is; a system colour as the application palette's nearest role.
QColor ToQColor(TColor Color);

// The font's family and pixel size (the absolute height: a negative height is the character height,
// which is what Qt's pixel size measures).
QFont ToQFont(const TFont& Font);

}  // namespace ui::qt
