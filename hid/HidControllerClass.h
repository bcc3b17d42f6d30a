// hid/HidControllerClass.h - the HID device controller, its device objects and their shared types.
//
// The one public header of the HID unit. THidDeviceController keeps one THidDevice per HID device
// interface of the machine and lends them to the application; each THidDevice owns the interface's
// THidPnPInfo record, opens the device on demand and offers its identity, capabilities and the
// report, feature and usage operations of the HID class services. Everything here runs on the thread
// that created the controller (the main thread), except where a comment says otherwise.
//
// Conventions of the whole unit:
//   - Strings are UTF-16 (std::u16string). Buffer lengths are in bytes unless a comment says units.
//   - A handle that is not open holds INVALID_HANDLE_VALUE.
//   - Only constructors raise, and only EControllerError with one of the four messages below; every
//     other operation reports through a Boolean, a HIDP_STATUS_* code, 0 or an empty string.
//   - Getters return objects the device or record owns, without copying; do not keep them beyond the
//     owner's life.
//
// Tests reach the private state through THidControllerTestAccess, a class this library only names:
// the test suites define it to build devices for the present interfaces as the controller's scan does.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/Exception.h"
#include "rtl/NamedThread.h"
#include "rtl/Object.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "winapi/Windows.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/setupapi/SetupApiTypes.h"

class THidDevice;
class THidDeviceController;
class THidDeviceReadThread;
class THidPnPInfo;
class THidControllerTestAccess;

// ---- Messages and the exception of the unit -------------------------------------------------------

inline constexpr std::u16string_view SDirectHidDeviceCreation =
    u"Direct creation of a THidDevice object is not allowed";
inline constexpr std::u16string_view SDirectReadThreadCreation =
    u"Direct creation of a TDeviceReadThread object is not allowed";
inline constexpr std::u16string_view SDeviceCannotBeOpened = u"Device cannot be opened";
inline constexpr std::u16string_view SDeviceCannotBeIdentified = u"Device cannot be identified";

// Raised by the device's constructors (and the read thread's) with one of the messages above.
class EControllerError : public Exception {
public:
  explicit EControllerError(std::u16string_view Msg) : Exception(std::u16string(Msg)) {}
};

// ---- Shared types --------------------------------------------------------------------------------

// Handlers bound to an object (rtl/Event.h): assigned when the code part is set, equal only when
// object and code part are equal.
using THidEnumerateEvent = TEvent<bool(THidDevice* HidDev, int Idx)>;  // true: go on
using THidPlugEvent = TEvent<void(THidDevice* HidDev)>;
// One input report: ReportID is its first byte, Data points at the byte after it and Size counts the
// bytes from there. Data is valid only during the call.
using THidDataEvent =
    TEvent<void(THidDevice* HidDev, uint8_t ReportID, const void* Data, uint16_t Size)>;
using THidDataErrorEvent = TEvent<void(THidDevice* HidDev, uint32_t Error)>;
// Asked when no device object can be made for an interface. Handled true drops the error; then
// RetryCreate true tries again at once with the same record, false skips the interface.
using THidDeviceCreateError = TEvent<void(THidDeviceController* Controller, THidPnPInfo* PnPInfo,
                                          bool& Handled, bool& RetryCreate)>;
// A plain function, not bound to an object: true selects the device.
using THidCheckCallback = bool (*)(THidDevice* HidDev);

// The device's two overlapped file handles.
enum THidOpenExMode { omhRead = 0, omhWrite = 1 };

// The device's physical descriptor: 16-bit words, half as many as the descriptor has bytes.
using THidPhysicalDescriptor = std::vector<uint16_t>;

// The component base of the controller: an owner relation and the component state.
class TBaseComponent : public TComponent {
public:
  using TComponent::TComponent;
};

// ---- THidPnPInfo ---------------------------------------------------------------------------------

// One HID device interface as the device-setup services describe it: its path, the device instance
// handle of its device node, and 26 registry properties of that node, all read once by the public
// constructor (a scan may read them later, before anyone else sees the record). An absent property
// reads as an empty string, an empty list or 0; the record keeps no handle of the device-setup
// services.
class THidPnPInfo : public TObject {
public:
  // APnPHandle is the device information set the interface was found in, ADevData its device node's
  // record, ADevicePath its path; the set and the record are used only while the constructor runs.
  // Raises only when memory runs out.
  THidPnPInfo(HDEVINFO APnPHandle, const SP_DEVINFO_DATA& ADevData, const std::u16string& ADevicePath);
  ~THidPnPInfo() override;

  THidPnPInfo(const THidPnPInfo&) = delete;
  THidPnPInfo& operator=(const THidPnPInfo&) = delete;

