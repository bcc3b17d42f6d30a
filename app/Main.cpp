// app/Main.cpp - the tester's window: its controls and its handlers.
#include "app/Main.h"

#include <algorithm>
#include <utility>

#include "app/QorStrings.h"
#include "app/QorWin32.h"
#include "hid/HidControllerClass.h"
#include "platform/LastErrorCause.h"
#include "rtl/Utf16.h"
#include "winapi/WideString.h"
#include "winapi/Windows.h"

TFrmMain* FrmMain = nullptr;

namespace {

// The label's text for the bytes of a report: the bytes up to the first zero, as the caption is
// passed on as zero-terminated text, converted through the system's ANSI code page.
std::u16string AnsiCaption(const std::string& Bytes) {
  const int Length = static_cast<int>(std::find(Bytes.begin(), Bytes.end(), '\0') - Bytes.begin());
  if (Length == 0) return {};
  std::u16string Text(static_cast<std::size_t>(Length), u'\0');
  const int Converted = MultiByteToWideChar(CP_ACP, 0, Bytes.data(), Length, winapi::WBuf(Text.data()), Length);
  Text.resize(static_cast<std::size_t>(std::max(Converted, 0)));
  return Text;
}

// The system's text for the last error, with the cause beside it where the system keeps one
// (platform/LastErrorCause.h), before the text's final line break.
std::u16string LastErrorMsg() {
  std::u16string Text = GetHelpMsg(static_cast<int>(GetLastError()));
  const std::string Cause = platform::LastErrorCause();
  if (Cause.empty()) return Text;
  std::size_t End = Text.size();
  while (End > 0 && (Text[End - 1] == u'\r' || Text[End - 1] == u'\n')) --End;
  Text.insert(End, u" (" + Utf8ToUtf16(Cause) + u")");
  return Text;
}

}  // namespace

TFrmMain::TFrmMain(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"FrmMain");
  SetCaption(u"Marvik HID Tester");
  SetClientSize(1330, 612);
  SetColor(clBtnFace);
  SetFont(TFont{u"Tahoma", -11, DefaultCharset, clWindowText});
  SetPosition(poScreenCenter);
  CreateControls();
  BindHandlers();
  FCheckOutWatched = [this](THidDevice*& HidDev) {
    return FHidCtl->CheckOutByID(HidDev, WatchedVendorID, WatchedProductID);
  };
}

