// app/cli/DeviceCatalog.cpp - describing the controller's devices.
#include "app/cli/DeviceCatalog.h"

#include <charconv>

#include "hid/HidControllerClass.h"
#include "rtl/Utf16.h"

namespace {

// Builds TDeviceEntry records in two ways. CatalogDevices runs an enumeration with a collector as
// the temporary handler and reads each device object shown to it; UnopenedInterface has only the
// device node's record and takes the IDs from its hardware and compatible ID strings. Both derive
// the device key from the path and share Describe for the interface number and bus. Describe reads
// Entry.Path, so the path must be filled in first.
TDeviceEntry::TBus BusOfService(const std::u16string& Service) {
  if (SameText(Service, u"HidUsb")) return TDeviceEntry::TBus::Usb;
  if (SameText(Service, u"HidBth") || SameText(Service, u"HidBthLE")) return TDeviceEntry::TBus::Bluetooth;
  if (SameText(Service, u"hidi2c")) return TDeviceEntry::TBus::I2c;
  return TDeviceEntry::TBus::Unknown;
}

// What the device node's record and path tell beside the IDs.
void Describe(const THidPnPInfo& PnPInfo, TDeviceEntry& Entry) {
  Entry.InterfaceNumber = InterfaceNumberOfPath(Entry.Path);
  Entry.Bus = BusOfService(PnPInfo.Service());
}

// Collects one entry per device shown by the controller's enumeration.
class TCatalogCollector : public TObject {
public:
  std::vector<TDeviceEntry> Entries;

  bool Collect(THidDevice* HidDev, int Idx) {
    TDeviceEntry Entry;
    Entry.Index = Idx;
    Entry.Path = Utf16ToUtf8(HidDev->PnPInfo()->DevicePath());
    Entry.DeviceKey = DeviceOfPath(Entry.Path);
    const HIDD_ATTRIBUTES& Attributes = HidDev->Attributes();
    Entry.VendorID = Attributes.VendorID;
    Entry.ProductID = Attributes.ProductID;
    Entry.Release = Attributes.VersionNumber;
    const HIDP_CAPS Caps = HidDev->Caps();
    Entry.UsagePage = Caps.UsagePage;
    Entry.Usage = Caps.Usage;
    Entry.InputReportLength = Caps.InputReportByteLength;
    Entry.OutputReportLength = Caps.OutputReportByteLength;
    Entry.FeatureReportLength = Caps.FeatureReportByteLength;
    Entry.Product = Utf16ToUtf8(HidDev->ProductName());
    Entry.Manufacturer = Utf16ToUtf8(HidDev->VendorName());
    Entry.Serial = Utf16ToUtf8(HidDev->SerialNumber());
    Describe(*HidDev->PnPInfo(), Entry);
    Entries.push_back(std::move(Entry));
    return true;
  }
};

// The four hex digits after Key in an ID such as "HID\VID_04D8&PID_FE12" or "HID_DEVICE_UP:FF00_U:0001".
bool HexAfter(const std::u16string& Id, std::u16string_view Key, uint16_t& Value) {
  const std::size_t At = FindNoCase(Id, Key);
  // Four characters must follow the key. In "HID\VID_04D8&PID_FE12" the key "VID_" is found at 4,
  // so the digits are the characters 8 to 11, "04D8".
  if (At == std::u16string::npos || At + Key.size() + 4 > Id.size()) return false;
  const std::string Digits = Utf16ToUtf8(Id.substr(At + Key.size(), 4));
  unsigned Parsed = 0;
  const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Parsed, 16);
  // The parse stops at the first character that is no hex digit, so "04G8" ends early and is
  // refused. Value is written only on success; after a failure the entry keeps what it had.
  if (Error != std::errc() || End != Digits.data() + Digits.size()) return false;
  Value = static_cast<uint16_t>(Parsed);
  return true;
}

}  // namespace