  // The device instance handle of the interface's device node: equal for every interface of a node.
  [[nodiscard]] DWORD DeviceID() const noexcept { return FDeviceID; }
  [[nodiscard]] const std::u16string& DevicePath() const noexcept { return FDevicePath; }
  [[nodiscard]] DWORD Capabilities() const noexcept { return FCapabilities; }
  [[nodiscard]] const std::u16string& ClassDescr() const noexcept { return FClassDescr; }
  [[nodiscard]] const std::u16string& ClassGUID() const noexcept { return FClassGUID; }
  [[nodiscard]] const TStrings& CompatibleIDs() const { return GetCompatibleIDs(); }
  [[nodiscard]] DWORD ConfigFlags() const noexcept { return FConfigFlags; }
  [[nodiscard]] const std::u16string& DeviceDescr() const noexcept { return FDeviceDescr; }
  [[nodiscard]] const std::u16string& Driver() const noexcept { return FDriver; }
  [[nodiscard]] const std::u16string& FriendlyName() const noexcept { return FFriendlyName; }
  [[nodiscard]] const TStrings& HardwareID() const { return GetHardwareID(); }
  [[nodiscard]] const TStrings& LowerFilters() const { return GetLowerFilters(); }
  [[nodiscard]] const std::u16string& Mfg() const noexcept { return FMfg; }
  [[nodiscard]] const TStrings& UpperFilters() const { return GetUpperFilters(); }
  // The bus address as decimal text ("3").
  [[nodiscard]] const std::u16string& Address() const noexcept { return FAddress; }
  [[nodiscard]] DWORD BusNumber() const noexcept { return FBusNumber; }
  // The bus type GUID as text ("{EEAF37D0-1963-47C4-AA48-72476DB7CF49}").
  [[nodiscard]] const std::u16string& BusType() const noexcept { return FBusType; }
  // The device characteristics flags as hexadecimal text ("0x00000100").
  [[nodiscard]] const std::u16string& Characteristics() const noexcept { return FCharacteristics; }
  [[nodiscard]] DWORD DevType() const noexcept { return FDevType; }
  [[nodiscard]] const std::u16string& EnumeratorName() const noexcept { return FEnumeratorName; }
  [[nodiscard]] DWORD Exclusive() const noexcept { return FExclusive; }
  [[nodiscard]] DWORD LegacyBusType() const noexcept { return FLegacyBusType; }
  [[nodiscard]] const std::u16string& LocationInfo() const noexcept { return FLocationInfo; }
  [[nodiscard]] const std::u16string& PhysDevObjName() const noexcept { return FPhysDevObjName; }
  [[nodiscard]] const std::u16string& SecuritySDS() const noexcept { return FSecuritySDS; }
  [[nodiscard]] const std::u16string& Service() const noexcept { return FService; }
  [[nodiscard]] DWORD UINumber() const noexcept { return FUINumber; }
  [[nodiscard]] const std::u16string& UINumberFormat() const noexcept { return FUINumberFormat; }

private:
  friend class THidDeviceController;

  // The identity alone: for an interface whose object the scan will drop as a duplicate of an entry
  // it holds, so that nobody reads the rest unless ReadProperties fills it in; until then the list
  // properties must not be read.
  THidPnPInfo(DWORD ADeviceID, const std::u16string& ADevicePath);
  // Reads the 26 registry properties of the interface's device node from the set.
  void ReadProperties(HDEVINFO APnPHandle, const SP_DEVINFO_DATA& ADevData);
  [[nodiscard]] bool HasProperties() const noexcept { return FHasProperties; }

  [[nodiscard]] const TStrings& GetCompatibleIDs() const { return *FCompatibleIDs; }
  [[nodiscard]] const TStrings& GetHardwareID() const { return *FHardwareID; }
  [[nodiscard]] const TStrings& GetLowerFilters() const { return *FLowerFilters; }
  [[nodiscard]] const TStrings& GetUpperFilters() const { return *FUpperFilters; }

  static std::u16string GetRegistryPropertyString(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData,
                                                  DWORD Prop);
  static std::unique_ptr<TStringList> GetRegistryPropertyStringList(HDEVINFO PnPHandle,
                                                                    SP_DEVINFO_DATA& DevData,
                                                                    DWORD Prop);
  static DWORD GetRegistryPropertyDWord(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData, DWORD Prop);
  // The three properties whose data is not text, as text.
  static std::u16string GetRegistryPropertyNumberText(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData,
                                                      DWORD Prop, int HexDigits);
  static std::u16string GetRegistryPropertyGuidText(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData,
                                                    DWORD Prop);

  DWORD FDeviceID = 0;
  std::u16string FDevicePath;
  DWORD FCapabilities = 0;
  std::u16string FClassDescr;
  std::u16string FClassGUID;
  std::unique_ptr<TStringList> FCompatibleIDs;
  DWORD FConfigFlags = 0;
  std::u16string FDeviceDescr;
  std::u16string FDriver;
  std::u16string FFriendlyName;
  std::unique_ptr<TStringList> FHardwareID;
  std::unique_ptr<TStringList> FLowerFilters;
  std::u16string FMfg;
  std::unique_ptr<TStringList> FUpperFilters;
  std::u16string FAddress;
  DWORD FBusNumber = 0;
  std::u16string FBusType;
  std::u16string FCharacteristics;
  DWORD FDevType = 0;
  std::u16string FEnumeratorName;
  DWORD FExclusive = 0;
  DWORD FLegacyBusType = 0;
  std::u16string FLocationInfo;
  std::u16string FPhysDevObjName;
  std::u16string FSecuritySDS;
  std::u16string FService;
  DWORD FUINumber = 0;
  std::u16string FUINumberFormat;
  bool FHasProperties = false;
};

// ---- THidDeviceController ------------------------------------------------------------------------

