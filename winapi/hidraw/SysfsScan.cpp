// winapi/hidraw/SysfsScan.cpp - reading the hidraw class and the HID and USB devices behind it.
#include "winapi/hidraw/SysfsScan.h"

#include <linux/hid.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "winapi/kernel32/Trace.h"

namespace hidraw {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBusUsb = 0x03;  // the kernel's BUS_USB

// The kernel keeps report descriptors of at most HID_MAX_DESCRIPTOR_SIZE bytes; a text attribute
// fills at most one page, 64 KiB on the largest pages.
constexpr size_t kLongestDescriptor = HID_MAX_DESCRIPTOR_SIZE;
constexpr size_t kLongestText = 64 * 1024;

// A sysfs attribute's content; nullopt when it cannot be read or is longer than `longest` (nothing
// the kernel writes there, so not an attribute to trust).
std::optional<std::string> ReadFile(const fs::path& path, size_t longest) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content(longest + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (in.bad()) return std::nullopt;
  const auto got = static_cast<size_t>(in.gcount());
  if (got > longest) return std::nullopt;
  content.resize(got);
  return content;
}

// A text attribute without its trailing newline.
std::optional<std::string> ReadText(const fs::path& path) {
  auto text = ReadFile(path, kLongestText);
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return text;
}

bool ParseNumber(std::string_view text, uint32_t& value, int base) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseHex(std::string_view text, uint32_t& value) { return ParseNumber(text, value, 16); }

// "hidraw12" -> 12; false for any other name.
bool HidrawNumber(const std::string& name, uint32_t& number) {
  constexpr std::string_view kPrefix = "hidraw";
  if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const char* first = name.data() + kPrefix.size();
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number, 10);
  return error == std::errc() && end == last;
}

// The HID device's uevent. The kernel writes it in one order: DRIVER (when one is bound) and HID_ID,
// then HID_NAME, HID_PHYS and HID_UNIQ as the device gave them (unescaped: a name may hold line
// breaks, "HID_ID=..." lines among them), then MODALIAS. So keys are read only before HID_NAME, the
// device's three texts are told apart from the end (a field that holds a line break and the next
// field's key confuses only the device's own texts), and MODALIAS is not needed. False when no
// well-formed HID_ID comes before the name, as then the node's vendor and product are unknown.
bool ReadUevent(const fs::path& hidDevice, ScannedNode& node) {
  const auto uevent = ReadText(hidDevice / "uevent");
  if (!uevent) return false;
  std::string_view text(*uevent);
  constexpr std::string_view kName = "HID_NAME=", kPhys = "\nHID_PHYS=", kUniq = "\nHID_UNIQ=",
                             kModalias = "\nMODALIAS=";
  size_t name = text.starts_with(kName) ? 0 : text.find("\n" + std::string(kName));
  if (name != std::string_view::npos && name != 0) ++name;  // past the line break
  std::string_view head = text.substr(0, std::min(name, text.size()));
  bool identified = false;
  while (!head.empty()) {
    const size_t end = head.find('\n');
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    // The first HID_ID counts: the kernel writes one.
    if (key == "HID_ID" && !identified) {
      identified = ParseHidId(std::string(value), node.Bus, node.VendorID, node.ProductID);
      if (!identified) return false;
    } else if (key == "DRIVER") {
      node.Driver = value;
    }
  }
  if (!identified || name == std::string_view::npos) return identified;
  std::string_view texts = text.substr(name + kName.size());
  if (const size_t modalias = texts.rfind(kModalias); modalias != std::string_view::npos)
    texts = texts.substr(0, modalias);
  const auto takeLast = [&texts](std::string_view key, std::string& into) {
    const size_t at = texts.rfind(key);
    if (at == std::string_view::npos) return;
    into = texts.substr(at + key.size());
    texts = texts.substr(0, at);
  };
  takeLast(kUniq, node.HidUniq);
  takeLast(kPhys, node.HidPhys);
  node.HidName = texts;
  return true;
}