std::string DeviceOfPath(std::string_view Path) {
  std::string Key;
  for (char C : Path) Key.push_back(C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C);
  const std::size_t First = Key.find('#');
  const std::size_t Second = First == std::string::npos ? First : Key.find('#', First + 1);
  // With fewer than two '#' there is no instance part to cut, and the whole path in lower case is
  // the key.
  if (Second == std::string::npos) return Key;
  const std::size_t Third = Key.find('#', Second + 1);
  // The instance part's last field: "7&1a2b3c4d&0&0001" -> "7&1a2b3c4d&0".
  if (Third != std::string::npos) {
    // A distance of 5 means '&' and four characters stand before the third '#', as "&0001" does.
    // This cut comes before the "&col" one because it lies behind Second, so First and Second stay
    // valid for the next step.
    const std::size_t Last = Key.rfind('&', Third);
    if (Last != std::string::npos && Last > Second && Third - Last == 5) Key.erase(Last, 5);
  }
  const std::size_t Col = Key.find("&col", First);
  // The six characters of "&col02" are removed only when they lie wholly between the first two
  // '#'. The same text in the instance part stays.
  if (Col != std::string::npos && Col < Second && Col + 6 <= Second) Key.erase(Col, 6);
  return Key;
}

std::vector<TDeviceEntry> CatalogDevices(THidDeviceController& Controller) {
  TCatalogCollector Collector;
  // The collector is a local object, so the controller must not keep an event that points to it.
  // The earlier handler is put back on the normal path and when Enumerate throws.
  const THidEnumerateEvent Kept = Controller.OnEnumerate();
  Controller.SetOnEnumerate(MakeEvent<&TCatalogCollector::Collect>(&Collector));
  try {
    Controller.Enumerate();
  } catch (...) {
    Controller.SetOnEnumerate(Kept);
    throw;
  }
  Controller.SetOnEnumerate(Kept);
  return std::move(Collector.Entries);
}

TDeviceEntry UnopenedInterface(const THidPnPInfo& PnPInfo, const std::string& Error) {
  TDeviceEntry Entry;
  Entry.Path = Utf16ToUtf8(PnPInfo.DevicePath());
  Entry.DeviceKey = DeviceOfPath(Entry.Path);
  Entry.OpenError = Error;
  Describe(PnPInfo, Entry);
  for (int I = 0; I < PnPInfo.HardwareID().Count(); ++I) {
    const std::u16string Id = PnPInfo.HardwareID().Strings(I);
    // Vendor and product ID must come from the same string; the first one with both ends the
    // search. The revision is optional, and Release stays 0 without it.
    if (HexAfter(Id, u"VID_", Entry.VendorID) && HexAfter(Id, u"PID_", Entry.ProductID)) {
      HexAfter(Id, u"REV_", Entry.Release);
      break;
    }
  }
  for (int I = 0; I < PnPInfo.CompatibleIDs().Count(); ++I) {
    const std::u16string Id = PnPInfo.CompatibleIDs().Strings(I);
    // "HID_DEVICE_UP:FF00_U:0001" gives usage page 0xFF00 and usage 1. The search for "_U:" cannot
    // stop at "_UP:", as the colon has to follow the U directly.
    if (HexAfter(Id, u"_UP:", Entry.UsagePage) && HexAfter(Id, u"_U:", Entry.Usage)) break;
  }
  return Entry;
}

const char* BusName(TDeviceEntry::TBus Bus) {
  switch (Bus) {
    case TDeviceEntry::TBus::Usb: return "USB";
    case TDeviceEntry::TBus::Bluetooth: return "Bluetooth";
    case TDeviceEntry::TBus::I2c: return "I2C";
    case TDeviceEntry::TBus::Unknown: break;
  }
  return "unknown";
}

int InterfaceNumberOfPath(std::string_view Path) {
  // Six characters are needed: "&mi_" and two digits. The digits are hexadecimal, so "&mi_0a"
  // gives 10; if they do not parse, the scan goes on behind them for another match.
  for (std::size_t At = 0; At + 6 <= Path.size(); ++At) {
    if (Path[At] != '&' || (Path[At + 1] != 'm' && Path[At + 1] != 'M') || (Path[At + 2] != 'i' && Path[At + 2] != 'I') ||
        Path[At + 3] != '_')
      continue;
    unsigned Value = 0;
    const auto [End, Error] = std::from_chars(Path.data() + At + 4, Path.data() + At + 6, Value, 16);
    if (Error == std::errc() && End == Path.data() + At + 6) return static_cast<int>(Value);
  }
  return -1;
}