// The non-visual component that owns one THidDevice per present HID device interface (FList) and
// carries the defaults that new device objects start with.
//
// Construction binds the device-setup and HID class services and makes a hidden top-level window on
// the calling thread; the first scan runs when that thread's message loop dispatches the window's
// first message, and every later WM_DEVICECHANGE broadcast with DBT_DEVNODES_CHANGED rescans. A scan
// takes new interfaces in (OnArrival), unplugs and drops vanished ones (OnRemoval), recounts and
// raises OnDeviceChange last when anything changed. Devices are lent by the CheckOut operations and
// given back by CheckIn. Destruction unplugs the lent devices and frees every device object.
class THidDeviceController : public TBaseComponent {
public:
  explicit THidDeviceController(TComponent* AOwner);
  THidDeviceController(TComponent* AOwner, THidDeviceCreateError AOnHidCtlDeviceCreateError,
                       TNotifyEvent AOnDeviceChange);
  ~THidDeviceController() override;

  // Runs one scan now on the calling thread. Exceptions of the scan (an unhandled create error)
  // reach the caller; the list and counters are then as before.
  void DeviceChange();

  // ---- enumeration, check-out, check-in, counting ----
  //
  // Each loop takes the number of entries once and walks the list from position 0. Handlers and
  // callbacks run inside the loop: they must not check devices in, free them or start a scan.

  // Shows each plugged-in device to OnEnumerate (Idx: its list position) until the handler answers
  // false; returns the number shown, the one that answered false included. Without a handler: 1 when
  // any device is plugged in, else 0, and nothing is called.
  int32_t Enumerate();
  // Every check-out sets HidDev to null first and, on success, to the device it lends; the first
  // entry not checked out that meets the criterion is taken. Its read thread starts when its
  // conditions hold.
  bool CheckOut(THidDevice*& HidDev);
  bool CheckOutByIndex(THidDevice*& HidDev, int32_t Idx);
  // Pid -1 matches any product; Vid must be a vendor ID (0..65535) to match.
  bool CheckOutByID(THidDevice*& HidDev, int32_t Vid, int32_t Pid);
  // Exact comparison with the strings the devices hold: a device not checked out is not opened for
  // the search, so its string matches only once it was read while the device was accessible (an
  // enumeration, an arrival, a callback). "" answers false at once.
  bool CheckOutByProductName(THidDevice*& HidDev, const std::u16string& ProductName);
  bool CheckOutByVendorName(THidDevice*& HidDev, const std::u16string& VendorName);
  // The device-setup class name of the interface's device node ("HIDClass").
  bool CheckOutByClass(THidDevice*& HidDev, const std::u16string& ClassName);
  // Check is asked only for devices not checked out, which may be opened during the call.
  bool CheckOutByCallback(THidDevice*& HidDev, THidCheckCallback Check);
  // Stops the device's read thread, closes its handles and takes it back; a device whose interface
  // vanished while lent is freed. HidDev is null afterwards; null does nothing.
  void CheckIn(THidDevice*& HidDev);
  // The plugged-in devices, checked out or not, that meet the criterion. The name counts do not test
  // for "": then devices whose string is empty or was never read are counted.
  [[nodiscard]] int32_t CountByID(int32_t Vid, int32_t Pid);
  [[nodiscard]] int32_t CountByProductName(const std::u16string& ProductName);
  [[nodiscard]] int32_t CountByVendorName(const std::u16string& VendorName);
  [[nodiscard]] int32_t CountByClass(const std::u16string& ClassName);
  [[nodiscard]] int32_t CountByCallback(THidCheckCallback Check);

  // The FileVersion text of the system's HID class library, from its version resource in the system
  // directory; empty when it has none.
  [[nodiscard]] static std::u16string HidVersion();

  // Polling delay and read-thread sleep time (milliseconds) that new device objects start with.
  // The setters pass a change on to every device whose own value still equals the old default; the
  // devices take only their own ranges (0..10000 and 10..10000) and ignore other values.
  [[nodiscard]] int32_t DevPollingDelayTime() const noexcept { return FDevPollingDelayTime; }
  void SetDevPollingDelayTime(int32_t DevTime);
  [[nodiscard]] int32_t DevThreadSleepTime() const noexcept { return FDevThreadSleepTime; }
  void SetDevThreadSleepTime(int32_t DevTime);

  // Always "1.0.35"; assigning it has no visible effect.
  [[nodiscard]] const std::u16string& Version() const noexcept { return FVersion; }
  void SetVersion(const std::u16string& Value) { FDummy = Value; }

