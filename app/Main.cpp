// app/Main.cpp - the tester's window: its controls and its handlers.
#include "app/Main.h"

#include "app/QorStrings.h"

TFrmMain* FrmMain = nullptr;

TFrmMain::TFrmMain(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"FrmMain");
  SetCaption(u"Marvik HID Tester");
  SetClientSize(1330, 612);
  SetColor(clBtnFace);
  SetFont(TFont{u"Tahoma", -11, DefaultCharset, clWindowText});
  SetPosition(poScreenCenter);
  CreateControls();
  BindHandlers();
}

TFrmMain::~TFrmMain() {
  if (FrmMain == this) FrmMain = nullptr;
}

void TFrmMain::CreateControls() {
  const auto Place = [this](TControl* Control, int Left, int Top, int Width, int Height) {
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(this);
  };

  BtnCreate = new TButton(this);
  BtnCreate->SetName(u"BtnCreate");
  BtnCreate->SetCaption(u"1. Create");
  BtnCreate->SetTabOrder(0);
  Place(BtnCreate, 20, 20, 120, 25);

  BtnClose = new TButton(this);
  BtnClose->SetName(u"BtnClose");
  BtnClose->SetCaption(u"Close");
  BtnClose->SetAnchors({akRight, akBottom});
  BtnClose->SetCancel(true);
  BtnClose->SetModalResult(mrCancel);
  BtnClose->SetTabOrder(4);
  Place(BtnClose, 1222, 579, 100, 25);

  BtnOnDeviceChange = new TButton(this);
  BtnOnDeviceChange->SetName(u"BtnOnDeviceChange");
  BtnOnDeviceChange->SetCaption(u"2. OnDeviceChange");
  BtnOnDeviceChange->SetTabOrder(1);
  Place(BtnOnDeviceChange, 20, 51, 120, 25);

  BtnReadBuffer = new TButton(this);
  BtnReadBuffer->SetName(u"BtnReadBuffer");
  BtnReadBuffer->SetCaption(u"4. ReadBuffer");
  BtnReadBuffer->SetTabOrder(3);
  Place(BtnReadBuffer, 20, 113, 120, 25);

  Label1 = new TLabel(this);
  Label1->SetName(u"Label1");
  Label1->SetCaption(u"Buffer");
  Label1->SetAnchors({akLeft, akBottom});
  Place(Label1, 20, 528, 30, 13);

  LblBuffer = new TLabel(this);
  LblBuffer->SetName(u"LblBuffer");
  LblBuffer->SetCaption(u"...");
  LblBuffer->SetAnchors({akLeft, akBottom});
  Place(LblBuffer, 20, 550, 12, 13);

  BtnEnumerate = new TButton(this);
  BtnEnumerate->SetName(u"BtnEnumerate");
  BtnEnumerate->SetCaption(u"3. Enumerate");
  BtnEnumerate->SetTabOrder(2);
  Place(BtnEnumerate, 20, 82, 120, 25);

  MmoDev = new TMemo(this);
  MmoDev->SetName(u"MmoDev");
  MmoDev->SetAnchors({akLeft, akTop, akRight, akBottom});
  MmoDev->SetFont(TFont{u"Consolas", -11, DefaultCharset, clWindowText});
  MmoDev->SetScrollBars(ssVertical);
  MmoDev->SetWordWrap(true);
  MmoDev->SetReadOnly(false);
  MmoDev->SetTabOrder(5);
  Place(MmoDev, 146, 20, 1176, 493);

  ChbHandled = new TCheckBox(this);
  ChbHandled->SetName(u"ChbHandled");
  ChbHandled->SetCaption(u"Handled");
  ChbHandled->SetChecked(true);
  ChbHandled->SetTabOrder(6);
  Place(ChbHandled, 20, 147, 97, 17);

  ChbRetryCreate = new TCheckBox(this);
  ChbRetryCreate->SetName(u"ChbRetryCreate");
  ChbRetryCreate->SetCaption(u"RetryCreate");
  ChbRetryCreate->SetChecked(false);
  ChbRetryCreate->SetTabOrder(7);
  Place(ChbRetryCreate, 20, 166, 97, 17);

  ApplicationEvents = new TApplicationEvents(this);
  ApplicationEvents->SetName(u"ApplicationEvents");
}

// After the initial states: a check box set while loading raises no handler.
void TFrmMain::BindHandlers() {
  BtnCreate->SetOnClick(MakeEvent<&TFrmMain::BtnCreateClick>(this));
  BtnOnDeviceChange->SetOnClick(MakeEvent<&TFrmMain::BtnOnDeviceChangeClick>(this));
  BtnEnumerate->SetOnClick(MakeEvent<&TFrmMain::BtnEnumerateClick>(this));
  BtnReadBuffer->SetOnClick(MakeEvent<&TFrmMain::BtnReadBufferClick>(this));
  ChbHandled->SetOnClick(MakeEvent<&TFrmMain::ChbHandledClick>(this));
  ChbRetryCreate->SetOnClick(MakeEvent<&TFrmMain::ChbRetryCreateClick>(this));
  BtnClose->SetOnClick(MakeEvent<&TFrmMain::BtnCloseClick>(this));
  ApplicationEvents->SetOnException(MakeEvent<&TFrmMain::ApplicationEventsException>(this));
}

void TFrmMain::Log(const std::u16string& Text) { MmoDev->Lines().Add(Text); }

void TFrmMain::BtnCreateClick(TObject*) {
  // The controller's actions come with the controller (hid/HidControllerClass.h).
}

void TFrmMain::BtnOnDeviceChangeClick(TObject*) {
  // The controller's actions come with the controller (hid/HidControllerClass.h).
}

void TFrmMain::BtnEnumerateClick(TObject*) {
  // The controller's actions come with the controller (hid/HidControllerClass.h).
}

void TFrmMain::BtnReadBufferClick(TObject*) {
  // The controller's actions come with the controller (hid/HidControllerClass.h).
}

void TFrmMain::ChbHandledClick(TObject*) { Log(u"I: Handled=" + iif(ChbHandled->Checked(), u"true", u"false")); }

void TFrmMain::ChbRetryCreateClick(TObject*) {
  Log(u"I: RetryCreate=" + iif(ChbRetryCreate->Checked(), u"true", u"false"));
}

void TFrmMain::BtnCloseClick(TObject*) {
  // Freeing the controller in FHidCtl first comes with the controller (hid/HidControllerClass.h).
  Close();
}

void TFrmMain::ApplicationEventsException(TObject*, const Exception& E) {
  Log(u"E: ApplicationException. Message: " + E.Message());
}
