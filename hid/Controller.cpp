// hid/Controller.cpp - THidDeviceController: its data, its defaults and how it passes them on.
//
// The controller owns the device objects in FList and counts them; new device objects take their
// polling delay, thread sleep time and data and unplug handlers from it, and changing one of those
// defaults reaches every device that still follows it. Device-change tracking (binding the services,
// the hidden window, the scan) and the check-out, check-in and counting operations build on this.
#include "hid/HidControllerClass.h"

namespace {

// The published HID device interface class {4D1E55B2-F16F-11CF-88CB-001111000030}.
constexpr GUID HidInterfaceClassGuid = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

constexpr int32_t DefaultThreadSleepTime = 100;  // milliseconds
constexpr char16_t ControllerVersion[] = u"1.0.35";

}  // namespace

THidDeviceController::THidDeviceController(TComponent* AOwner)
    : THidDeviceController(AOwner, nullptr, nullptr) {}

THidDeviceController::THidDeviceController(TComponent* AOwner,
                                           THidDeviceCreateError AOnHidCtlDeviceCreateError,
                                           TNotifyEvent AOnDeviceChange)
    : TBaseComponent(AOwner) {
  FDevThreadSleepTime = DefaultThreadSleepTime;
  FVersion = ControllerVersion;
  // Stored as they are: the handler setter would rescan, and nothing is scanned here.
  FOnDeviceChange = AOnDeviceChange;
  FOnDeviceCreateError = AOnHidCtlDeviceCreateError;
  // The interface class the HID class services name is the published one; it is taken from the
  // services themselves once the controller binds them together with its device-change tracking.
  FHidGuid = HidInterfaceClassGuid;
}

THidDeviceController::~THidDeviceController() {
  // Before anything else, so that the component state says the destruction has begun.
  Destroying();
  // NOT YET HERE, with the device-change tracking: clearing OnDeviceChange through its setter (one
  // more scan when a handler was set), releasing the hidden window, and after the devices are freed,
  // giving back the service bindings.
  // Devices that still had the controller's unplug handler lose it before they are unplugged below.
  SetOnDeviceUnplug(nullptr);
  FOnEnumerate = nullptr;
  // Each device forgets its controller first, so that its destructor leaves FList alone. Lent
  // devices are unplugged: only an unplug handler set on the device itself can still fire.
  for (THidDevice* Device : FList) {
    Device->FMyController = nullptr;
    if (Device->FIsCheckedOut) Device->DoUnplug();
    delete Device;
  }
  FList.clear();
}

// Devices whose own delay is still the old default follow the change; the device's setter ignores
// values outside its range, and such a device keeps its value and follows no further changes.
void THidDeviceController::SetDevPollingDelayTime(int32_t DevTime) {
  if (DevTime == FDevPollingDelayTime) return;
  for (THidDevice* Device : FList)
    if (Device->FPollingDelayTime == FDevPollingDelayTime) Device->SetPollingDelayTime(DevTime);
  FDevPollingDelayTime = DevTime;
}

void THidDeviceController::SetDevThreadSleepTime(int32_t DevTime) {
  if (DevTime == FDevThreadSleepTime) return;
  for (THidDevice* Device : FList)
    if (Device->FThreadSleepTime == FDevThreadSleepTime) Device->SetThreadSleepTime(DevTime);
  FDevThreadSleepTime = DevTime;
}

// Through the device's setter, which starts or stops its read thread.
void THidDeviceController::SetOnDeviceData(THidDataEvent DataEvent) {
  if (DataEvent == FOnDeviceData) return;
  for (THidDevice* Device : FList)
    if (Device->FOnData == FOnDeviceData) Device->SetOnData(DataEvent);
  FOnDeviceData = DataEvent;
}

void THidDeviceController::SetOnDeviceDataError(THidDataErrorEvent DataErrorEvent) {
  if (DataErrorEvent == FOnDeviceDataError) return;
  for (THidDevice* Device : FList)
    if (Device->FOnDataError == FOnDeviceDataError) Device->FOnDataError = DataErrorEvent;
  FOnDeviceDataError = DataErrorEvent;
}

void THidDeviceController::SetOnDeviceUnplug(THidPlugEvent Unplugger) {
  if (Unplugger == FOnDeviceUnplug) return;
  for (THidDevice* Device : FList)
    if (Device->FOnUnplug == FOnDeviceUnplug) Device->FOnUnplug = Unplugger;
  FOnDeviceUnplug = Unplugger;
}