// The controllers go first, while the fields that their last events use still exist: stopping a
// read thread may run its last report through ReadBuffer, which takes FCS.
TFrmMain::~TFrmMain() {
  for (int I = ComponentCount() - 1; I >= 0; --I)
    if (auto* Controller = dynamic_cast<THidDeviceController*>(Components(I))) delete Controller;
  FHidCtl = nullptr;
  FKlvHid = nullptr;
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

void TFrmMain::SetOnReportShown(TReportShown OnShown) { FOnReportShown = std::move(OnShown); }

void TFrmMain::SetCheckOutWatched(TCheckOutWatched CheckOut) {
  FCheckOutWatched = [this, CheckOut = std::move(CheckOut)](THidDevice*& HidDev) { return CheckOut(*FHidCtl, HidDev); };
}

void TFrmMain::Log(const std::u16string& Text) { MmoDev->Lines().Add(Text); }

void TFrmMain::BtnCreateClick(TObject*) {
  Log(u"I: BtnCreateClick");
  Log(u"E: GetLastError: " + GetHelpMsg(static_cast<int>(GetLastError())));
  // The section made by an earlier press is no longer used: it goes.
  FCS = std::make_unique<TCriticalSection>();
  try {
    // Owned by the window, as an earlier controller is: that one keeps running until the window goes.
    FHidCtl = new THidDeviceController(this, MakeEvent<&TFrmMain::HidDeviceCreateError>(this), TNotifyEvent());
  } catch (const Exception& E) {
    Log(u"E: Create HID DeviceController; ErrorMessage:\t" + E.Message());
  }
}

void TFrmMain::BtnOnDeviceChangeClick(TObject*) {
  Log(u"I: BtnOnDeviceChangeClick. HidCtl existing=" + iif(FHidCtl != nullptr, u"true", u"false"));
  // A new handler makes the controller rescan at once, and so usually runs HidCtlDeviceChange now.
  if (FHidCtl) FHidCtl->SetOnDeviceChange(MakeEvent<&TFrmMain::HidCtlDeviceChange>(this));
}

void TFrmMain::BtnEnumerateClick(TObject*) {
  Log(u"I: EnumerateStart----");
  if (FHidCtl) {
    FHidCtl->SetOnEnumerate(MakeEvent<&TFrmMain::HidDeviceEnumerate>(this));
    FHidCtl->Enumerate();
  }
  Log(u"I: EnumerateFinish----");
}

void TFrmMain::BtnReadBufferClick(TObject*) {
  Log(u"I: ReadBufferClick; FDevOK=" + iif(FDevOK, u"true. ReadBuffer=Enabled.", u"false. ReadBuffer=Disabled."));
  // Setting the same handler again leaves a running read thread as it is.
  if (FDevOK) FKlvHid->SetOnData(MakeEvent<&TFrmMain::ReadBuffer>(this));
}

void TFrmMain::ChbHandledClick(TObject*) { Log(u"I: Handled=" + iif(ChbHandled->Checked(), u"true", u"false")); }

void TFrmMain::ChbRetryCreateClick(TObject*) {
  Log(u"I: RetryCreate=" + iif(ChbRetryCreate->Checked(), u"true", u"false"));
}

// The device is not checked in first: freeing its controller takes care of it.
void TFrmMain::BtnCloseClick(TObject*) {
  delete std::exchange(FHidCtl, nullptr);
  Close();
}

void TFrmMain::ApplicationEventsException(TObject*, const Exception& E) {
  Log(u"E: ApplicationException. Message: " + E.Message());
}

// Each run closes the watched device and checks it out anew, whichever device came or went.
void TFrmMain::HidCtlDeviceChange(TObject*) {
  // Freeing gives the object back: the controller puts a fresh one in its place while the interface
  // is attached, keeping its data handler.
  delete std::exchange(FKlvHid, nullptr);
  try {
    FDevOK = FHidCtl && FCheckOutWatched(FKlvHid);
  } catch (const Exception&) {
    // The check-out may have raised before or after it set FKlvHid: FDevOK claims the device only
    // when FKlvHid holds one, so "4. ReadBuffer" never acts on a device that is not there.
    FDevOK = FKlvHid != nullptr;
    Log(u"E: HID DeviceChange; ErrorMessage:\t" + LastErrorMsg());
  }
  Log(u"I: KLVCheckOutByID: " + iif(FDevOK, u"true", u"false"));
}

void TFrmMain::HidDeviceCreateError(THidDeviceController*, THidPnPInfo* PnPInfo, bool& Handled,
                                    bool& RetryCreate) {
  // The labels are 43 characters long, so that the values start in one column.
  const std::u16string Text =
      u"E: HID DeviceCreateError; Message        : " + PnPInfo->DevicePath() +
      u"\r\nE: HID DeviceCreateError; ClassDescr     : " + PnPInfo->ClassDescr() +
      u"\r\nE: HID DeviceCreateError; ClassGUID      : " + PnPInfo->ClassGUID() +
      u"\r\nE: HID DeviceCreateError; DeviceDescr    : " + PnPInfo->DeviceDescr() +
      u"\r\nE: HID DeviceCreateError; FriendlyName   : " + PnPInfo->FriendlyName() +
      u"\r\nE: HID DeviceCreateError; Mfg            : " + PnPInfo->Mfg() +
      u"\r\nE: HID DeviceCreateError; Driver         : " + PnPInfo->Driver() +
      u"\r\nE: HID DeviceCreateError; Characteristics: " + PnPInfo->Characteristics() +
      u"\r\nE: HID DeviceCreateError; Enumeratorname : " + PnPInfo->EnumeratorName() +
      u"\r\nE: HID DeviceCreateError; LocationInfo   : " + PnPInfo->LocationInfo() +
      u"\r\nE: HID DeviceCreateError; PhysDevObjName : " + PnPInfo->PhysDevObjName() +
      u"\r\nE: HID DeviceCreateError; Service        : " + PnPInfo->Service() +
      u"\r\nE: GetLastError                          : " + LastErrorMsg();
  Log(Text);
  // Read at each call: the boxes may have changed since the last one.
  Handled = ChbHandled->Checked();
  RetryCreate = ChbRetryCreate->Checked();
}

bool TFrmMain::HidDeviceEnumerate(THidDevice* HidDev, int) {
  try {
    const std::u16string Product = HidDev->ProductName();
    const std::u16string ProductID = IntToStr(HidDev->Attributes().ProductID);
    const std::u16string Vendor = HidDev->VendorName();
    Log(u"I: " + Product + u"\t" + ProductID + u"\t" + Vendor);
    return true;
  } catch (...) {
    Log(u"E: EnumerateError");
    return false;
  }
}

// Runs on the main thread: the read thread hands each report over and waits.
void TFrmMain::ReadBuffer(THidDevice* HidDev, std::uint8_t, const void* Data, std::uint16_t Size) {
  const std::string Report = Size > 0 ? std::string(static_cast<const char*>(Data), Size) : std::string();
  if (!HidDev) {
    Log(u"E: ReadBuffer. HidDev not assigned.");
    return;
  }
  std::string Shown;
  std::u16string Caption;
  {
    TCriticalSectionLock Lock(*FCS);
    FRcvBuf = Report.substr(0, ShownReportBytes);
    LblBuffer->SetCaption(AnsiCaption(FRcvBuf));
    if (FOnReportShown) {
      Shown = FRcvBuf;
      Caption = LblBuffer->Caption();
    }
  }
  if (FOnReportShown) FOnReportShown(Caption, Shown);
}
