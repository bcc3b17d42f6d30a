// ui/qt/QtFormPeer.cpp - a form as a top-level QWidget.
//
// The widget reports the user's resizing, moving and closing to the form, and handles Esc as the
// form's dialog key: key events the focused control leaves unhandled reach the form's widget.
// Closing by the title bar does not close the widget itself: the form decides (TForm::Close hides it).
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/qt/QtPeers.h"

namespace ui::qt {

namespace {

class TQtFormWidget final : public QWidget {
public:
  explicit TQtFormWidget(TForm& Form) : FForm(Form) {}

protected:
  void closeEvent(QCloseEvent* Event) override {
    Event->ignore();
    Guarded(&FForm, [this] { FForm.PeerCloseRequested(); });
  }
  void resizeEvent(QResizeEvent* Event) override {
    const QSize Size = Event->size();
    Guarded(&FForm, [this, Size] { FForm.PeerResized(Size.width(), Size.height()); });
  }
  void moveEvent(QMoveEvent*) override {
    const QPoint Pos = pos();
    Guarded(&FForm, [this, Pos] { FForm.PeerMoved(Pos.x(), Pos.y()); });
  }
  void keyPressEvent(QKeyEvent* Event) override {
    const TKey Key = Event->key() == Qt::Key_Escape ? vkEscape : Event->key() == Qt::Key_Return ? vkReturn : 0;
    bool Handled = false;
    if (Key != 0) Guarded(&FForm, [this, Key, &Handled] { Handled = FForm.DialogKey(Key); });
    if (Handled)
      Event->accept();
    else
      QWidget::keyPressEvent(Event);
  }

private:
  TForm& FForm;
};

class TQtFormPeer final : public IFormPeer, public TQtWidgetPeer {
public:
  // A top-level QWidget always has its own task-bar button, so TaskBarButton needs nothing here.
  explicit TQtFormPeer(TForm& Form) : FWidget(new TQtFormWidget(Form)) { FWidget->setAutoFillBackground(true); }
  ~TQtFormPeer() override { delete FWidget; }
  TQtFormPeer(const TQtFormPeer&) = delete;
  TQtFormPeer& operator=(const TQtFormPeer&) = delete;

  [[nodiscard]] QWidget* Widget() const override { return FWidget; }

  void SetBounds(const TBounds& Bounds) override {
    FWidget->move(Bounds.Left, Bounds.Top);
    FWidget->resize(Bounds.Width, Bounds.Height);
  }
  void SetFont(const TFont& Font) override { FWidget->setFont(ToQFont(Font)); }
  void SetCaption(const std::u16string& Caption) override { FWidget->setWindowTitle(ToQString(Caption)); }
  void SetColor(TColor Color) override {
    QPalette Palette = FWidget->palette();
    Palette.setColor(QPalette::Window, ToQColor(Color));
    FWidget->setPalette(Palette);
  }

  void Show(TPosition Position) override {
    if (!FShownBefore && Position == poScreenCenter) Centre();
    FShownBefore = true;
    FWidget->show();
    FWidget->activateWindow();
  }
  void Hide() override { FWidget->hide(); }

  void SetTabSequence(std::span<IControlPeer* const> Peers) override {
    QWidget* Previous = nullptr;
    for (IControlPeer* Peer : Peers) {
      QWidget* Next = dynamic_cast<TQtWidgetPeer&>(*Peer).Widget();
      Next->setFocusPolicy(Qt::StrongFocus);
      if (Previous) QWidget::setTabOrder(Previous, Next);
      Previous = Next;
    }
  }

private:
  void Centre() {
    QScreen* Screen = FWidget->screen() ? FWidget->screen() : QGuiApplication::primaryScreen();
    if (!Screen) return;
    const QRect Area = Screen->availableGeometry();
    FWidget->move(Area.x() + (Area.width() - FWidget->width()) / 2,
                  Area.y() + (Area.height() - FWidget->height()) / 2);
  }

  TQtFormWidget* FWidget;
  bool FShownBefore = false;
};

}  // namespace

std::unique_ptr<IFormPeer> CreateQtFormPeer(TForm& Form, bool) { return std::make_unique<TQtFormPeer>(Form); }

}  // namespace ui::qt