  [[nodiscard]] THidPlugEvent OnArrival() const noexcept { return FOnArrival; }
  void SetOnArrival(THidPlugEvent Value) noexcept { FOnArrival = Value; }
  [[nodiscard]] THidEnumerateEvent OnEnumerate() const noexcept { return FOnEnumerate; }
  void SetOnEnumerate(THidEnumerateEvent Value) noexcept { FOnEnumerate = Value; }
  [[nodiscard]] TNotifyEvent OnDeviceChange() const noexcept { return FOnDeviceChange; }
  // Assigning another handler (or clearing it) rescans at once, unless the component is loading.
  void SetOnDeviceChange(TNotifyEvent Notifier);
  [[nodiscard]] THidDeviceCreateError OnDeviceCreateError() const noexcept {
    return FOnDeviceCreateError;
  }
  void SetOnDeviceCreateError(THidDeviceCreateError Value) noexcept { FOnDeviceCreateError = Value; }
  // The handler defaults of the devices; the setters pass a change on to every device whose own
  // handler is still the old default.
  [[nodiscard]] THidDataEvent OnDeviceData() const noexcept { return FOnDeviceData; }
  void SetOnDeviceData(THidDataEvent DataEvent);
  [[nodiscard]] THidDataErrorEvent OnDeviceDataError() const noexcept { return FOnDeviceDataError; }
  void SetOnDeviceDataError(THidDataErrorEvent DataErrorEvent);
  [[nodiscard]] THidPlugEvent OnDeviceUnplug() const noexcept { return FOnDeviceUnplug; }
  void SetOnDeviceUnplug(THidPlugEvent Unplugger);
  [[nodiscard]] THidPlugEvent OnRemoval() const noexcept { return FOnRemoval; }
  void SetOnRemoval(THidPlugEvent Value) noexcept { FOnRemoval = Value; }

  // The device interface class that a scan asks for.
  [[nodiscard]] const GUID& HidGuid() const noexcept { return FHidGuid; }
  // Devices not checked out; checked out and plugged in; no longer plugged in.
  [[nodiscard]] int32_t NumCheckedInDevices() const noexcept { return FNumCheckedInDevices; }
  [[nodiscard]] int32_t NumCheckedOutDevices() const noexcept { return FNumCheckedOutDevices; }
  [[nodiscard]] int32_t NumUnpluggedDevices() const noexcept { return FNumUnpluggedDevices; }

  // Attempts to create one interface's device object within one scan while the create-error handler
  // keeps answering Handled and RetryCreate; after the last failure the interface is skipped.
  static constexpr int32_t MaxCreateAttempts = 16;

private:
  friend class THidDevice;
  friend class THidControllerTestAccess;
  class THiddenWindow;

  // A message of the hidden window, with the result that goes back to the system.
  struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
  };

  void EventPipe(TMessage& Msg);
  // The collecting step of a scan: one device object per present interface, in the services' order.
  void FillInList(std::vector<std::unique_ptr<THidDevice>>& NewList);
  // The device object for one interface, asking OnDeviceCreateError when it cannot be made; null
  // when the handler skips the interface. Takes the record on success, frees it otherwise. Set and
  // DevData are where the record comes from: a record that holds only the identity is read in full
  // before the handler sees it.
  std::unique_ptr<THidDevice> CreateDevice(std::unique_ptr<THidPnPInfo> PnPInfo, HDEVINFO Set,
                                           const SP_DEVINFO_DATA& DevData);
  void Recount() noexcept;
  void DoArrival(THidDevice* HidDev);
  void DoRemoval(THidDevice* HidDev);
  void DoDeviceChange();
  bool DoEnumerate(THidDevice* HidDev, int32_t Idx);
  bool CheckThisOut(THidDevice*& HidDev, int32_t Idx, bool Check);
  // Runs Check on a device that is not checked out, marked enumerated for the call.
  bool AskCallback(THidDevice* HidDev, THidCheckCallback Check);
  // The walks every search and count makes: the first entry for which Criterion(entry) holds and
  // CheckThisOut succeeds; the plugged-in entries for which it holds.
  template <class TCriterion>
  bool CheckOutWhere(THidDevice*& HidDev, TCriterion Criterion);
  template <class TCriterion>
  int32_t CountWhere(TCriterion Criterion);
  static void CloseAllFiles(THidDevice* HidDev) noexcept;

  GUID FHidGuid{};
  THidPlugEvent FOnArrival;
  TNotifyEvent FOnDeviceChange;
  THidEnumerateEvent FOnEnumerate;
  THidDataEvent FOnDeviceData;
  THidDataErrorEvent FOnDeviceDataError;
  THidPlugEvent FOnDeviceUnplug;
  THidPlugEvent FOnRemoval;
  THidDeviceCreateError FOnDeviceCreateError;
  int32_t FDevPollingDelayTime = 0;
  int32_t FDevThreadSleepTime = 0;
  std::u16string FVersion;
  std::u16string FDummy;
  // Every device object the controller owns, in the order they were taken in; a replacement takes
  // the place of the object it replaces.
  std::vector<THidDevice*> FList;
  int32_t FNumCheckedInDevices = 0;
  int32_t FNumCheckedOutDevices = 0;
  int32_t FNumUnpluggedDevices = 0;
  bool FInDeviceChange = false;
  LONG_PTR FLParam = 0;
  HWND FHWnd = nullptr;
  std::unique_ptr<THiddenWindow> FWindow;  // owns FHWnd
};

// ---- THidDevice ----------------------------------------------------------------------------------

// One HID device interface found by the controller. Only the controller creates device objects; the
// application borrows them by check-out. A device owns its information record, up to three handles
// (opened on demand), its preparsed data and cached identity. Freeing a checked-out device gives it
// back: while its interface is present the controller gets a fresh checked-in object in its place.
//
// A checked-out device with read/write access reads its input reports on a THidDeviceReadThread of
// its own while OnData is assigned; OnData runs on the main thread.
class THidDevice : public TObject {
public:
  // Refuses: raises EControllerError "Direct creation of a THidDevice object is not allowed".
  THidDevice();
  ~THidDevice() override;

