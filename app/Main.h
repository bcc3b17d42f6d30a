// app/Main.h - TFrmMain, the tester's window, and its one instance FrmMain.
//
// The window has four numbered buttons that drive the HID device controller step by step, two check
// boxes that answer the controller's create-error question, a label showing the last input report,
// "Close", and the log: every step, event and error becomes a line in MmoDev, "I: " for information
// and "E: " for errors. Exceptions that no handler catches reach ApplicationEventsException and are
// logged too, instead of an error dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtl/CriticalSection.h"
#include "ui/ApplicationEvents.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Memo.h"

class THidDeviceController;
class THidDevice;
class THidPnPInfo;

class TFrmMain : public TForm {
public:
  // The controls, in their declaration order. The form owns them.
  TButton* BtnCreate;
  TButton* BtnClose;
  TButton* BtnOnDeviceChange;
  TButton* BtnReadBuffer;
  TLabel* Label1;
  TLabel* LblBuffer;
  TButton* BtnEnumerate;
  TMemo* MmoDev;
  TCheckBox* ChbHandled;
  TCheckBox* ChbRetryCreate;
  TApplicationEvents* ApplicationEvents;

  // Creates the controls with their properties, then binds the handlers, so that setting the initial
  // states writes nothing to the log.
  explicit TFrmMain(TComponent* AOwner);
  ~TFrmMain() override;

  // The actions.
  void BtnCreateClick(TObject* Sender);
  void BtnOnDeviceChangeClick(TObject* Sender);
  void BtnEnumerateClick(TObject* Sender);
  void BtnReadBufferClick(TObject* Sender);
  void ChbHandledClick(TObject* Sender);
  void ChbRetryCreateClick(TObject* Sender);
  void BtnCloseClick(TObject* Sender);

  // The application's exception hook: logs the exception as one line.
  void ApplicationEventsException(TObject* Sender, const Exception& E);

  // Bound at run time to the controller's and the device's events.
  void HidCtlDeviceChange(TObject* Sender);
  void HidDeviceCreateError(THidDeviceController* Controller, THidPnPInfo* PnPInfo, bool& Handled,
                            bool& RetryCreate);
  bool HidDeviceEnumerate(THidDevice* HidDev, int Idx);
  void ReadBuffer(THidDevice* HidDev, std::uint8_t ReportID, const void* Data, std::uint16_t Size);

  // How the device-change handler checks the watched device out of the controller; without a call,
  // CheckOutByID with the two IDs below.
  using TCheckOutWatched = std::function<bool(THidDeviceController& Controller, THidDevice*& HidDev)>;
  void SetCheckOutWatched(TCheckOutWatched CheckOut);

  // Called by the data handler after each report it showed, with the label's caption and the bytes
  // behind it (FCS released), for a front end that writes every report: the label itself changes
  // only when its text does, and two reports may well show the same text.
  using TReportShown = std::function<void(const std::u16string& Caption, const std::string& Shown)>;
  void SetOnReportShown(TReportShown OnShown);

  // The watched device, which the device-change handler checks out.
  static constexpr std::int32_t WatchedVendorID = 1240;    // 0x04D8
  static constexpr std::int32_t WatchedProductID = 65042;  // 0xFE12
  // The most of a report that the label shows.
  static constexpr std::size_t ShownReportBytes = 64;

protected:
  bool FDevOK = false;                         // the watched device is checked out
  std::unique_ptr<TCriticalSection> FCS;       // guards FRcvBuf and LblBuffer's caption
  THidDeviceController* FHidCtl = nullptr;     // the controller; owned by the form
  THidDevice* FKlvHid = nullptr;               // the checked-out watched device, or none
  std::string FRcvBuf;                         // the first 64 bytes of the last input report

  // The device-change handler's check-out of the watched device from FHidCtl: CheckOutByID. Kept
  // apart so that a test can make the check-out raise.
  std::function<bool(THidDevice*& HidDev)> FCheckOutWatched;
  TReportShown FOnReportShown;

private:
  void CreateControls();
  void BindHandlers();
  // Appends one entry to the log; line breaks in Text give several lines.
  void Log(const std::u16string& Text);
};

extern TFrmMain* FrmMain;
