// tests/vm/UsbDevices.cpp - configfs gadgets on dummy_hcd and qemu's USB devices through the harness.
#include "tests/vm/UsbDevices.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace usb_test {
namespace {

constexpr const char* kGadgets = "/sys/kernel/config/usb_gadget/";
constexpr const char* kUdc = "dummy_udc.0";

[[noreturn]] void Fail(const std::string& What, int Error) {
  throw std::runtime_error(What + ": " + std::strerror(Error));
}

// One write of the whole contents, as configfs takes an attribute (a report descriptor included).
void WriteFile(const std::string& Path, const std::string& Text) {
  const int Fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  if (Fd < 0) Fail("open " + Path, errno);
  const ssize_t Written = write(Fd, Text.data(), Text.size());
  const int Error = errno;
  close(Fd);
  if (Written != static_cast<ssize_t>(Text.size())) Fail("write " + Path, Written < 0 ? Error : EIO);
}

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  std::string Result = Text.str();
  while (!Result.empty() && (Result.back() == '\n' || Result.back() == ' ')) Result.pop_back();
  return Result;
}

void MakeFolder(const std::string& Path) {
  if (mkdir(Path.c_str(), 0755) != 0) Fail("mkdir " + Path, errno);
}

std::string Hex(unsigned Value, int Digits) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%0*x", Digits, Value);
  return Text;
}

std::string FunctionName(size_t Index) { return "hid.usb" + std::to_string(Index); }

}  // namespace

Gadget::Gadget(const GadgetSpec& Spec, const std::string& Name) : FRoot(kGadgets + Name + "/") {
  MakeFolder(FRoot);
  WriteFile(FRoot + "idVendor", Hex(Spec.VendorID, 4));
  WriteFile(FRoot + "idProduct", Hex(Spec.ProductID, 4));
  WriteFile(FRoot + "bcdDevice", Hex(Spec.Release, 4));
  WriteFile(FRoot + "bcdUSB", "0x0200");
  for (const GadgetStrings& Strings : Spec.Strings) {
    const std::string Folder = FRoot + "strings/" + Hex(Strings.Language, 4) + "/";
    MakeFolder(Folder);
    FLanguages.push_back(Strings.Language);
    WriteFile(Folder + "manufacturer", Strings.Manufacturer);
    WriteFile(Folder + "product", Strings.Product);
    WriteFile(Folder + "serialnumber", Strings.Serial);
  }
  MakeFolder(FRoot + "configs/c.1");
  for (const HidFunction& Function : Spec.Functions) {
    const std::string Folder = FRoot + "functions/" + FunctionName(FFunctions) + "/";
    MakeFolder(Folder);
    ++FFunctions;
    WriteFile(Folder + "subclass", std::to_string(Function.Subclass));
    WriteFile(Folder + "protocol", std::to_string(Function.Protocol));
    WriteFile(Folder + "report_length", std::to_string(Function.ReportLength));
    WriteFile(Folder + "no_out_endpoint", Function.OutEndpoint ? "0" : "1");
    WriteFile(Folder + "report_desc", std::string(Function.ReportDescriptor.begin(), Function.ReportDescriptor.end()));
    const std::string Link = FRoot + "configs/c.1/" + FunctionName(FFunctions - 1);
    if (symlink(Folder.c_str(), Link.c_str()) != 0) Fail("symlink " + Link, errno);
  }
  Plug();
}

Gadget::~Gadget() {
  // Undone in the reverse order of the making; a step that fails leaves the rest to the VM's end.
  const auto Remove = [](const std::string& Path) { return rmdir(Path.c_str()) == 0 || errno == ENOENT; };
  try {
    Unplug();
  } catch (const std::exception&) {
  }
  for (size_t I = FFunctions; I-- > 0;) unlink((FRoot + "configs/c.1/" + FunctionName(I)).c_str());
  Remove(FRoot + "configs/c.1");
  for (size_t I = FFunctions; I-- > 0;) Remove(FRoot + "functions/" + FunctionName(I));
  for (uint16_t Language : FLanguages) Remove(FRoot + "strings/" + Hex(Language, 4));
  Remove(FRoot);
}

