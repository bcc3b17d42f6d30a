// ui/qt/QtPeers.cpp - the Qt peers of buttons, check boxes, labels and memos, and the factory.
#include "ui/qt/QtPeers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <cstdlib>

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/qt/Qt.h"

namespace ui::qt {

// Converts colours and fonts to Qt's types and wraps Qt's child widgets as peers. Control runs
// both ways: the framework's setters change the widget, and the widget's signals reach the control
// through lambdas that call it inside Guarded. The memo's change signal also fires for the
// program's own updates, so that peer raises a flag around them. The factory places each child in
// its form peer's widget, so the form peer has to exist first, and Qt needs its QApplication
// before any widget.
QColor ToQColor(TColor Color) {
  if (!IsSystemColor(Color)) {
    const auto Rgb = static_cast<std::uint32_t>(Color);
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. Reading it as
    // Qt's own packed RGB would swap red and blue.
    return QColor(static_cast<int>(Rgb & 0xFF), static_cast<int>((Rgb >> 8) & 0xFF),
                  static_cast<int>((Rgb >> 16) & 0xFF));
  }
  // The palette is read at each call and the result is a fixed colour, so a later palette change
  // shows only once the colour is set again.
  const QPalette Palette = QApplication::palette();
  switch (SystemColorIndex(Color)) {
    case SystemColorIndex(clWindow):
      return Palette.color(QPalette::Base);
    case SystemColorIndex(clWindowText):
      return Palette.color(QPalette::WindowText);
    case SystemColorIndex(clBtnFace):
      return Palette.color(QPalette::Button);
    // System colours without a case above all become the window background.
    default:
      return Palette.color(QPalette::Window);
  }
}

// Carries over name and height only; TQtChildPeer::SetFont applies the font's colour through the
// palette.
QFont ToQFont(const TFont& Font) {
  QFont Result(ToQString(Font.Name));
  // Heights 13 and -13 both give 13 pixels. Zero is skipped, since Qt accepts only positive pixel
  // sizes, and leaves the default size.
  if (Font.Height != 0) Result.setPixelSize(std::abs(Font.Height));
  return Result;
}

namespace {

class TQtButtonPeer final : public TQtChildPeer<IButtonPeer, QPushButton> {
public:
  TQtButtonPeer(TButton& Button, QWidget* Parent) : TQtChildPeer(Parent) {
    // An auto-default button would take Return as a click; with this off, the key can travel on to
    // the form's widget and its DialogKey.
    W().setAutoDefault(false);
    // The widget is also the connection's context, so the lambda and its reference to Button go
    // when the widget does. Until then the button must stay alive.
    QObject::connect(&W(), &QPushButton::clicked, &W(),
                     [&Button] { Guarded(&Button, [&Button] { Button.Click(); }); });
  }
  void SetCaption(const std::u16string& Caption) override { W().setText(ToQString(Caption)); }
};

class TQtCheckBoxPeer final : public TQtChildPeer<ICheckBoxPeer, QCheckBox> {
public:
  // clicked() is emitted for the user's toggles only, not for setChecked().
  TQtCheckBoxPeer(TCheckBox& CheckBox, QWidget* Parent) : TQtChildPeer(Parent) {
    QObject::connect(&W(), &QCheckBox::clicked, &W(), [&CheckBox](bool Checked) {
      Guarded(&CheckBox, [&CheckBox, Checked] { CheckBox.PeerChecked(Checked); });
    });
  }
  void SetCaption(const std::u16string& Caption) override { W().setText(ToQString(Caption)); }
  void SetChecked(bool Checked) override { W().setChecked(Checked); }
};

class TQtLabelPeer final : public TQtChildPeer<ILabelPeer, QLabel> {
public:
  // By default Qt guesses the format, and a caption that looks like markup would lose its tags and
  // appear formatted.
  explicit TQtLabelPeer(QWidget* Parent) : TQtChildPeer(Parent) { W().setTextFormat(Qt::PlainText); }
  void SetCaption(const std::u16string& Caption) override { W().setText(ToQString(Caption)); }
  [[nodiscard]] std::optional<TSize> TextSize() const override {
    // Measures the font and text the widget has now, so SetFont and SetCaption must come first.
    // Line breaks count as spaces, giving the height of one line.
    const QSize Size = QFontMetrics(W().font()).size(Qt::TextSingleLine, W().text());
    return TSize{Size.width(), Size.height()};
  }
};

class TQtMemoPeer final : public TQtChildPeer<IMemoPeer, QPlainTextEdit> {
public:
  TQtMemoPeer(TMemo& Memo, QWidget* Parent) : TQtChildPeer(Parent) {
    // Tab moves to the next control instead of typing a tab character, which keeps the form's Tab
    // order working through a memo.
    W().setTabChangesFocus(true);
    QObject::connect(&W(), &QPlainTextEdit::textChanged, &W(), [this, &Memo] {
      // Qt emits the signal during the change itself, so the flag is still up for an update made
      // by the program.
      if (FUpdating) return;
      Guarded(&Memo, [this, &Memo] { Memo.PeerTextChanged(FromQString(W().toPlainText())); });
    });
  }