  THidDevice(const THidDevice&) = delete;
  THidDevice& operator=(const THidDevice&) = delete;

  // ---- handles ----

  // True whenever the synchronous handle is open afterwards: opens it if the device is accessible
  // (checked out, or inside a callback of the controller) and none is open; a handle left open stays
  // usable after the device stopped being accessible. Falls back to query-only access (see
  // HasReadWriteAccess) when read/write access is refused.
  bool OpenFile();
  // True when the overlapped read (omhRead) or write (omhWrite) handle is open afterwards; always
  // false while the device is not accessible, even if the handle is open.
  bool OpenFileEx(THidOpenExMode Mode);
  // Close a handle (if open) and reset its input-buffer count to 0.
  void CloseFile();
  void CloseFileEx(THidOpenExMode Mode);

  // Checks this device out of its controller: false when the device has no controller, is unplugged
  // or is checked out already.
  bool CheckOut();

  // ---- identity and capabilities ----

  [[nodiscard]] const HIDD_ATTRIBUTES& Attributes() const noexcept { return FAttributes; }
  // The device's capabilities, all zero when its preparsed data cannot be obtained.
  [[nodiscard]] HIDP_CAPS Caps() { return GetCaps(); }
  // Whether the last opening of the synchronous handle obtained read and write access.
  [[nodiscard]] bool HasReadWriteAccess() const noexcept { return FHasReadWriteAccess; }
  [[nodiscard]] HANDLE HidFileHandle() const noexcept { return FHidFileHandle.Get(); }
  // The path the synchronous handle opens: DevicePath without the "\\kbd" of a keyboard interface.
  [[nodiscard]] static std::u16string DevPathFixed(const std::u16string& DevicePath);
  [[nodiscard]] HANDLE HidOverlappedRead() const noexcept { return FHidOverlappedRead.Get(); }
  [[nodiscard]] HANDLE HidOverlappedWrite() const noexcept { return FHidOverlappedWrite.Get(); }
  [[nodiscard]] bool IsCheckedOut() const noexcept { return FIsCheckedOut; }
  [[nodiscard]] bool IsPluggedIn() const noexcept { return FIsPluggedIn; }
  // The names of the languages the device offers its strings in (the device's own list).
  [[nodiscard]] const TStrings& LanguageStrings() { return GetLanguageStrings(); }
  [[nodiscard]] ULONG MaxButtonListLength() const noexcept { return FMaxButtonListLength; }
  [[nodiscard]] ULONG MaxDataListLength() const noexcept { return FMaxDataListLength; }
  [[nodiscard]] ULONG MaxUsageListLength() const noexcept { return FMaxUsageListLength; }
  // The device's own array, read once and kept; empty when the device has none.
  [[nodiscard]] const THidPhysicalDescriptor& PhysicalDescriptor() { return GetPhysicalDescriptor(); }
  [[nodiscard]] THidPnPInfo* PnPInfo() const noexcept { return FPnPInfo.get(); }
  // Fetched on first use and kept; null when it cannot be obtained.
  [[nodiscard]] PHIDP_PREPARSED_DATA PreparsedData() { return GetPreparsedData(); }
  // The device's strings, read on first use and kept once not empty; empty when the device gives
  // none. SerialNumber is empty also when the string merely repeats the device's language list.
  [[nodiscard]] std::u16string ProductName() { return GetProductName(); }
  [[nodiscard]] std::u16string SerialNumber() { return GetSerialNumber(); }
  [[nodiscard]] std::u16string VendorName() { return GetVendorName(); }
  // The string with index Idx; index 0 (the language list) is always empty. Not cached; leaves the
  // synchronous handle open.
  [[nodiscard]] std::u16string DeviceStrings(uint8_t Idx) { return GetDeviceString(Idx); }
  [[nodiscard]] std::u16string DeviceStringsUnicode(uint8_t Idx) { return GetDeviceString(Idx); }

  // ---- settings ----