// The HID device directory's name, "0003:1209:D00A.000E": the bus, vendor and product the kernel
// named the device after (four hex digits each), and its sequence number. A device cannot write it.
bool ParseDeviceDirectoryName(std::string_view name, uint32_t& bus, uint16_t& vendor, uint16_t& product) {
  if (name.size() < 16 || name[4] != ':' || name[9] != ':' || name[14] != '.') return false;
  uint32_t b = 0, v = 0, p = 0, sequence = 0;
  if (!ParseHex(name.substr(0, 4), b) || !ParseHex(name.substr(5, 4), v) ||
      !ParseHex(name.substr(10, 4), p) || !ParseHex(name.substr(15), sequence))
    return false;
  bus = b;
  vendor = static_cast<uint16_t>(v);
  product = static_cast<uint16_t>(p);
  return true;
}

// The configuration an interface directory belongs to: "3-1:1.0" is interface 0 of configuration 1.
std::optional<uint8_t> ConfigurationOfInterface(const std::string& name) {
  const size_t colon = name.rfind(':');
  const size_t dot = name.rfind('.');
  if (colon == std::string::npos || dot == std::string::npos || dot < colon) return std::nullopt;
  uint32_t value = 0;
  if (!ParseNumber(std::string_view(name).substr(colon + 1, dot - colon - 1), value, 10) || value > 0xFF)
    return std::nullopt;
  return static_cast<uint8_t>(value);
}

// The interface count of the USB device's active configuration. The raw descriptors can be read
// while the device is being configured; bNumInterfaces (right-aligned, " 2") only once that is done.
uint32_t InterfaceCount(const fs::path& usbDevice, std::optional<uint8_t> configuration) {
  if (configuration) {
    constexpr size_t kLongestDescriptors = 64 * 1024;
    if (auto raw = ReadFile(usbDevice / "descriptors", kLongestDescriptors)) {
      const auto bytes = std::span(reinterpret_cast<const uint8_t*>(raw->data()), raw->size());
      if (auto count = InterfaceCountInDescriptors(bytes, *configuration)) return *count;
    }
  }
  uint32_t count = 0;
  if (auto text = ReadText(usbDevice / "bNumInterfaces")) {
    const size_t digits = text->find_first_not_of(' ');
    if (digits != std::string::npos) ParseNumber(std::string_view(*text).substr(digits), count, 10);
  }
  return count;
}

// The USB device above the HID device: the nearest directory with an idVendor attribute, below the
// sysfs root.
void ReadUsbDevice(const fs::path& sysRoot, const fs::path& hidDevice, ScannedNode& node) {
  std::error_code error;
  const fs::path root = fs::weakly_canonical(sysRoot, error);
  std::optional<uint8_t> configuration;
  for (fs::path dir = hidDevice.parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (dir == root) return;
    // The nearest interface directory is the one the HID device is on.
    uint32_t number = 0;
    if (!node.UsbInterfaceNumber) {
      const auto text = ReadText(dir / "bInterfaceNumber");
      if (text && ParseHex(*text, number) && number <= 0xFF) {
        node.UsbInterfaceNumber = static_cast<uint8_t>(number);
        configuration = ConfigurationOfInterface(dir.filename().string());
      }
    }
    if (!fs::exists(dir / "idVendor", error)) continue;
    node.UsbDevice = dir.string();
    node.UsbInterfaceCount = InterfaceCount(dir, configuration);
    uint32_t bcd = 0;
    if (auto text = ReadText(dir / "bcdDevice"); text && ParseHex(*text, bcd) && bcd <= 0xFFFF)
      node.VersionNumber = static_cast<uint16_t>(bcd);
    // Decimal digits only: anything else (a sign, a number too big) names no usbfs node to ask.
    const auto busnum = ReadText(dir / "busnum"), devnum = ReadText(dir / "devnum");
    uint32_t bus = 0, device = 0;
    if (busnum && devnum && ParseNumber(*busnum, bus, 10) && ParseNumber(*devnum, device, 10)) {
      node.UsbBusNumber = bus;
      node.UsbDeviceNumber = device;
    }
    return;
  }
}