  void SetLines(const std::vector<std::u16string>& Lines) override {
    const TUpdate Update(*this);
    W().setPlainText(Joined(Lines));
    ScrollToEnd();
  }

  void AppendLines(int FirstIndex, std::span<const std::u16string> Lines) override {
    // An empty Qt document still contains one empty block. Inserting a new block there would leave
    // a blank line on top, so the first lines replace the content. Returning here also keeps two
    // TUpdate guards from overlapping.
    if (FirstIndex == 0) {
      SetLines({Lines.begin(), Lines.end()});
      return;
    }
    const TUpdate Update(*this);
    // A separate cursor, so appending does not overwrite what the user has selected.
    QTextCursor Cursor(W().document());
    Cursor.movePosition(QTextCursor::End);
    // Opens the line that the new text goes into: appending c and d to a and b opens a third line
    // for c, and the line break in the joined text opens a fourth for d.
    Cursor.insertBlock();
    Cursor.insertText(Joined(Lines));
    ScrollToEnd();
  }

  void SetOptions(const TMemoOptions& Options) override {
    W().setLineWrapMode(Options.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool Vertical = Options.ScrollBars == ssVertical || Options.ScrollBars == ssBoth;
    const bool Horizontal = Options.ScrollBars == ssHorizontal || Options.ScrollBars == ssBoth;
    W().setVerticalScrollBarPolicy(Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    W().setHorizontalScrollBarPolicy(Horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    W().setReadOnly(Options.ReadOnly);
  }

private:
  // Raises FUpdating for its own lifetime and lowers it even when an exception passes. It does not
  // nest, as the inner guard's end would lower the flag for the outer one, and it needs a named
  // variable, because a temporary would end at once.
  struct TUpdate {
    explicit TUpdate(TQtMemoPeer& Peer) : FPeer(Peer) { FPeer.FUpdating = true; }
    ~TUpdate() { FPeer.FUpdating = false; }
    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;
    TQtMemoPeer& FPeer;
  };

  // Breaks go between lines, not after the last: three lines get two breaks. No lines and one
  // empty line both give empty text.
  static QString Joined(std::span<const std::u16string> Lines) {
    QString Text;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      if (I > 0) Text += QChar(u'\n');
      Text += ToQString(Lines[I]);
    }
    return Text;
  }

  // A log is read at its end.
  void ScrollToEnd() { W().verticalScrollBar()->setValue(W().verticalScrollBar()->maximum()); }

  bool FUpdating = false;
};

class TQtFactory final : public IPeerFactory {
public:
  std::unique_ptr<IPump> CreatePump(TApplication& App) override { return CreateQtPump(App); }
  std::unique_ptr<IFormPeer> CreateFormPeer(TForm& Form, bool TaskBarButton) override {
    return CreateQtFormPeer(Form, TaskBarButton);
  }
  std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& Button, IFormPeer& Parent) override {
    return std::make_unique<TQtButtonPeer>(Button, ParentWidget(Parent));
  }
  std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox, IFormPeer& Parent) override {
    return std::make_unique<TQtCheckBoxPeer>(CheckBox, ParentWidget(Parent));
  }
  std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel&, IFormPeer& Parent) override {
    // A label reports no user action, so its peer is not given the control.
    return std::make_unique<TQtLabelPeer>(ParentWidget(Parent));
  }
  std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& Memo, IFormPeer& Parent) override {
    return std::make_unique<TQtMemoPeer>(Memo, ParentWidget(Parent));
  }
};

}  // namespace

IPeerFactory& Factory() {
  static TQtFactory Instance;
  return Instance;
}

QWidget* WidgetOf(const TControl& Control) {
  // A control without a peer and a peer of another backend both end as null here.
  auto* Peer = dynamic_cast<TQtWidgetPeer*>(Control.Peer());
  return Peer ? Peer->Widget() : nullptr;
}

// The reference cast throws std::bad_cast for a form peer of another backend, where WidgetOf would
// return null.
QWidget* ParentWidget(IFormPeer& Parent) { return dynamic_cast<TQtWidgetPeer&>(Parent).Widget(); }

}  // namespace ui::qt
