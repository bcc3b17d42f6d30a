// tests/vm/UsbDevices.h - real USB HID devices in the VM of tools/vm (run with --usb): gadgets of the
// test's own on dummy_hcd, made through configfs, and qemu's USB devices on the emulated xHCI
// controller, unplugged and plugged at the test's request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace usb_test {

// One HID interface of a gadget (usb_f_hid): its report descriptor, the length /dev/hidgN reads and
// writes in (the longest report, report-ID byte included), and whether it has an interrupt OUT
// endpoint: without one, output and feature reports come to the gadget as SET_REPORT requests.
struct HidFunction {
  std::vector<uint8_t> ReportDescriptor;
  uint16_t ReportLength = 64;
  uint8_t Subclass = 0, Protocol = 0;
  bool OutEndpoint = true;
};

// The strings of one language.
struct GadgetStrings {
  uint16_t Language = 0x0409;
  std::string Manufacturer, Product, Serial;
};

struct GadgetSpec {
  uint16_t VendorID = 0, ProductID = 0, Release = 0;
  std::vector<GadgetStrings> Strings;  // in the order the device lists its languages
  std::vector<HidFunction> Functions;  // interface N is Functions[N]
};

// A gadget made in configfs and bound to dummy_hcd's UDC (plugged in) by the constructor; unplugged and
// removed by the destructor. Failures throw std::runtime_error with the configfs file and errno text.
class Gadget {
public:
  explicit Gadget(const GadgetSpec& Spec, const std::string& Name = "marvik");
  ~Gadget();
  Gadget(const Gadget&) = delete;
  Gadget& operator=(const Gadget&) = delete;

  // A USB unplug and plug: the UDC unbound and bound again. Each returns once the kernel has done it
  // on the gadget side; the host side (hidraw nodes) follows asynchronously.
  void Unplug();
  void Plug();

  // The device-side node of interface N (/dev/hidgM): it reads output (and, without an OUT endpoint,
  // feature) reports and writes input reports.
  std::string DeviceNode(size_t Interface) const;

  // The host-side USB device's sysfs folder (/sys/bus/usb/devices/B-P), once enumerated; "" before.
  std::string HostDevice() const;

private:
  std::string FRoot;
  size_t FFunctions = 0;
  std::vector<uint16_t> FLanguages;
};

// Asks the harness for an unplug ("unplug") or plug ("plug") of qemu's USB device with this id (a
// --usb-device of tools/vm/run); returns "" when done, else the reason.
std::string QemuUsb(const std::string& Action, const std::string& Id);

// A /dev/hidgN node held open: it reads the output (and feature) reports that come while it is open
// and writes input reports.
class GadgetNode {
public:
  explicit GadgetNode(const std::string& Path);
  ~GadgetNode();
  GadgetNode(const GadgetNode&) = delete;
  GadgetNode& operator=(const GadgetNode&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  // One report of up to Length bytes, waited for up to TimeoutMs; empty when none came.
  std::vector<uint8_t> Read(size_t Length, int TimeoutMs);
  bool Write(const std::vector<uint8_t>& Report);

private:
  int FFd = -1;
};

}  // namespace usb_test
