// ui/qt/QtPeers.h - internal: the Qt peers.
//
// Every peer owns one widget and forwards user actions to its control through ui::Guarded, so no
// exception leaves a Qt slot or event handler. Programmatic changes are shown without being
// reported back (the widgets' user-only signals, or a guard flag).
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/Peers.h"
#include "ui/qt/QtConvert.h"

class TForm;

namespace ui::qt {

// What every Qt peer offers the backend: its widget.
class TQtWidgetPeer {
public:
  virtual ~TQtWidgetPeer() = default;
  [[nodiscard]] virtual QWidget* Widget() const = 0;
};

// A peer whose widget is a child of its form's widget.
template <class Interface, class WidgetClass>
class TQtChildPeer : public Interface, public TQtWidgetPeer {
public:
  explicit TQtChildPeer(QWidget* Parent) : FWidget(new WidgetClass(Parent)) { FWidget->show(); }
  ~TQtChildPeer() override { delete FWidget.data(); }
  TQtChildPeer(const TQtChildPeer&) = delete;
  TQtChildPeer& operator=(const TQtChildPeer&) = delete;

  [[nodiscard]] QWidget* Widget() const override { return FWidget.data(); }

  void SetBounds(const TBounds& Bounds) override {
    FWidget->setGeometry(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
  }
  void SetFont(const TFont& Font) override {
    FWidget->setFont(ToQFont(Font));
    QPalette Palette = FWidget->palette();
    const QColor Color = ToQColor(Font.Color);
    Palette.setColor(QPalette::WindowText, Color);
    Palette.setColor(QPalette::ButtonText, Color);
    Palette.setColor(QPalette::Text, Color);
    FWidget->setPalette(Palette);
  }

protected:
  [[nodiscard]] WidgetClass& W() const { return *FWidget; }

private:
  QPointer<WidgetClass> FWidget;  // the parent's destruction may delete it first
};

// The widget of a form peer, for its children.
QWidget* ParentWidget(IFormPeer& Parent);

std::unique_ptr<IFormPeer> CreateQtFormPeer(TForm& Form, bool TaskBarButton);
std::unique_ptr<IPump> CreateQtPump(TApplication& App);

}  // namespace ui::qt
