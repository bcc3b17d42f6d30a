// hid/Lending.cpp - enumeration, check-out, check-in and counting.
//
// The application borrows device objects and gives them back; the controller keeps owning them, and
// a lent device keeps its place in FList. Every loop takes the number of entries once and walks the
// list from position 0. A device that is not checked out is accessible only while the controller
// runs an application callback on it (its enumeration marker), and its handles are closed after.
#include "hid/HidControllerClass.h"

namespace {

constexpr int32_t AnyProduct = -1;

bool MatchesID(const THidDevice& Device, int32_t Vid, int32_t Pid) {
  const HIDD_ATTRIBUTES& Attributes = Device.Attributes();
  return Attributes.VendorID == Vid && (Attributes.ProductID == Pid || Pid == AnyProduct);
}

}  // namespace

void THidDeviceController::CloseAllFiles(THidDevice* HidDev) noexcept {
  HidDev->CloseFile();
  HidDev->CloseFileEx(omhRead);
  HidDev->CloseFileEx(omhWrite);
}

// An exception from a handler leaves the device unmarked and, unless lent, closed.
int32_t THidDeviceController::Enumerate() {
  MARVIK_ON_MAIN_THREAD();
  int32_t Result = 0;
  const int32_t Count = static_cast<int32_t>(FList.size());
  for (int32_t I = 0; I < Count; ++I) {
    THidDevice* Entry = FList[static_cast<std::size_t>(I)];
    if (!Entry->FIsPluggedIn) continue;
    ++Result;
    if (!DoEnumerate(Entry, I)) break;
  }
  return Result;
}

bool THidDeviceController::DoEnumerate(THidDevice* HidDev, int32_t Idx) {
  if (!FOnEnumerate.Assigned()) return false;
  HidDev->FIsEnumerated = true;
  bool GoOn = false;
  try {
    GoOn = FOnEnumerate(HidDev, Idx);
  } catch (...) {
    HidDev->FIsEnumerated = false;
    if (!HidDev->FIsCheckedOut) CloseAllFiles(HidDev);
    throw;
  }
  HidDev->FIsEnumerated = false;
  if (!HidDev->FIsCheckedOut) CloseAllFiles(HidDev);
  return GoOn;
}

bool THidDeviceController::CheckThisOut(THidDevice*& HidDev, int32_t Idx, bool Check) {
  if (!Check) return false;
  THidDevice* Entry = FList[static_cast<std::size_t>(Idx)];
  if (Entry->FIsCheckedOut) return false;
  HidDev = Entry;
  Entry->FIsCheckedOut = true;
  FNumCheckedOutDevices++;
  FNumCheckedInDevices--;
  Entry->StartThread();
  return true;
}

bool THidDeviceController::AskCallback(THidDevice* HidDev, THidCheckCallback Check) {
  HidDev->FIsEnumerated = true;
  bool Selected = false;
  try {
    Selected = Check(HidDev);
  } catch (...) {
    HidDev->FIsEnumerated = false;
    if (!HidDev->FIsCheckedOut) CloseAllFiles(HidDev);
    throw;
  }
  HidDev->FIsEnumerated = false;
  return Selected;
}

template <class TCriterion>
bool THidDeviceController::CheckOutWhere(THidDevice*& HidDev, TCriterion Criterion) {
  MARVIK_ON_MAIN_THREAD();
  HidDev = nullptr;
  const int32_t Count = static_cast<int32_t>(FList.size());
  for (int32_t I = 0; I < Count; ++I)
    if (CheckThisOut(HidDev, I, Criterion(*FList[static_cast<std::size_t>(I)]))) return true;
  return false;
}

template <class TCriterion>
int32_t THidDeviceController::CountWhere(TCriterion Criterion) {
  MARVIK_ON_MAIN_THREAD();
  int32_t Result = 0;
  const int32_t Count = static_cast<int32_t>(FList.size());
  for (int32_t I = 0; I < Count; ++I) {
    THidDevice& Entry = *FList[static_cast<std::size_t>(I)];
    if (Entry.FIsPluggedIn && Criterion(Entry)) ++Result;
  }
  return Result;
}

bool THidDeviceController::CheckOut(THidDevice*& HidDev) {
  return CheckOutWhere(HidDev, [](THidDevice&) { return true; });
}

