// winapi/sim/SimBus.h - the simulated HID bus: devices that exist only in this process.
//
// Tests, benchmarks and the tester's --simulate mode need HID devices without hardware. The bus holds
// simulated device interfaces and, once activated, is a bus of the device tree
// (winapi/devices/DeviceTree.h), which presents them to HID.dll, SetupApi.dll and CreateFileW. The
// controller code then finds, opens, reads and writes these devices through the same Win32 calls it
// uses on Windows.
//
// Model:
//   - A DeviceSpec describes one HID device interface: identity, strings, report descriptor, the
//     answers it gives, its failure switches. Plug() makes it present and returns its DeviceId.
//   - Interfaces sit on device nodes, named as the system names them (winapi/devices/DeviceIdentity.h):
//     every top-level collection is a node of its own. PlugDevice plugs every collection of a
//     descriptor as one device, as a real one arrives. A node is named by its device instance ID;
//     specs that name the same instance ID share one node, hence one DevInst and one set of registry
//     properties. The node exists while at least one of its interfaces is plugged in; its DevInst is
//     fixed for that time, and a node that comes back later gets a new one.
//   - Plug and Unplug post WM_DEVICECHANGE/DBT_DEVNODES_CHANGED to every top-level window.
//   - Reports are byte vectors with the report ID byte first (0 when the device uses no report IDs).
//
// How the devices answer (where the system leaves room, the choice is said here):
//   - CreateFileW: paths compare without regard to case. Share modes are checked as the system does
//     (ERROR_SHARING_VIOLATION); an open with desired access 0 takes no part in that check and gets
//     no input reports. CREATE_NEW fails with ERROR_FILE_EXISTS. A path of an unplugged device does
//     not exist (ERROR_FILE_NOT_FOUND).
//   - ReadFile/ReadFileEx: a buffer shorter than InputReportByteLength fails with
//     ERROR_INVALID_USER_BUFFER; a read started while reports wait takes as many whole reports as fit.
//     A read pending when the device is unplugged completes with ERROR_DEVICE_NOT_CONNECTED (1167) and
//     0 bytes, later requests fail with that error; a read pending when its handle is closed completes
//     with ERROR_OPERATION_ABORTED and 0 bytes.
//   - WriteFile/WriteFileEx/HidD_SetOutputReport: one whole report of OutputReportByteLength bytes
//     moves (a shorter buffer: ERROR_INVALID_USER_BUFFER for WriteFile, ERROR_INVALID_PARAMETER for
//     the HidD service; no output report: ERROR_INVALID_FUNCTION).
//   - HidD services: the buffer rules of winapi/devices/HidRequests.h (strings longer than the buffer
//     are cut, not refused). What the device does not have (a string, an answer for a report ID, the
//     physical descriptor, the language list) and the fault switches fail with ERROR_GEN_FAILURE, as a
//     stalled request does. A feature or input report ID that the collection does not declare for
//     that type fails with ERROR_INVALID_PARAMETER, for get and set alike, before the device is asked
//     (output reports are taken as given). HidD_GetConfiguration gives a per-handle cookie, the record's size and the
//     ring size; HidD_SetConfiguration takes the cookie back and sets the ring size (2 to 512).
//   - DeviceIoControl: the HID class codes listed in winapi/devices/HidFile.h.
//
// HID.dll or SetupApi.dll missing, or one of their names, is the loader's switch
// (winapi/loader/LoaderSwitches.h), not the bus's.
//
// Threads: every Bus member may be called from any thread. SendInput and the ReportGenerator run on
// other threads than the readers.
//
// Non-Windows only: on Windows the system's own HID stack answers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// ---- Registry properties of a device node --------------------------------------------------------

// One SPDRP_* value as SetupDiGetDeviceRegistryPropertyW returns it: a registry data type and the
// bytes. Text is stored with its terminating zero (REG_SZ), multi-text with every terminator and the
// final empty string (REG_MULTI_SZ), so the byte counts are those the system reports.
struct PropertyValue {
  uint32_t Type = 0;  // REG_SZ 1, REG_BINARY 3, REG_DWORD 4, REG_MULTI_SZ 7; REG_NONE 0 with no data
  std::vector<uint8_t> Data;
  bool Absent = false;  // the property does not exist (ERROR_INVALID_DATA)