void Gadget::Unplug() {
  if (!ReadFile(FRoot + "UDC").empty()) WriteFile(FRoot + "UDC", "\n");
}

void Gadget::Plug() { WriteFile(FRoot + "UDC", std::string(kUdc) + "\n"); }

std::string Gadget::DeviceNode(size_t Interface) const {
  // The function's dev attribute is the node's MAJOR:MINOR; /sys/dev/char names it.
  const std::string Numbers = ReadFile(FRoot + "functions/" + FunctionName(Interface) + "/dev");
  std::ifstream Uevent("/sys/dev/char/" + Numbers + "/uevent");
  for (std::string Line; std::getline(Uevent, Line);)
    if (Line.rfind("DEVNAME=", 0) == 0) return "/dev/" + Line.substr(8);
  return {};
}

std::string Gadget::HostDevice() const {
  // dummy_hcd's root hub has one port: the gadget is device 1 on its bus.
  DIR* Dir = opendir("/sys/bus/usb/devices");
  if (!Dir) return {};
  std::string Found;
  while (dirent* Entry = readdir(Dir)) {
    const std::string Device = std::string("/sys/bus/usb/devices/") + Entry->d_name;
    if (std::strchr(Entry->d_name, ':') || std::strncmp(Entry->d_name, "usb", 3) == 0) continue;
    char Target[512];
    const ssize_t Length = readlink(Device.c_str(), Target, sizeof Target - 1);
    if (Length <= 0) continue;
    Target[Length] = 0;
    if (std::strstr(Target, "/dummy_hcd.0/")) Found = Device;
  }
  closedir(Dir);
  return Found;
}

std::string QemuUsb(const std::string& Action, const std::string& Id) {
  // The harness's channel: the guest's second serial port, raw; the answer comes on the same port,
  // and is lost unless the port is open when it comes.
  const int Fd = open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (Fd < 0) return std::string("cannot open the harness's channel: ") + std::strerror(errno);
  termios Mode{};
  tcgetattr(Fd, &Mode);
  cfmakeraw(&Mode);
  tcsetattr(Fd, TCSANOW, &Mode);
  const std::string Request = "usb " + Action + " " + Id + "\n";
  std::string Answer;
  if (write(Fd, Request.data(), Request.size()) != static_cast<ssize_t>(Request.size())) {
    Answer = std::string("error writing to the harness's channel: ") + std::strerror(errno);
  } else {
    char Byte = 0;
    pollfd Poll{Fd, POLLIN, 0};
    while (poll(&Poll, 1, 60000) > 0 && read(Fd, &Byte, 1) == 1 && Byte != '\n') Answer += Byte;
  }
  close(Fd);
  if (Answer == "ok") return {};
  return Answer.empty() ? "no answer from the harness (is this VM run with --usb-device " + Id + "?)" : Answer;
}

GadgetNode::GadgetNode(const std::string& Path) : FFd(open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}

GadgetNode::~GadgetNode() {
  if (FFd >= 0) close(FFd);
}

std::vector<uint8_t> GadgetNode::Read(size_t Length, int TimeoutMs) {
  std::vector<uint8_t> Report(Length);
  pollfd Poll{FFd, POLLIN, 0};
  ssize_t Got = -1;
  if (FFd >= 0 && poll(&Poll, 1, TimeoutMs) > 0) Got = read(FFd, Report.data(), Report.size());
  Report.resize(Got > 0 ? static_cast<size_t>(Got) : 0);
  return Report;
}

bool GadgetNode::Write(const std::vector<uint8_t>& Report) {
  // The node is non-blocking: an input report waits for the host to poll the endpoint.
  pollfd Poll{FFd, POLLOUT, 0};
  if (FFd < 0 || poll(&Poll, 1, 5000) <= 0) return false;
  return write(FFd, Report.data(), Report.size()) == static_cast<ssize_t>(Report.size());
}

}  // namespace usb_test
