// app/cli/DeviceOriginLinux.cpp - a device's report descriptor on Linux: registered by the simulated
// bus's devices, else read from the hidraw node's sysfs directory.
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli/DeviceCatalog.h"
#include "app/cli/DeviceOrigin.h"
#include "hid/HidControllerClass.h"
#include "rtl/Utf16.h"
#include "winapi/hidraw/Hidraw.h"

namespace {

// Finds a device's report descriptor by trying its sources in a fixed order: the registry of
// simulated interfaces, then the hidraw node's sysfs directory when the hidraw provider is active.
// DeviceOrigin and UnopenedOrigin both end in OriginOf, the latter with an empty location. A
// source that fails sets Error and leaves Descriptor empty.
std::string ReadWholeFile(const std::string& Path, bool& Ok) {
  std::ifstream File(Path, std::ios::binary);
  Ok = static_cast<bool>(File);
  std::ostringstream Text;
  if (Ok) Text << File.rdbuf();
  return Text.str();
}

// "HID_ID=0003:000004D8:0000FE12" and "HID_PHYS=usb-..." of the HID device's uevent.
void ReadUevent(const std::string& Text, TDeviceOrigin& Origin) {
  std::istringstream Lines(Text);
  std::string Line;
  while (std::getline(Lines, Line)) {
    if (Line.starts_with("HID_PHYS=")) Origin.Phys = Line.substr(9);
    // Eleven characters are "HID_ID=" and four bus digits. For "HID_ID=0003:000004D8:0000FE12" the
    // parse starts at 7 and stops at the colon, giving bus 3. If no number is found, Origin keeps
    // its default bus.
    if (Line.starts_with("HID_ID=") && Line.size() >= 11) {
      unsigned Bus = 0;
      const char* Begin = Line.data() + 7;
      const auto [End, Error] = std::from_chars(Begin, Line.data() + Line.size(), Bus, 16);
      if (Error == std::errc() && End != Begin) Origin.Bus = static_cast<uint16_t>(Bus);
    }
  }
}

// The descriptor of the interface at Path; Location is its record's location text.
TDeviceOrigin OriginOf(const std::u16string& Path, const std::u16string& Location) {
  TDeviceOrigin Origin;
  // A registered descriptor wins even when the provider is active; the location text then serves
  // as the physical path.
  if (std::optional<std::vector<uint8_t>> Registered = RegisteredReportDescriptor(Path)) {
    Origin.Descriptor = std::move(*Registered);
    Origin.Phys = Utf16ToUtf8(Location);
    return Origin;
  }
  if (!hidraw::Provider::Instance().IsActive()) {
    Origin.Error = "the simulated device has no report descriptor on record";
    return Origin;
  }
  const std::optional<uint32_t> Number = hidraw::Provider::Instance().NodeNumberOf(Path);
  if (!Number) {
    Origin.Error = "the device's hidraw node is not known";
    return Origin;
  }
  const std::string Dir = hidraw::Provider::Instance().CurrentRoots().Sys + "/class/hidraw/hidraw" +
                          std::to_string(*Number) + "/device/";
  bool Ok = false;
  const std::string Bytes = ReadWholeFile(Dir + "report_descriptor", Ok);
  // Ok tells only that the file could be opened. An empty result is refused as well, because an
  // empty Descriptor has to come with an Error.
  if (!Ok || Bytes.empty()) {
    Origin.Error = "cannot read " + Dir + "report_descriptor";
    return Origin;
  }
  Origin.Descriptor.assign(Bytes.begin(), Bytes.end());
  const std::string Uevent = ReadWholeFile(Dir + "uevent", Ok);
  // The uevent is optional: without it the descriptor still counts, with the default bus and no
  // physical path.
  if (Ok) ReadUevent(Uevent, Origin);
  return Origin;
}

}  // namespace

TDeviceOrigin DeviceOrigin(THidDevice& Device) {
  const THidPnPInfo& Info = *Device.PnPInfo();
  return OriginOf(Info.DevicePath(), Info.LocationInfo());
}

TDeviceOrigin UnopenedOrigin(const TDeviceEntry& Entry) { return OriginOf(Utf8ToUtf16(Entry.Path), {}); }
