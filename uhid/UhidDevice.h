// uhid/UhidDevice.h - a HID device that this process plays through the kernel's uhid interface.
//
// The kernel treats a uhid device like any other HID device: hid-generic binds it, a /dev/hidrawN node
// appears, and every program reads, writes and queries it through the kernel's HID stack. This class
// is the device's side: it chooses the identity and report descriptor, answers the kernel's
// GET_REPORT and SET_REPORT requests, records the output reports written to it, and sends input
// reports. It exists for tests and benchmarks of code that talks to real HID devices.
//
// Each Device owns one open /dev/uhid file and a thread that serves the kernel's events on it
// (START, STOP, OPEN, CLOSE, OUTPUT, GET_REPORT, SET_REPORT). The device can be destroyed and
// created again on the same file; each creation is a new device to the kernel (a new sysfs entry, a
// hidraw node that may reuse the old number).
//
// Reports are whole reports as the kernel passes them: the report-ID byte first when the descriptor
// declares report IDs, no ID byte otherwise, except that feature answers always begin with the report
// number (0 without IDs), which the kernel copies to the caller as it stands.
//
// Needs read/write access to /dev/uhid (root) and hid-generic loaded. Linux only; every member may be
// called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace uhid {

// The identity the kernel sees; strings are cut to the kernel's limits (127, 63 and 63 bytes).
struct DeviceSpec {
  uint16_t Bus = 0x03;  // the kernel's BUS_USB
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  uint32_t Version = 0;
  uint32_t Country = 0;
  std::string Name;  // HID_NAME
  std::string Phys;  // HID_PHYS
  std::string Uniq;  // HID_UNIQ: the serial number programs see
  std::vector<uint8_t> ReportDescriptor;
};

enum class ReportType : uint8_t { Feature, Output, Input };

// A report the kernel passed to the device (an OUTPUT event or a SET_REPORT request).
struct Report {
  ReportType Type = ReportType::Output;
  uint8_t Number = 0;  // the report number of a SET_REPORT; 0 for an OUTPUT event
  std::vector<uint8_t> Data;
  bool operator==(const Report&) const = default;
};

// How the device meets GET_REPORT and SET_REPORT requests.
enum class RequestMode {
  Answer,       // answer from the stored reports (see SetAnswer); a number without one gets EIO
  NeverAnswer,  // leave every request waiting: the kernel gives up after its own time-out
  AnswerError,  // answer every request with the chosen error
};

class Device {
public:
  // Opens /dev/uhid and creates the device (see Create). Throws std::system_error when /dev/uhid
  // cannot be opened or the device does not come up.
  explicit Device(DeviceSpec Spec);
  // Destroys the device and closes the file.
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Creates the device with the spec and waits until the kernel has started it and its hidraw node
  // exists (at most 5 s; throws std::system_error otherwise). Nothing happens while it exists.
  void Create();
  // Destroys the device: its hidraw node is gone when this returns; requests still waiting are
  // dropped. Nothing happens while it does not exist.
  void Destroy();
  [[nodiscard]] bool Exists() const;

  [[nodiscard]] const DeviceSpec& Spec() const noexcept { return FSpec; }
  // The HID device's sysfs folder (/sys/devices/virtual/misc/uhid/0003:04D8:FE12.0001) and its node
  // (/dev/hidraw0); empty while the device does not exist.
  [[nodiscard]] std::string SysfsPath() const;
  [[nodiscard]] std::string HidrawNode() const;

  // Sends one input report (report-ID byte first when the device has IDs). False when the kernel
  // refuses it (the device does not exist, or the report is longer than 4096 bytes). The kernel
  // silently drops a report shorter than the descriptor declares.
  bool SendInput(std::span<const uint8_t> Report);

  // The whole report that GET_REPORT of (Type, Number) answers, Number in byte 0. A SET_REPORT that
  // is answered with success stores its data here too, so features behave as registers.
  void SetAnswer(ReportType Type, uint8_t Number, std::vector<uint8_t> Report);
  void SetRequestMode(RequestMode Mode, int Error = 5 /* EIO */);
  // GET_REPORT requests seen since the device was made, answered or not.
  [[nodiscard]] int GetReportRequests() const;
  // The reports received since the last call, oldest first.
  std::vector<Report> TakeOutput();
  std::vector<Report> TakeSetReports();

  // Whether some program has the hidraw node open (the kernel's OPEN and CLOSE events), and waits
  // for it to become so; false when the time ran out.
  [[nodiscard]] bool IsOpen() const;
  bool WaitOpen(bool Open, std::chrono::milliseconds Timeout);

private:
  // Destroys the device, ends the event thread and closes the files.
  void Close() noexcept;
  void Write(const void* Event, const char* What);
  void ServeEvents();
  void OnGetReport(uint32_t Id, uint8_t Number, uint8_t KernelType);
  void OnSetReport(uint32_t Id, uint8_t Number, uint8_t KernelType, std::span<const uint8_t> Data);
  void FindSysfsEntry(const std::vector<std::string>& Before);

  DeviceSpec FSpec;
  int FFd = -1;
  int FWake = -1;  // an eventfd that ends the event thread
  std::thread FEvents;

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FExists = false;
  bool FStarted = false;
  bool FOpen = false;
  std::string FSysfsPath;
  std::string FHidrawNode;
  RequestMode FMode = RequestMode::Answer;
  int FError = 5;
  int FGetReportRequests = 0;
  std::map<std::pair<ReportType, uint8_t>, std::vector<uint8_t>> FAnswers;
  std::vector<Report> FOutput;
  std::vector<Report> FSetReports;
};

}  // namespace uhid