bool THidDeviceController::CheckOutByIndex(THidDevice*& HidDev, int32_t Idx) {
  MARVIK_ON_MAIN_THREAD();
  HidDev = nullptr;
  if (Idx < 0 || Idx >= static_cast<int32_t>(FList.size())) return false;
  return CheckThisOut(HidDev, Idx, true);
}

bool THidDeviceController::CheckOutByID(THidDevice*& HidDev, int32_t Vid, int32_t Pid) {
  return CheckOutWhere(HidDev, [=](THidDevice& Entry) { return MatchesID(Entry, Vid, Pid); });
}

bool THidDeviceController::CheckOutByProductName(THidDevice*& HidDev,
                                                 const std::u16string& ProductName) {
  HidDev = nullptr;
  if (ProductName.empty()) return false;
  return CheckOutWhere(HidDev,
                       [&](THidDevice& Entry) { return Entry.ProductName() == ProductName; });
}

bool THidDeviceController::CheckOutByVendorName(THidDevice*& HidDev,
                                                const std::u16string& VendorName) {
  HidDev = nullptr;
  if (VendorName.empty()) return false;
  return CheckOutWhere(HidDev, [&](THidDevice& Entry) { return Entry.VendorName() == VendorName; });
}

bool THidDeviceController::CheckOutByClass(THidDevice*& HidDev, const std::u16string& ClassName) {
  HidDev = nullptr;
  if (ClassName.empty()) return false;
  return CheckOutWhere(
      HidDev, [&](THidDevice& Entry) { return Entry.PnPInfo()->ClassDescr() == ClassName; });
}

// The callback is asked only for entries not checked out; a refused entry is closed again.
bool THidDeviceController::CheckOutByCallback(THidDevice*& HidDev, THidCheckCallback Check) {
  HidDev = nullptr;
  const int32_t Count = static_cast<int32_t>(FList.size());
  for (int32_t I = 0; I < Count; ++I) {
    THidDevice* Entry = FList[static_cast<std::size_t>(I)];
    if (Entry->FIsCheckedOut) continue;
    const bool Selected = AskCallback(Entry, Check);
    if (CheckThisOut(HidDev, I, Selected)) return true;
    CloseAllFiles(Entry);
  }
  return false;
}

void THidDeviceController::CheckIn(THidDevice*& HidDev) {
  MARVIK_ON_MAIN_THREAD();
  if (!HidDev) return;
  THidDevice* Device = HidDev;
  HidDev = nullptr;
  const bool WasCheckedOut = Device->FIsCheckedOut;
  // The stop may run the device's handler with a report the thread held; the handler may have freed
  // the device or checked it in itself meanwhile.
  if (!Device->StopThread()) return;
  CloseAllFiles(Device);
  if (WasCheckedOut && !Device->FIsCheckedOut) return;
  if (Device->FIsPluggedIn) {
    Device->FIsCheckedOut = false;
    FNumCheckedOutDevices--;
    FNumCheckedInDevices++;
  } else {
    // Its interface vanished while it was lent: its destructor removes the entry and lowers
    // NumUnpluggedDevices. Checked in by a handler that its destructor's stop runs, it is already going.
    if (!Device->FDestroying) delete Device;
  }
}

int32_t THidDeviceController::CountByID(int32_t Vid, int32_t Pid) {
  return CountWhere([=](THidDevice& Entry) { return MatchesID(Entry, Vid, Pid); });
}

int32_t THidDeviceController::CountByProductName(const std::u16string& ProductName) {
  return CountWhere([&](THidDevice& Entry) { return Entry.ProductName() == ProductName; });
}

int32_t THidDeviceController::CountByVendorName(const std::u16string& VendorName) {
  return CountWhere([&](THidDevice& Entry) { return Entry.VendorName() == VendorName; });
}

int32_t THidDeviceController::CountByClass(const std::u16string& ClassName) {
  return CountWhere([&](THidDevice& Entry) { return Entry.PnPInfo()->ClassDescr() == ClassName; });
}

// Every plugged-in entry is asked, lent or not; the handles of entries not checked out are closed
// after the call, whatever it answered.
int32_t THidDeviceController::CountByCallback(THidCheckCallback Check) {
  return CountWhere([&](THidDevice& Entry) {
    const bool Selected = AskCallback(&Entry, Check);
    if (!Entry.FIsCheckedOut) CloseAllFiles(&Entry);
    return Selected;
  });
}
