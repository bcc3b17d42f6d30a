// app/cli/DeviceOriginLinux.cpp - a device's report descriptor on Linux: registered by the simulated
// bus's devices, else read from the hidraw node's sysfs directory.
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli/DeviceOrigin.h"
#include "hid/HidControllerClass.h"
#include "rtl/Utf16.h"
#include "winapi/hidraw/Hidraw.h"

namespace {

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
    if (Line.starts_with("HID_ID=") && Line.size() >= 11) {
      unsigned Bus = 0;
      const char* Begin = Line.data() + 7;
      const auto [End, Error] = std::from_chars(Begin, Line.data() + Line.size(), Bus, 16);
      if (Error == std::errc() && End != Begin) Origin.Bus = static_cast<uint16_t>(Bus);
    }
  }
}

}  // namespace

TDeviceOrigin DeviceOrigin(THidDevice& Device) {
  TDeviceOrigin Origin;
  const THidPnPInfo& Info = *Device.PnPInfo();
  if (std::optional<std::vector<uint8_t>> Registered = RegisteredReportDescriptor(Info.DevicePath())) {
    Origin.Descriptor = std::move(*Registered);
    Origin.Phys = Utf16ToUtf8(Info.LocationInfo());
    return Origin;
  }
  if (!hidraw::Provider::Instance().IsActive()) {
    Origin.Error = "the simulated device has no report descriptor on record";
    return Origin;
  }
  // A hidraw interface's address is the number of its /dev/hidrawN node.
  const std::string Number = Utf16ToUtf8(Info.Address());
  if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) {
    Origin.Error = "the device's hidraw node is not known";
    return Origin;
  }
  const std::string Dir = hidraw::Provider::Instance().CurrentRoots().Sys + "/class/hidraw/hidraw" + Number + "/device/";
  bool Ok = false;
  const std::string Bytes = ReadWholeFile(Dir + "report_descriptor", Ok);
  if (!Ok || Bytes.empty()) {
    Origin.Error = "cannot read " + Dir + "report_descriptor";
    return Origin;
  }
  Origin.Descriptor.assign(Bytes.begin(), Bytes.end());
  const std::string Uevent = ReadWholeFile(Dir + "uevent", Ok);
  if (Ok) ReadUevent(Uevent, Origin);
  return Origin;
}