  static PropertyValue Text(const std::u16string& text);
  static PropertyValue MultiText(const std::vector<std::u16string>& texts);
  static PropertyValue Dword(uint32_t value);
  static PropertyValue Binary(std::span<const uint8_t> bytes);
  // Removes a property that the defaults would give (e.g. a friendly name).
  static PropertyValue None();

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

// SPDRP_* code -> value.
using PropertyMap = std::map<uint32_t, PropertyValue>;

// ---- Failure switches ----------------------------------------------------------------------------

// What a device refuses to do. Every switch can be set in the DeviceSpec and changed while plugged in.
struct DeviceFaults {
  // CreateFileW fails for every desired access with OpenError.
  bool OpenFails = false;
  uint32_t OpenError = 5;  // ERROR_ACCESS_DENIED
  // CreateFileW with read or write access fails with ERROR_ACCESS_DENIED; desired access 0
  // (query-only) still opens, as for a keyboard or mouse that the system holds exclusively.
  bool ReadWriteOpenFails = false;
  // HidD_GetAttributes answers FALSE with ERROR_GEN_FAILURE.
  bool AttributesFail = false;
  // SetupDiGetDeviceInterfaceDetailW answers the size query normally, but the call with the buffer
  // fails with ERROR_GEN_FAILURE, for this interface only.
  bool InterfaceDetailFails = false;
  // HidD_GetManufacturerString, ...ProductString, ...SerialNumberString and ...IndexedString answer
  // FALSE with ERROR_GEN_FAILURE.
  bool StringsFail = false;
  // HidD_GetFeature and HidD_GetInputReport get no answer: they wait until the switch is cleared
  // (then the device answers) or the device is unplugged (then they fail with
  // ERROR_DEVICE_NOT_CONNECTED). DeviceCounters::UnansweredRequests counts the waiting ones.
  bool ReportRequestsUnanswered = false;
};

// ---- One device interface --------------------------------------------------------------------------

struct DeviceSpec {                       // one HID device interface
  uint16_t VendorID = 0, ProductID = 0, VersionNumber = 0;
  std::u16string Manufacturer, Product, SerialNumber;   // empty: the device gives none
  std::vector<uint16_t> LanguageIDs;                    // string index 0; empty: none
  std::map<uint8_t, std::u16string> IndexedStrings;
  std::vector<uint8_t> ReportDescriptor;                // parsed by hidparse into preparsed data

  // Which top-level collection of ReportDescriptor this interface presents (0: the first). The
  // descriptor must parse and have that collection, else Plug throws std::invalid_argument.
  uint32_t Collection = 0;

  // For an interface of a composite USB device: its interface number, which its names carry
  // ("&MI_01", "&mi_01" in the path) before any collection part.
  std::optional<uint8_t> InterfaceNumber;

  // The device node: its instance ID ("HID\VID_04D8&PID_FE12\7&1A2B3C4D&0&0000"). Empty: a node of
  // its own with a made-up unique instance ID of the system's form (DeviceIdentity.h), with "&COL02"
  // and so on when the descriptor has several top-level collections. Specs with the same instance ID (compared
  // without regard to case) share one node; the node's registry properties are those of the first
  // spec plugged onto it (later specs' Properties are ignored while the node exists).
  std::u16string DeviceInstanceId;

  // Registry properties of the node, over the defaults (DefaultProperties below). A PropertyValue::None()
  // entry removes a default.
  PropertyMap Properties;

  // The device path. Empty: the system's form built from the instance ID,
  // "\\?\hid#vid_04d8&pid_fe12#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}" (lower case;
  // further interfaces of a node named by the spec get "&col02", "&col03" ... after the product ID). An explicit path
  // may be anything unique, e.g. one containing "\kbd". CreateFileW compares paths without regard to
  // case.
  std::u16string DevicePath;

  // Answers of HidD_GetFeature by report ID; the vector is the report, ID byte first, and is padded
  // with zeros or cut to the collection's FeatureReportByteLength when read. An answer shorter than
  // that is a device that answers short: DeviceIoControl's bytes returned are the answer's length. HidD_SetFeature replaces the
  // answer for its ID and is recorded (TakeFeatureWrites). A declared report ID without an answer
  // fails with ERROR_GEN_FAILURE (the device stalls), an undeclared one with ERROR_INVALID_PARAMETER.
  std::map<uint8_t, std::vector<uint8_t>> FeatureReports;
  // Answers of HidD_GetInputReport by report ID, the same way (InputReportByteLength).
  std::map<uint8_t, std::vector<uint8_t>> InputReports;
  // HidD_GetPhysicalDescriptor's data; nullopt: the device has none.
  std::optional<std::vector<uint8_t>> PhysicalDescriptor;

