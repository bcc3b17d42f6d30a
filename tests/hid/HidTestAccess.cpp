// tests/hid/HidTestAccess.cpp - THidControllerTestAccess: finding the interfaces and taking them in.
#include "tests/hid/HidTestAccess.h"

#include <cstddef>

#include "platform/SetupApi.h"

namespace {

// The path of one interface, or empty when its detail cannot be read.
std::u16string InterfacePath(HDEVINFO Set, SP_DEVICE_INTERFACE_DATA& Interface,
                             SP_DEVINFO_DATA& DevData) {
  // SetupAPI checks cbSize before it fills a structure, so it is set ahead of both calls that
  // receive DevData.
  DevData.cbSize = sizeof(SP_DEVINFO_DATA);
  DWORD RequiredSize = 0;
  SetupDiGetDeviceInterfaceDetailW(Set, &Interface, nullptr, 0, &RequiredSize, &DevData);
  // The sizing call has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER; any
  // other outcome means there is no size to work with.
  if (RequiredSize == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<std::byte> Buffer(RequiredSize);
  auto* Detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(Buffer.data());
  // This is the size of the fixed structure, not of the allocated buffer; SetupAPI rejects the
  // call otherwise.
  Detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  if (!SetupDiGetDeviceInterfaceDetailW(Set, &Interface, Detail, RequiredSize, &RequiredSize,
                                        &DevData))
    return {};
  // Whatever follows the header is path text. With DevicePath at offset 4, a RequiredSize of 84
  // gives (84 - 4) / 2 = 40 units, terminator included.
  const std::size_t Units =
      (RequiredSize - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
  return winapi::FromWBuf(Detail->DevicePath, Units);
}

}  // namespace

std::vector<std::unique_ptr<THidPnPInfo>> THidControllerTestAccess::PresentInterfaces(
    const THidDeviceController& Ctl) {
  std::vector<std::unique_ptr<THidPnPInfo>> Records;
  GUID Guid = Ctl.FHidGuid;
  const HDEVINFO Set =
      SetupDiGetClassDevsW(&Guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (Set == INVALID_HANDLE_VALUE) return Records;
  for (DWORD Index = 0;; ++Index) {
    SP_DEVICE_INTERFACE_DATA Interface{};
    Interface.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    if (!SetupDiEnumDeviceInterfaces(Set, nullptr, &Guid, Index, &Interface)) break;
    SP_DEVINFO_DATA DevData{};
    const std::u16string Path = InterfacePath(Set, Interface, DevData);
    if (Path.empty()) continue;
    // The record is built from Set, so this has to happen before the set is destroyed below.
    Records.push_back(std::make_unique<THidPnPInfo>(Set, DevData, Path));
  }
  SetupDiDestroyDeviceInfoList(Set);
  return Records;
}

THidDevice* THidControllerTestAccess::TakeIn(THidDeviceController& Ctl,
                                             std::unique_ptr<THidPnPInfo>& Info) {
  // The constructor gets a plain pointer and Info lets go only afterwards, so a throwing
  // constructor leaves the record owned by Info.
  auto* Device = new THidDevice(Info.get(), &Ctl);
  Info.release();  // the device owns it now
  Ctl.FList.push_back(Device);
  Ctl.FNumCheckedInDevices++;
  return Device;
}

std::vector<THidDevice*> THidControllerTestAccess::TakeInAll(THidDeviceController& Ctl) {
  std::vector<THidDevice*> Devices;
  for (std::unique_ptr<THidPnPInfo>& Info : PresentInterfaces(Ctl)) {
    try {
      Devices.push_back(TakeIn(Ctl, Info));
    } catch (const EControllerError&) {
      // skipped; the record goes with Info
    }
  }
  return Devices;
}

void THidControllerTestAccess::Recount(THidDeviceController& Ctl) {
  Ctl.FNumCheckedInDevices = 0;
  Ctl.FNumCheckedOutDevices = 0;
  Ctl.FNumUnpluggedDevices = 0;
  for (const THidDevice* Device : Ctl.FList) {
    if (!Device->FIsCheckedOut) Ctl.FNumCheckedInDevices++;
    if (Device->FIsCheckedOut) Ctl.FNumCheckedOutDevices++;
    if (!Device->FIsPluggedIn) Ctl.FNumUnpluggedDevices++;
  }
  // Assumes that each unplugged entry is still checked out. With five entries, three checked out
  // and one of those unplugged, the counters become 2, 2 and 1.
  Ctl.FNumCheckedOutDevices -= Ctl.FNumUnpluggedDevices;
}
