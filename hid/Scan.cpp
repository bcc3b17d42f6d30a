// hid/Scan.cpp - the controller's scan: collecting the present interfaces and comparing them with
// the device objects it holds.
//
// A scan builds a fresh device object for every present interface, then walks its list backwards and
// unplugs the entries whose interface is gone (a lent one stays, unplugged, until the application
// gives it back), drops the fresh objects that duplicate entries, appends the rest as arrivals,
// recounts, and raises OnDeviceChange last when anything changed. An exception while collecting ends
// the scan before the list is touched.
//
// Most scans find what the list already holds. Every interface is still opened and identified, as
// that is what raises the create-error event, but the registry properties of an object that is
// about to be dropped as a duplicate are not read, and entries and fresh objects are matched by
// DeviceID through hash sets, so a rescan that finds nothing new costs less than the first scan and
// stays linear in the number of interfaces.
#include <cstddef>
#include <unordered_set>

#include "hid/HidControllerClass.h"
#include "platform/Hid.h"
#include "platform/SetupApi.h"
#include "winapi/WideString.h"

namespace {

// Owns the device information set of one scan.
class TDeviceInfoSet {
public:
  explicit TDeviceInfoSet(HDEVINFO Set) noexcept : FSet(Set) {}
  ~TDeviceInfoSet() {
    if (IsOpen()) SetupDiDestroyDeviceInfoList(FSet);
  }
  TDeviceInfoSet(const TDeviceInfoSet&) = delete;
  TDeviceInfoSet& operator=(const TDeviceInfoSet&) = delete;