  DeviceFaults Faults;
};

// The registry properties a node gets when its first spec sets none: those of every HID node
// (winapi/devices/DeviceIdentity.h) for the spec's IDs and collection, with the node's serial number n
// (a counter of the device tree): SPDRP_DEVICEDESC "HID-compliant device"; SPDRP_LOCATION_INFORMATION
// "Simulated HID bus, port n"; SPDRP_BUSNUMBER 0; SPDRP_ADDRESS n.
PropertyMap DefaultProperties(const DeviceSpec& spec, uint16_t usagePage, uint16_t usage,
                              uint32_t nodeSerial);

// What tests can watch of one device (Bus::Counters).
struct DeviceCounters {
  uint32_t OpenHandles = 0;       // device files open right now (one per CreateFileW that succeeded)
  uint32_t CreateFileCalls = 0;   // CreateFileW calls on its path, failed ones included
  uint32_t ReadWriteOpens = 0;    // of those, opens that obtained read or write access
  uint32_t QueryOnlyOpens = 0;    // of those, opens with desired access 0
  uint32_t UnansweredRequests = 0;  // report requests waiting for an answer (ReportRequestsUnanswered)
};

using DeviceId = uint32_t;

// The bus. One per process; Instance() makes it on first use (inactive, empty).
class Bus {
public:
  static Bus& Instance();

  // ---- devices ----

  // Makes the interface present and broadcasts a device-node change. Throws std::invalid_argument
  // when the descriptor does not parse, lacks spec.Collection, or the path is taken by a present
  // interface. Ids are never reused.
  DeviceId Plug(const DeviceSpec&);                      // broadcasts a device-node change
  // Plugs every top-level collection of the spec's descriptor (spec.Collection is not used) as the
  // interfaces of one device, in descriptor order, with one broadcast; their ids in that order.
  std::vector<DeviceId> PlugDevice(const DeviceSpec&);
  // Removes the interface: its open files fail from now on (reads pending on them complete with
  // ERROR_DEVICE_NOT_CONNECTED and 0 bytes), and a device-node change is broadcast. Unknown or
  // already unplugged ids are ignored.
  void Unplug(DeviceId);                                 // likewise
  bool IsPlugged(DeviceId) const;
  // Present interfaces in plug order.
  std::vector<DeviceId> Devices() const;

  // The interface's device path, its node's DevInst, and the collection's report byte lengths
  // (HIDP_CAPS). Throw std::out_of_range for an id that is not plugged in.
  std::u16string DevicePath(DeviceId) const;
  uint32_t DevInst(DeviceId) const;
  uint16_t InputReportByteLength(DeviceId) const;

  // ---- reports ----

  // An input report from the device, report ID byte first. It is cut or zero-padded to the
  // collection's InputReportByteLength, as the class driver hands out whole reports, and delivered to
  // every file of the device opened with read access: to a pending read at once, else into that
  // file's ring of NumInputBuffers reports (the oldest dropped when full).
  //
  // Returns whether the device sent it. A device that is not on the bus sends nothing, as a device
  // that was pulled out does: for an id that was unplugged (whether or not the bus still keeps its
  // record) or never plugged in, and for a collection without an input report, the report is dropped
  // and the answer is false. It never throws, so a thread that sends while the device leaves goes on.
  // A report sent at the very moment the device leaves may be lost with it although the answer was
  // true, as on a real bus.
  bool SendInput(DeviceId, std::span<const uint8_t> report);  // report ID byte first
  // Reports written to the device (WriteFile, WriteFileEx, HidD_SetOutputReport), oldest first, one
  // whole report each (OutputReportByteLength bytes, ID byte first); taking them clears the record.
  //
  // This member and the ones below, Counters and PendingReads excepted, throw std::out_of_range for
  // an id the bus has no record of; they work on unplugged devices while a handle of them is open (the
  // record and counters stay readable until the last one is closed; then the bus forgets the device).
  std::vector<std::vector<uint8_t>> TakeOutput(DeviceId);    // reports written to the device
  // Reports passed to HidD_SetFeature, oldest first; taking them clears the record.
  std::vector<std::vector<uint8_t>> TakeFeatureWrites(DeviceId);
  // Replace the answer of HidD_GetFeature / HidD_GetInputReport for the report's ID (byte 0).
  void SetFeatureReport(DeviceId, std::span<const uint8_t> report);
  void SetInputReport(DeviceId, std::span<const uint8_t> report);