  [[nodiscard]] int32_t NumInputBuffers() const noexcept { return FNumInputBuffers; }
  [[nodiscard]] int32_t NumOverlappedBuffers() const noexcept { return FNumOverlappedBuffers; }
  [[nodiscard]] int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t Value) noexcept { FTag = Value; }
  // Milliseconds: the read thread's pause after each completed read (0..10000) and its wait slice
  // (10..10000), read at every wait; other values are ignored.
  [[nodiscard]] int32_t PollingDelayTime() const noexcept { return FPollingDelayTime; }
  void SetPollingDelayTime(int32_t DelayTime);
  [[nodiscard]] int32_t ThreadSleepTime() const noexcept { return FThreadSleepTime; }
  void SetThreadSleepTime(int32_t SleepTime);

  [[nodiscard]] THidDataEvent OnData() const noexcept { return FOnData; }
  // Stores the handler; the device reads its input reports on a thread of its own while the handler
  // is assigned and the device is plugged in, checked out and open for reading and writing.
  void SetOnData(THidDataEvent DataEvent);
  [[nodiscard]] THidDataErrorEvent OnDataError() const noexcept { return FOnDataError; }
  void SetOnDataError(THidDataErrorEvent Value) noexcept { FOnDataError = Value; }
  [[nodiscard]] THidPlugEvent OnUnplug() const noexcept { return FOnUnplug; }
  void SetOnUnplug(THidPlugEvent Value) noexcept { FOnUnplug = Value; }

  // ---- report parser (HidP) operations ----
  //
  // They use the report type (0 input, 1 output, 2 feature), usage page, link collection and usage
  // set beforehand, none validated. Each returns the service's HIDP_STATUS_* code, or
  // HIDP_STATUS_NULL (0x80110001) without calling it when the device is not accessible. Report is
  // the caller's whole report, report-ID byte first; its size is passed as the report length.
  // Writing the report type or usage page recomputes the three Max...ListLength values while the
  // device is accessible (they keep their values otherwise).

  [[nodiscard]] ULONG ReportTypeParam() const noexcept { return FReportTypeParam; }
  void SetReportTypeParam(ULONG Value);
  [[nodiscard]] USAGE UsagePageParam() const noexcept { return FUsagePageParam; }
  void SetUsagePageParam(USAGE Value);
  [[nodiscard]] USHORT LinkCollectionParam() const noexcept { return FLinkCollectionParam; }
  void SetLinkCollectionParam(USHORT Value) noexcept { FLinkCollectionParam = Value; }
  [[nodiscard]] USAGE UsageParam() const noexcept { return FUsageParam; }
  void SetUsageParam(USAGE Value) noexcept { FUsageParam = Value; }

  // Capability arrays: Count holds the array's capacity on entry and the entries filled on return.
  // The Specific forms filter by all four parameters, the others by the report type only.
  NTSTATUS GetButtonCaps(HIDP_BUTTON_CAPS* ButtonCaps, USHORT& Count);
  NTSTATUS GetSpecificButtonCaps(HIDP_BUTTON_CAPS* ButtonCaps, USHORT& Count);
  NTSTATUS GetValueCaps(HIDP_VALUE_CAPS* ValueCaps, USHORT& Count);
  NTSTATUS GetSpecificValueCaps(HIDP_VALUE_CAPS* ValueCaps, USHORT& Count);
  // Indexed data items of the report type; DataLength: capacity in, items out.
  NTSTATUS GetData(HIDP_DATA* DataList, ULONG& DataLength, std::span<uint8_t> Report);
  NTSTATUS SetData(HIDP_DATA* DataList, ULONG& DataLength, std::span<uint8_t> Report);
  // Usages of the usage page in the link collection; UsageLength: capacity in, usages out.
  NTSTATUS GetUsages(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  NTSTATUS GetButtons(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  NTSTATUS SetUsages(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  NTSTATUS SetButtons(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  NTSTATUS UnsetUsages(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  NTSTATUS UnsetButtons(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  // Usages of every page in the link collection, as usage-and-page pairs.
  NTSTATUS GetUsagesEx(USAGE_AND_PAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  NTSTATUS GetButtonsEx(USAGE_AND_PAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report);
  // The value of the usage. For the array forms, UsageValueByteLength is the size in bytes of the
  // caller's UsageValue buffer.
  NTSTATUS GetUsageValue(ULONG& UsageValue, std::span<uint8_t> Report);
  NTSTATUS GetScaledUsageValue(LONG& UsageValue, std::span<uint8_t> Report);
  NTSTATUS GetUsageValueArray(PCHAR UsageValue, USHORT UsageValueByteLength,
                              std::span<uint8_t> Report);
  NTSTATUS SetUsageValue(ULONG UsageValue, std::span<uint8_t> Report);
  NTSTATUS SetScaledUsageValue(LONG UsageValue, std::span<uint8_t> Report);
  NTSTATUS SetUsageValueArray(PCHAR UsageValue, USHORT UsageValueByteLength,
                              std::span<uint8_t> Report);
  // No accessibility check: these take the report type from the caller and pass the preparsed data
  // held at the moment (null when nothing has fetched it yet) without fetching it. On a system
  // without the service they return HIDP_STATUS_NOT_IMPLEMENTED (0xC0110020).
  NTSTATUS GetExtendedAttributes(ULONG ReportType, USHORT DataIndex,
                                 HIDP_EXTENDED_ATTRIBUTES* Attributes, ULONG& LengthAttributes);
  NTSTATUS InitializeReportForID(ULONG ReportType, UCHAR ReportID, std::span<uint8_t> Report);

  // Node Idx (from 0) of the link collections, read once from the device; an all-zero node beyond
  // the last one.
  [[nodiscard]] HIDP_LINK_COLLECTION_NODE LinkCollectionNodes(USHORT Idx) {
    return GetLinkCollectionNode(Idx);
  }

  // ---- operations on the synchronous handle ----
  //
  // Each opens the synchronous handle through OpenFile, returns false when none is open, and leaves
  // it open. Report is the whole report, report-ID byte first (a 16-byte report without report IDs
  // is 17 bytes with byte 0 = 0).

  bool GetFeature(std::span<uint8_t> Report);
  bool SetFeature(std::span<uint8_t> Report);
  // False without opening anything on a system without the service.
  bool GetInputReport(std::span<uint8_t> Report);
  bool SetOutputReport(std::span<uint8_t> Report);
  // The device control, completed before it returns.
  bool DeviceIoControl(DWORD IoControlCode, LPVOID InBuffer, DWORD InSize, LPVOID OutBuffer,
                       DWORD OutSize, DWORD& BytesReturned);
  // The class driver's configuration record; all zero when no handle could be opened.
  [[nodiscard]] HIDD_CONFIGURATION Configuration() { return GetConfiguration(); }
  void SetConfiguration(const HIDD_CONFIGURATION& Value);

  // ---- file I/O ----
  //
  // Report is the caller's buffer, report-ID byte first. None of these raises.

  // Synchronous, on the synchronous handle (opened through OpenFile and left open). ReadFile waits
  // until the device delivers a report.
  bool ReadFile(void* Report, DWORD ToRead, DWORD& BytesRead);
  bool WriteFile(const void* Report, DWORD ToWrite, DWORD& BytesWritten);
  // Overlapped, on the overlapped read or write handle (opened through OpenFileEx); CallBack runs in
  // an alertable wait of the calling thread. The device has one OVERLAPPED record per direction, so
  // one read and one write at a time; while the read thread runs, the read is its own. The record's
  // hEvent holds the device.
  bool ReadFileEx(void* Report, DWORD ToRead, LPOVERLAPPED_COMPLETION_ROUTINE CallBack);
  bool WriteFileEx(const void* Report, DWORD ToWrite, LPOVERLAPPED_COMPLETION_ROUTINE CallBack);
  // Bytes moved by the last overlapped read or write; 0 while it runs, when it failed or when its
  // handle is closed.
  [[nodiscard]] DWORD HidOverlappedReadResult() { return GetOverlappedReadResult(); }
  [[nodiscard]] DWORD HidOverlappedWriteResult() { return GetOverlappedWriteResult(); }
  // Cancels the calling thread's overlapped I/O on the read or write handle; false when that handle
  // is closed or the system has no CancelIo.
  bool CancelIO(THidOpenExMode Mode);
  // Drops the input reports the driver holds for the synchronous handle (not the read thread's).
  bool FlushQueue();
  // Ask the driver for Num input buffers on the synchronous or the overlapped read handle, opening it
  // when needed, and keep what the driver then reports. Nothing happens when Num is the current value.
  void SetNumInputBuffers(int32_t Num);
  void SetNumOverlappedBuffers(int32_t Num);

private:
  friend class THidDeviceController;
  friend class THidControllerTestAccess;

  // An owned handle: closed (INVALID_HANDLE_VALUE) or open. Atomic, because the read thread reads
  // the overlapped read handle while the main thread may close it.
  class THidHandle {
  public:
    THidHandle() = default;
    ~THidHandle() { Close(); }
    THidHandle(const THidHandle&) = delete;
    THidHandle& operator=(const THidHandle&) = delete;

    [[nodiscard]] HANDLE Get() const noexcept { return FHandle.load(); }
    [[nodiscard]] bool IsOpen() const noexcept { return Get() != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE Handle) noexcept;  // closes the handle held before
    void Close() noexcept { Reset(INVALID_HANDLE_VALUE); }

  private:
    std::atomic<HANDLE> FHandle{INVALID_HANDLE_VALUE};
  };

  // The real constructor, for the controller: takes ownership of APnPInfo on success only. Raises
  // EControllerError when the device cannot be opened or identified; then the record and the
  // controller are untouched.
  THidDevice(THidPnPInfo* APnPInfo, THidDeviceController* Controller);

  // For the controller: closes every handle, marks the device unplugged and fires OnUnplug once.
  void DoUnplug();

  [[nodiscard]] bool IsAccessible() const noexcept;
  // Opens the synchronous handle on DevPathFixed(DevicePath), with the query-only fallback; sets
  // FHasReadWriteAccess from the first attempt.
  void OpenHidFileHandle(const std::u16string& DevicePath);
  // Starts the read thread when OnData is assigned, the device is plugged in, checked out and has
  // read/write access, and no thread is kept yet.
  void StartThread();
  // Terminates the thread, waits for it (serving its synchronized calls, so a report the thread holds
  // still reaches OnData) and frees it. False when a handler run meanwhile freed the device: the caller
  // must not touch it then.
  bool StopThread();
  // Destruction's hand-over to the controller: a replacement while plugged in, else the entry goes.
  void ReplaceInController(THidDataEvent KeptOnData, THidPlugEvent KeptOnUnplug) noexcept;

  std::u16string GetVendorName();
  std::u16string GetProductName();
  std::u16string GetSerialNumber();
  const TStrings& GetLanguageStrings();
  std::u16string GetDeviceString(uint8_t Idx);
  PHIDP_PREPARSED_DATA GetPreparsedData();
  HIDP_CAPS GetCaps();
  void GetMax();
  const THidPhysicalDescriptor& GetPhysicalDescriptor();
  HIDP_LINK_COLLECTION_NODE GetLinkCollectionNode(USHORT Idx);
  HIDD_CONFIGURATION GetConfiguration();
  DWORD GetOverlappedReadResult();
  DWORD GetOverlappedWriteResult();

  [[nodiscard]] HIDP_REPORT_TYPE ReportType() const noexcept {
    return static_cast<HIDP_REPORT_TYPE>(FReportTypeParam);
  }

  THidDeviceController* FMyController = nullptr;
  std::atomic<bool> FIsPluggedIn{false};
  std::atomic<bool> FIsCheckedOut{false};
  std::atomic<bool> FIsEnumerated{false};
  THidHandle FHidFileHandle;
  THidHandle FHidOverlappedRead;
  THidHandle FHidOverlappedWrite;
  OVERLAPPED FOvlRead{};
  OVERLAPPED FOvlWrite{};
  HIDD_ATTRIBUTES FAttributes{};
  std::unique_ptr<THidPnPInfo> FPnPInfo;
  std::u16string FVendorName;
  std::u16string FProductName;
  std::u16string FSerialNumber;
  THidPhysicalDescriptor FPhysicalDescriptor;
  PHIDP_PREPARSED_DATA FPreparsedData = nullptr;
  std::unique_ptr<TStringList> FLanguageStrings;
  int32_t FNumInputBuffers = 0;
  std::atomic<int32_t> FNumOverlappedBuffers{0};
  std::atomic<int32_t> FPollingDelayTime{0};
  std::atomic<int32_t> FThreadSleepTime{0};
  std::vector<HIDP_LINK_COLLECTION_NODE> FLinkCollection;
  ULONG FMaxDataListLength = 0;
  ULONG FMaxUsageListLength = 0;
  ULONG FMaxButtonListLength = 0;
  ULONG FReportTypeParam = 0;
  USAGE FUsagePageParam = 0;
  USHORT FLinkCollectionParam = 0;
  USAGE FUsageParam = 0;
  THidDataEvent FOnData;
  THidDataErrorEvent FOnDataError;
  THidPlugEvent FOnUnplug;
  bool FHasReadWriteAccess = false;
  THidDeviceReadThread* FDataThread = nullptr;
  bool* FFreedDuringStop = nullptr;  // while a stop waits for the thread: set when the device is freed
  bool FDestroying = false;          // the destructor runs: a check-in from a handler must not free it
  int32_t FTag = 0;
};

// ---- THidDeviceReadThread ------------------------------------------------------------------------

// The read thread of one device: keeps one overlapped read pending on the device's overlapped read
// handle, waits for it in alertable waits of ThreadSleepTime, and hands each report to the main
// thread, where it runs the device's OnData while this thread waits. A read that cannot be started
// goes to OnDataError, then the thread pauses one ThreadSleepTime and tries again. The device
// creates, stops and frees it; an exception from OnData or OnDataError ends the thread (it is kept as
// its FatalException) and the device keeps the finished thread until it stops it.
class THidDeviceReadThread final : public TNamedThread {
public:
  // Refuses: raises EControllerError "Direct creation of a TDeviceReadThread object is not allowed".
  explicit THidDeviceReadThread(bool CreateSuspended);
  // The real constructor (the device's, on the main thread): sizes Report to the device's
  // InputReportByteLength, which caches its preparsed data, then starts the thread.
  explicit THidDeviceReadThread(THidDevice* Dev);
  ~THidDeviceReadThread() override;

  [[nodiscard]] THidDevice* Device() const noexcept { return FDevice; }
  // Bytes moved by the last completed read; valid on the main thread during OnData.
  [[nodiscard]] DWORD NumBytesRead() const noexcept { return FNumBytesRead; }
  [[nodiscard]] const std::vector<uint8_t>& Report() const noexcept { return FReport; }
  // Whether OnData or OnDataError is running (main thread): the thread then waits for that call.
  [[nodiscard]] bool InHandler() const noexcept { return FInHandler; }

  // A thread stopped from its own handler cannot be waited for there, as it waits for the handler to
  // return: Retire terminates it and keeps it until FreeRetired frees it once it has ended (with Wait,
  // every one not in a handler, waiting for it). After its handler returns it touches nothing of its
  // device. Main thread only.
  static void Retire(THidDeviceReadThread* Thread);
  static void FreeRetired(bool Wait);

protected:
  void Execute() override;

private:
  friend class THidControllerTestAccess;

  // Marks a handler's call, which may stop and retire the thread it runs for.
  class THandlerRunning {
  public:
    explicit THandlerRunning(bool& Flag) noexcept : FFlag(Flag) { FFlag = true; }
    ~THandlerRunning() { FFlag = false; }
    THandlerRunning(const THandlerRunning&) = delete;
    THandlerRunning& operator=(const THandlerRunning&) = delete;

  private:
    bool& FFlag;
  };

  // Main thread, through Synchronize.
  void DoData();
  void DoDataError();
  // A read pending when the loop ends is cancelled by this thread (cancelling reaches only the I/O
  // of the calling thread), and its completion awaited, so the buffer is free before it is freed.
  void CancelPendingRead(DWORD SleepRet);
  static void WINAPI DummyReadCompletion(DWORD ErrorCode, DWORD Count, LPOVERLAPPED Ovl);

  DWORD FErr = 0;
  THidDevice* FDevice = nullptr;
  DWORD FNumBytesRead = 0;
  std::vector<uint8_t> FReport;
  bool FInHandler = false;  // main thread
};
