// hid/Controller.cpp - THidDeviceController: construction, destruction, messages and the setters.
//
// The controller binds the device-setup and HID class services for as long as it lives, owns the
// device objects in FList and counts them. New device objects take their polling delay, thread
// sleep time and data and unplug handlers from it, and changing one of those defaults reaches every
// device that still follows it.
#include "hid/ControllerWindow.h"
#include "platform/Hid.h"
#include "platform/SetupApi.h"

namespace {

// The published HID device interface class {4D1E55B2-F16F-11CF-88CB-001111000030}, for when the HID
// class services cannot be bound to ask them.
constexpr GUID HidInterfaceClassGuid = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

constexpr int32_t DefaultThreadSleepTime = 100;  // milliseconds
constexpr char16_t ControllerVersion[] = u"1.0.35";

// The lParam of the controller's own first message: its scan always ends with OnDeviceChange.
constexpr LPARAM FirstScanLParam = -1;

}  // namespace

THidDeviceController::THidDeviceController(TComponent* AOwner)
    : THidDeviceController(AOwner, nullptr, nullptr) {}

THidDeviceController::THidDeviceController(TComponent* AOwner,
                                           THidDeviceCreateError AOnHidCtlDeviceCreateError,
                                           TNotifyEvent AOnDeviceChange)
    : TBaseComponent(AOwner) {
  MARVIK_ON_MAIN_THREAD();
  FDevThreadSleepTime = DefaultThreadSleepTime;
  FVersion = ControllerVersion;
  if (LoadSetupApi()) LoadHid();
  // Stored as they are: the handler's setter would scan, and the constructor never scans.
  FOnDeviceChange = AOnDeviceChange;
  FOnDeviceCreateError = AOnHidCtlDeviceCreateError;
  if (!IsHidLoaded()) {
    FHidGuid = HidInterfaceClassGuid;
    return;
  }
  HidD_GetHidGuid(&FHidGuid);
  // The first scan runs when this thread's message loop dispatches the window's first message.
  FWindow = std::make_unique<THiddenWindow>(*this);
  FHWnd = FWindow->Handle();
  if (FHWnd) PostMessageW(FHWnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, FirstScanLParam);
}

THidDeviceController::~THidDeviceController() {
  MARVIK_ON_MAIN_THREAD();
  // Before anything else, so that messages and setters see that the destruction has begun.
  Destroying();
  // One more scan when a handler was set; its failure must not stop the destruction.
  try {
    SetOnDeviceChange(nullptr);
  } catch (...) {
  }
  // Devices that still had the controller's unplug handler lose it before they are unplugged below.
  SetOnDeviceUnplug(nullptr);
  FOnEnumerate = nullptr;
  const bool HidLoaded = IsHidLoaded();
  if (HidLoaded) {
    FWindow.reset();
    FHWnd = nullptr;
  }
  // The read threads stop while the controller and every device are whole: a report a thread holds
  // still reaches its handler, which may look at the controller and its devices or check its device in.
  for (std::size_t I = 0; I < FList.size(); ++I) FList[I]->StopThread();
  // Each device forgets its controller first, so that its destructor leaves FList alone. Lent
  // devices are unplugged: only an unplug handler set on the device itself can still fire.
  for (THidDevice* Device : FList) {
    Device->FMyController = nullptr;
    if (Device->FIsCheckedOut) Device->DoUnplug();
    delete Device;
  }
  FList.clear();
  THidDeviceReadThread::FreeRetired(true);
  if (HidLoaded) UnloadSetupApi();
  UnloadHid();
}

void THidDeviceController::EventPipe(TMessage& Msg) {
  if (!ComponentState().Contains(csDestroying) && Msg.Msg == WM_DEVICECHANGE &&
      Msg.WParam == DBT_DEVNODES_CHANGED && !FInDeviceChange) {
    FLParam = Msg.LParam;
    FInDeviceChange = true;
    try {
      DeviceChange();
    } catch (...) {
      FInDeviceChange = false;
      throw;
    }
    FInDeviceChange = false;
  }
  Msg.Result = DefWindowProcW(FHWnd, Msg.Msg, Msg.WParam, Msg.LParam);
}

void THidDeviceController::SetOnDeviceChange(TNotifyEvent Notifier) {
  MARVIK_ON_MAIN_THREAD();
  if (Notifier == FOnDeviceChange) return;
  FOnDeviceChange = Notifier;
  if (!ComponentState().Contains(csLoading)) DeviceChange();
}

// Devices whose own delay is still the old default follow the change; the device's setter ignores
// values outside its range, and such a device keeps its value and follows no further changes.
void THidDeviceController::SetDevPollingDelayTime(int32_t DevTime) {
  MARVIK_ON_MAIN_THREAD();
  if (DevTime == FDevPollingDelayTime) return;
  for (THidDevice* Device : FList)
    if (Device->FPollingDelayTime == FDevPollingDelayTime) Device->SetPollingDelayTime(DevTime);
  FDevPollingDelayTime = DevTime;
}

void THidDeviceController::SetDevThreadSleepTime(int32_t DevTime) {
  MARVIK_ON_MAIN_THREAD();
  if (DevTime == FDevThreadSleepTime) return;
  for (THidDevice* Device : FList)
    if (Device->FThreadSleepTime == FDevThreadSleepTime) Device->SetThreadSleepTime(DevTime);
  FDevThreadSleepTime = DevTime;
}

// Through the device's setter, which starts or stops its read thread.
void THidDeviceController::SetOnDeviceData(THidDataEvent DataEvent) {
  MARVIK_ON_MAIN_THREAD();
  if (DataEvent == FOnDeviceData) return;
  for (THidDevice* Device : FList)
    if (Device->FOnData == FOnDeviceData) Device->SetOnData(DataEvent);
  FOnDeviceData = DataEvent;
}

void THidDeviceController::SetOnDeviceDataError(THidDataErrorEvent DataErrorEvent) {
  MARVIK_ON_MAIN_THREAD();
  if (DataErrorEvent == FOnDeviceDataError) return;
  for (THidDevice* Device : FList)
    if (Device->FOnDataError == FOnDeviceDataError) Device->FOnDataError = DataErrorEvent;
  FOnDeviceDataError = DataErrorEvent;
}

void THidDeviceController::SetOnDeviceUnplug(THidPlugEvent Unplugger) {
  MARVIK_ON_MAIN_THREAD();
  if (Unplugger == FOnDeviceUnplug) return;
  for (THidDevice* Device : FList)
    if (Device->FOnUnplug == FOnDeviceUnplug) Device->FOnUnplug = Unplugger;
  FOnDeviceUnplug = Unplugger;
}