  // ---- switches and counters ----

  void SetFaults(DeviceId, const DeviceFaults&);
  // SetupDiGetClassDevsW answers INVALID_HANDLE_VALUE with ERROR_GEN_FAILURE.
  void SetClassDevsFails(bool fails);
  // The device's counters: of a plugged-in device, and of an unplugged one while a handle of it is
  // open. For a device the bus has forgotten, or an id never plugged in, zeros: it has no open handle,
  // and its other counts are not kept (the bus keeps nothing of a device that left). Never throws.
  DeviceCounters Counters(DeviceId) const;
  // Reads pending on the device's handles: a report sent now reaches a reader. A reader that opens
  // its handle after a report was sent does not get it, as on the system, so a test that sends to
  // a read thread it has just started waits for this first. 0 for a device the bus has forgotten or
  // never had; never throws.
  size_t PendingReads(DeviceId) const;
  // CreateFileW calls on any of the bus's paths since the last Reset, failed ones included.
  uint32_t CreateFileCalls() const;
  // The unplugged devices the bus still keeps a record of: those with an open handle, and ones whose
  // last handle closed since the bus last plugged or unplugged a device. The bus does not grow with
  // plug cycles.
  size_t UnpluggedRecords() const;

  // ---- activation ----

  // Activate: the bus becomes the loader's device provider (HID.dll, SetupApi.dll services) and
  // claims its device paths for CreateFileW. Deactivate undoes both; the devices stay. Idempotent.
  void Activate();
  void Deactivate();
  bool IsActive() const;

  // Unplugs and forgets every device (one broadcast when any was present), clears the bus-wide
  // switches and counters and destroys every open device information set. Activation is left as it
  // is. Ids and DevInst values keep counting up.
  void Reset();                                          // no devices, no faults

  class Impl;

private:
  Bus();
  ~Bus();
  std::unique_ptr<Impl> impl_;
};

// ---- Report generator ------------------------------------------------------------------------------

// Sends input reports to one device on a thread of its own, for benchmarks and demos.
//
// Sequence payload (the default), after the report ID byte:
//   bytes 1-4  sequence number, little endian, from 0 up
//   bytes 5-12 send time: std::chrono::steady_clock nanoseconds since its epoch, little endian
//   the rest   zero
// reports shorter than 13 bytes carry what fits. Text payload: "<Text> #<sequence>" in ASCII,
// zero-terminated if it fits, cut to the report.
struct GeneratorOptions {
  DeviceId Device = 0;
  uint8_t ReportID = 0;
  double RatePerSecond = 100;  // reports per second; 0 or less: as fast as possible
  uint64_t Count = 0;          // stop after this many; 0: until Stop()
  enum class PayloadKind { Sequence, Text } Payload = PayloadKind::Sequence;
  std::string Text = "Simulated report";
  // The first report waits until a read is pending on the device (a reader that opens its handle
  // late would miss it) or the device has left, and the pace counts from then.
  bool FirstWaitsForReader = false;
};

// A decoded sequence payload.
struct SequencePayload {
  uint32_t Sequence = 0;
  std::chrono::steady_clock::time_point SentAt;
};
// Decodes a report made with PayloadKind::Sequence (report ID byte first). False when it is shorter
// than 13 bytes.
bool DecodeSequencePayload(std::span<const uint8_t> report, SequencePayload& out);

class ReportGenerator {
public:
  ReportGenerator() = default;
  ReportGenerator(const ReportGenerator&) = delete;
  ReportGenerator& operator=(const ReportGenerator&) = delete;
  ~ReportGenerator();  // stops

  // Starts sending (stops a previous run first). Reports have the device's InputReportByteLength and
  // go through Bus::SendInput, paced to the rate by absolute deadlines, so a late report does not
  // shift the ones after it. Throws std::out_of_range when the device is not plugged in; a device
  // unplugged later just stops receiving.
  void Start(const GeneratorOptions& options);
  // Stops and joins the thread; returns at once when not running.
  void Stop();
  // True until Count reports were sent or Stop was called.
  bool Running() const { return running_.load(); }
  uint64_t Sent() const { return sent_.load(); }

private:
  void Run(GeneratorOptions options, size_t length);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  std::atomic<bool> running_ = false;
  std::atomic<uint64_t> sent_ = 0;
};

}  // namespace sim