std::optional<ScannedNode> ReadNode(const Roots& roots, const fs::path& classEntry,
                                    const std::string& name, uint32_t number) {
  ScannedNode node;
  node.Name = name;
  node.Number = number;
  node.DevNode = (fs::path(roots.Dev) / name).string();
  struct stat info {};
  if (stat(node.DevNode.c_str(), &info) != 0) return std::nullopt;  // no node (yet): not present

  std::error_code error;
  const fs::path hidDevice = fs::canonical(classEntry / "device", error);
  if (error) return std::nullopt;
  node.HidDevice = hidDevice.string();
  node.Parent = hidDevice.parent_path().string();
  // A node whose identity sysfs does not give is left out rather than listed under made-up IDs; so is
  // one whose uevent and directory name disagree on it.
  if (!ReadUevent(hidDevice, node)) return std::nullopt;
  uint32_t bus = 0;
  uint16_t vendor = 0, product = 0;
  if (!ParseDeviceDirectoryName(hidDevice.filename().string(), bus, vendor, product) || bus != node.Bus ||
      vendor != node.VendorID || product != node.ProductID) {
    MARVIK_TRACE(Hidraw, "%s: left out: HID_ID %04X:%04X:%04X disagrees with %s", name.c_str(), node.Bus,
                 node.VendorID, node.ProductID, hidDevice.c_str());
    return std::nullopt;
  }
  if (auto descriptor = ReadFile(hidDevice / "report_descriptor", kLongestDescriptor))
    node.ReportDescriptor.assign(descriptor->begin(), descriptor->end());
  // Only a USB HID device's strings are those of the USB device above it: a Bluetooth device sits
  // below its USB adapter, whose strings are not the device's.
  if (node.Bus == kBusUsb) ReadUsbDevice(roots.Sys, hidDevice, node);
  return node;
}

}  // namespace

bool ParseHidId(const std::string& value, uint32_t& bus, uint16_t& vendor, uint16_t& product) {
  const size_t first = value.find(':');
  const size_t second = first == std::string::npos ? first : value.find(':', first + 1);
  if (second == std::string::npos) return false;
  uint32_t b = 0, v = 0, p = 0;
  const std::string_view text(value);
  if (!ParseHex(text.substr(0, first), b) || !ParseHex(text.substr(first + 1, second - first - 1), v) ||
      !ParseHex(text.substr(second + 1), p) || v > 0xFFFF || p > 0xFFFF)
    return false;
  bus = b;
  vendor = static_cast<uint16_t>(v);
  product = static_cast<uint16_t>(p);
  return true;
}

std::optional<uint32_t> InterfaceCountInDescriptors(std::span<const uint8_t> descriptors,
                                                    uint8_t configuration) {
  constexpr size_t kDeviceDescriptorLength = 18, kConfigurationLength = 9;
  constexpr uint8_t kConfigurationType = 2;
  for (size_t at = kDeviceDescriptorLength; at + kConfigurationLength <= descriptors.size();) {
    const auto config = descriptors.subspan(at);
    const size_t total = config[2] | config[3] << 8;  // wTotalLength
    if (config[1] != kConfigurationType || total < kConfigurationLength) return std::nullopt;
    if (config[5] == configuration) return config[4];  // bConfigurationValue, bNumInterfaces
    at += total;
  }
  return std::nullopt;
}

UsbDeviceStrings ReadUsbStrings(const ScannedNode& node) {
  if (node.UsbDevice.empty()) return {};
  const fs::path dir = node.UsbDevice;
  UsbDeviceStrings strings{ReadText(dir / "manufacturer"), ReadText(dir / "product"),
                           ReadText(dir / "serial")};
  // A device plugged at the same port since the scan has the same directory, with another number.
  uint32_t device = 0;
  const auto devnum = ReadText(dir / "devnum");
  if (node.UsbDeviceNumber &&
      (!devnum || !ParseNumber(*devnum, device, 10) || device != *node.UsbDeviceNumber))
    return {};
  return strings;
}

std::vector<ScannedNode> ScanHidraw(const Roots& roots) {
  std::vector<ScannedNode> nodes;
  std::error_code error;
  const fs::path classDir = fs::path(roots.Sys) / "class" / "hidraw";
  for (fs::directory_iterator entry(classDir, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    uint32_t number = 0;
    if (!HidrawNumber(name, number)) continue;
    if (auto node = ReadNode(roots, entry->path(), name, number)) nodes.push_back(std::move(*node));
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const ScannedNode& a, const ScannedNode& b) { return a.Number < b.Number; });
  return nodes;
}

}  // namespace hidraw
