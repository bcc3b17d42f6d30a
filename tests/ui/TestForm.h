// tests/ui/TestForm.h - helpers of the UI suites: an event recorder and a form with one of each control.
#pragma once

#include <string>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/Object.h"
#include "ui/Application.h"
#include "ui/ApplicationEvents.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Memo.h"

// Records the events it receives; Throw* handlers raise what their names say.
class TRecorder : public TObject {
public:
  std::vector<TObject*> Senders;
  std::vector<std::u16string> Exceptions;

  void Record(TObject* Sender) { Senders.push_back(Sender); }
  void RecordException(TObject*, const Exception& E) { Exceptions.push_back(E.Message()); }
  void ThrowException(TObject*) { throw Exception(u"boom"); }
  void ThrowAbort(TObject*) { Abort(); }
  void ThrowStd(TObject*) { throw std::runtime_error("standard failure"); }
  void ThrowInt(TObject*) { throw 42; }
};

// A form with a button, a cancel button, a check box, a label and a memo, all recording.
class TTestForm : public TForm {
public:
  explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption(u"Test form");
    SetClientSize(400, 300);
    Button = Place(new TButton(this), {10, 10, 80, 25});
    Button->SetCaption(u"Press");
    CancelBtn = Place(new TButton(this), {310, 265, 80, 25});
    CancelBtn->SetCaption(u"Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetAnchors({akRight, akBottom});
    CheckBox = Place(new TCheckBox(this), {10, 45, 80, 17});
    CheckBox->SetCaption(u"Option");
    Label = Place(new TLabel(this), {10, 270, 30, 13});
    Label->SetCaption(u"Label");
    Label->SetAnchors({akLeft, akBottom});
    Memo = Place(new TMemo(this), {100, 10, 290, 240});
    Memo->SetAnchors({akLeft, akTop, akRight, akBottom});
    Memo->SetScrollBars(ssVertical);
    Button->SetOnClick(TNotifyEvent::Bind<&TRecorder::Record>(&Recorder));
    CancelBtn->SetOnClick(TNotifyEvent::Bind<&TRecorder::Record>(&Recorder));
    CheckBox->SetOnClick(TNotifyEvent::Bind<&TRecorder::Record>(&Recorder));
  }

  TRecorder Recorder;
  TButton* Button;
  TButton* CancelBtn;
  TCheckBox* CheckBox;
  TLabel* Label;
  TMemo* Memo;

private:
  template <class C>
  C* Place(C* Control, TBounds Bounds) {
    Control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
    Control->SetParent(this);
    return Control;
  }
};
