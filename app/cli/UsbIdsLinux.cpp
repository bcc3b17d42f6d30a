// app/cli/UsbIdsLinux.cpp - the USB ID database of the Linux build: the installed file, read once.
#include <fstream>
#include <sstream>

#include "app/cli/UsbIds.h"

namespace {

// Debian's package usb.ids installs it here; other distributions link the same path.
constexpr const char* UsbIdsPath = "/usr/share/misc/usb.ids";

}  // namespace

const TUsbIds& UsbIds() {
  static const TUsbIds Ids = [] {
    std::ifstream File(UsbIdsPath, std::ios::binary);
    if (!File) return TUsbIds();
    std::ostringstream Text;
    Text << File.rdbuf();
    return TUsbIds::Parse(Text.str());
  }();
  return Ids;
}