  [[nodiscard]] bool IsOpen() const noexcept { return FSet != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HDEVINFO Get() const noexcept { return FSet; }

private:
  HDEVINFO FSet;
};

// The path of interface Interface, filling DevData with its device node; empty when the detail
// cannot be read. The buffer is exactly as large as the services ask for.
std::u16string InterfaceDevicePath(HDEVINFO Set, SP_DEVICE_INTERFACE_DATA& Interface,
                                   SP_DEVINFO_DATA& DevData) {
  DevData.cbSize = sizeof(SP_DEVINFO_DATA);
  DWORD RequiredSize = 0;
  SetupDiGetDeviceInterfaceDetailW(Set, &Interface, nullptr, 0, &RequiredSize, &DevData);
  constexpr DWORD PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  if (RequiredSize == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  // Sized by the services; a size below the record's fixed part cannot hold a path.
  if (RequiredSize < PathOffset) return {};
  // Whole DWORDs, so the record's size field is aligned; the tail beyond RequiredSize stays unused.
  std::vector<DWORD> Buffer((RequiredSize + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  auto* Detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(Buffer.data());
  Detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  if (!SetupDiGetDeviceInterfaceDetailW(Set, &Interface, Detail, RequiredSize, &RequiredSize,
                                        &DevData))
    return {};
  return winapi::FromWBuf(Detail->DevicePath, (RequiredSize - PathOffset) / sizeof(WCHAR));
}

// The DeviceIDs of the devices in List; with OnlyPluggedIn, of those that are plugged in.
template <class TList>
std::unordered_set<DWORD> DeviceIDsOf(const TList& List, bool OnlyPluggedIn) {
  std::unordered_set<DWORD> IDs;
  IDs.reserve(List.size());
  for (const auto& Device : List)
    if (!OnlyPluggedIn || Device->IsPluggedIn()) IDs.insert(Device->PnPInfo()->DeviceID());
  return IDs;
}

}  // namespace

void THidDeviceController::DeviceChange() {
  MARVIK_ON_MAIN_THREAD();
  // The scan's fresh objects; those still here when the scan ends (by an exception) were never
  // taken in, and forget the controller before they go, so that their destructors leave FList alone.
  struct TNewList : std::vector<std::unique_ptr<THidDevice>> {
    ~TNewList() {
      for (std::unique_ptr<THidDevice>& Device : *this)
        if (Device) Device->FMyController = nullptr;
    }
  } NewList;
  bool Changed = FLParam == -1;
  FillInList(NewList);

  // Removal, from the last entry to the first. An entry is present when it is plugged in and a fresh
  // object has its DeviceID; which of them does not matter.
  const std::unordered_set<DWORD> FreshIDs = DeviceIDsOf(NewList, false);
  for (std::ptrdiff_t I = std::ssize(FList) - 1; I >= 0; --I) {
    THidDevice* Entry = FList[I];
    if (Entry->FIsPluggedIn && FreshIDs.contains(Entry->FPnPInfo->DeviceID())) continue;
    Entry->DoUnplug();
    DoRemoval(Entry);
    if (!Entry->FIsCheckedOut) {
      FList.erase(FList.begin() + I);
      // Its controller reference is cleared first, so that its destructor leaves FList alone.
      Entry->FMyController = nullptr;
      delete Entry;
    }
    Changed = true;
  }

  // Duplicates of plugged-in entries go; the entry keeps its earlier information record.
  const std::unordered_set<DWORD> ListedIDs = DeviceIDsOf(FList, true);
  for (std::unique_ptr<THidDevice>& Fresh : NewList) {
    if (!ListedIDs.contains(Fresh->FPnPInfo->DeviceID())) continue;
    Fresh->FMyController = nullptr;
    Fresh.reset();
  }

  // Arrivals, each raised before the next object is appended.
  for (std::unique_ptr<THidDevice>& Fresh : NewList) {
    if (!Fresh) continue;
    FList.push_back(Fresh.get());
    Fresh.release();
    Changed = true;
    DoArrival(FList.back());
  }

  Recount();
  if (Changed) DoDeviceChange();
}

void THidDeviceController::FillInList(std::vector<std::unique_ptr<THidDevice>>& NewList) {
  if (!IsHidLoaded()) return;
  TDeviceInfoSet Set(SetupDiGetClassDevsW(&FHidGuid, nullptr, nullptr,
                                          DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!Set.IsOpen()) return;
  // An interface of a node that a plugged-in entry stands for gets an object that the scan drops as
  // a duplicate: it is opened and identified like any other, but its registry properties are read
  // only if someone is to see its record.
  const std::unordered_set<DWORD> ListedIDs = DeviceIDsOf(FList, true);
  struct TIdentityOnly {
    std::size_t Index;  // in NewList
    SP_DEVINFO_DATA DevData;
  };
  std::vector<TIdentityOnly> IdentityOnly;
  for (DWORD Devn = 0;; ++Devn) {
    SP_DEVICE_INTERFACE_DATA Interface{};
    Interface.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    if (!SetupDiEnumDeviceInterfaces(Set.Get(), nullptr, &FHidGuid, Devn, &Interface)) break;
    SP_DEVINFO_DATA DevData{};
    const std::u16string DevicePath = InterfaceDevicePath(Set.Get(), Interface, DevData);
    if (DevicePath.empty()) continue;
    std::unique_ptr<THidPnPInfo> PnPInfo(
        ListedIDs.contains(DevData.DevInst) ? new THidPnPInfo(DevData.DevInst, DevicePath)
                                            : new THidPnPInfo(Set.Get(), DevData, DevicePath));
    std::unique_ptr<THidDevice> Device = CreateDevice(std::move(PnPInfo), Set.Get(), DevData);
    if (!Device) continue;
    if (!Device->FPnPInfo->HasProperties()) IdentityOnly.push_back({NewList.size(), DevData});
    NewList.push_back(std::move(Device));
  }
  // A create-error handler may have changed the list meanwhile: an object that will not be dropped
  // after all gets its whole record while the set is still open.
  const std::unordered_set<DWORD> StillListedIDs = DeviceIDsOf(FList, true);
  for (const TIdentityOnly& Entry : IdentityOnly) {
    THidPnPInfo& PnPInfo = *NewList[Entry.Index]->FPnPInfo;
    if (!StillListedIDs.contains(PnPInfo.DeviceID())) PnPInfo.ReadProperties(Set.Get(), Entry.DevData);
  }
}

// The create-error protocol. Retries run at once while the handler answers Handled and RetryCreate,
// but at most MaxCreateAttempts times per interface and scan, so that a handler that always asks for
// another attempt cannot hold the scan (and the thread's message loop) forever: after the last failed
// attempt the interface is skipped as if RetryCreate had been false, and the next scan tries again.
std::unique_ptr<THidDevice> THidDeviceController::CreateDevice(std::unique_ptr<THidPnPInfo> PnPInfo,
                                                               HDEVINFO Set,
                                                               const SP_DEVINFO_DATA& DevData) {
  bool RetryCreate = false;
  for (int32_t Attempt = 1;; ++Attempt) {
    try {
      std::unique_ptr<THidDevice> Device(new THidDevice(PnPInfo.get(), this));
      PnPInfo.release();  // the device owns it now
      return Device;
    } catch (const EControllerError&) {
      if (!FOnDeviceCreateError.Assigned()) throw;
      if (!PnPInfo->HasProperties()) PnPInfo->ReadProperties(Set, DevData);
      bool Handled = false;
      FOnDeviceCreateError(this, PnPInfo.get(), Handled, RetryCreate);
      if (!Handled) throw;
      if (!RetryCreate || Attempt >= MaxCreateAttempts) return nullptr;
    }
  }
}

void THidDeviceController::Recount() noexcept {
  FNumCheckedInDevices = 0;
  FNumCheckedOutDevices = 0;
  FNumUnpluggedDevices = 0;
  for (const THidDevice* Device : FList) {
    if (!Device->FIsCheckedOut) FNumCheckedInDevices++;
    if (Device->FIsCheckedOut) FNumCheckedOutDevices++;
    if (!Device->FIsPluggedIn) FNumUnpluggedDevices++;
  }
  FNumCheckedOutDevices -= FNumUnpluggedDevices;
}

// While the marker is set the device counts as accessible, so the handler may open it; what it opens
// stays open.
void THidDeviceController::DoArrival(THidDevice* HidDev) {
  if (!FOnArrival.Assigned()) return;
  HidDev->FIsEnumerated = true;
  try {
    FOnArrival(HidDev);
  } catch (...) {
    HidDev->FIsEnumerated = false;
    throw;
  }
  HidDev->FIsEnumerated = false;
}

void THidDeviceController::DoRemoval(THidDevice* HidDev) {
  if (!FOnRemoval.Assigned()) return;
  HidDev->FIsEnumerated = true;
  try {
    FOnRemoval(HidDev);
  } catch (...) {
    HidDev->FIsEnumerated = false;
    throw;
  }
  HidDev->FIsEnumerated = false;
}

void THidDeviceController::DoDeviceChange() {
  if (FOnDeviceChange.Assigned()) FOnDeviceChange(this);
}
