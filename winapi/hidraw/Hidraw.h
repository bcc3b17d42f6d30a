// winapi/hidraw/Hidraw.h - the Linux hidraw devices as the device provider behind HID.dll,
// SetupApi.dll and CreateFileW.
//
// The kernel gives every HID device a /dev/hidrawN node and describes it in sysfs under
// /sys/class/hidraw/hidrawN. Once activated, the provider presents each node that has both as one HID
// device interface on a device node of its own, so the controller finds, opens, reads and writes real
// devices through the same Win32 calls it uses on Windows.
//
// Model:
//   - Enumeration reads sysfs: the HID device's uevent (HID_ID bus:vendor:product, HID_NAME, HID_UNIQ,
//     HID_PHYS), its report_descriptor, and the USB device above it where there is one (manufacturer,
//     product, serial, bcdDevice). A node whose descriptor cannot be read or parsed has no interface,
//     as the system gives none to a device it cannot parse. The interface presents the descriptor's
//     first top-level collection; the hidraw node carries the reports of all of them.
//   - Device node: instance ID "HID\VID_04D8&PID_FE12\7&<hash of the USB interface's sysfs
//     path>&0&<hidraw number>", path "\\?\hid#vid_04d8&pid_fe12#7&...#{4d1e55b2-...}", registry
//     properties in the system's form (see NodeProperties.h). Its DevInst stays the same while it is
//     present; a node that comes back later gets a new one.
//   - SetupDiGetClassDevsW reads sysfs again, and so does a hot-plug monitor (inotify on the /dev
//     directory, debounced) while the provider is active. Every scan that finds the set of nodes
//     changed posts WM_DEVICECHANGE/DBT_DEVNODES_CHANGED to every top-level window, once; the
//     devices present at activation are taken in silently.
//
// How the devices answer:
//   - CreateFileW opens the node with O_RDWR, O_RDONLY or O_WRONLY by the desired access; desired
//     access 0 opens it read-only if the system allows and otherwise without a descriptor (the
//     answers that sysfs holds still work). EACCES/EPERM -> ERROR_ACCESS_DENIED, a node gone ->
//     ERROR_FILE_NOT_FOUND. Share modes are checked among this process's handles.
//   - ReadFile/ReadFileEx: one report per read, of InputReportByteLength bytes with the report ID
//     first (0 for a device without report IDs, which hidraw leaves out); a shorter buffer ->
//     ERROR_INVALID_USER_BUFFER. A pending read waits on the node's fd through the issuing thread's
//     waits, so its completion routine runs in that thread's alertable wait. A device gone (the node
//     removed, or the kernel's EIO/ENODEV/hang-up) -> ERROR_DEVICE_NOT_CONNECTED (1167).
//   - WriteFile/WriteFileEx: one whole report of OutputReportByteLength bytes, report ID byte first,
//     passed to write() as hidraw documents it (with the 0 byte for a device without report IDs).
//   - HidD_GetAttributes (HIDIOCGRAWINFO, sysfs when the ioctl is not there), HidD_GetPreparsedData
//     (the sysfs report descriptor through hidparse), the manufacturer/product/serial strings (the USB
//     device's strings, else the HID name and unique ID; what is missing fails with
//     ERROR_GEN_FAILURE), HidD_GetFeature/SetFeature (HIDIOCGFEATURE/HIDIOCSFEATURE),
//     HidD_GetInputReport/SetOutputReport (HIDIOCGINPUT/HIDIOCSOUTPUT; ERROR_NOT_SUPPORTED where the
//     kernel lacks them), HidD_Get/SetNumInputBuffers and Get/SetConfiguration (a per-handle count;
//     the kernel's own ring is fixed), HidD_FlushQueue (drops what the node holds). Indexed strings
//     and the physical descriptor are not reachable through hidraw: ERROR_GEN_FAILURE.
//
// Linux only. Every member may be called from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace hidraw {

// Where the provider looks: the sysfs mount and the directory of device nodes. Tests point them at a
// tree of their own.
struct Roots {
  std::string Sys = "/sys";
  std::string Dev = "/dev";
};

class Provider {
public:
  static Provider& Instance();

  // Changes the roots while the provider is inactive; forgets every present node (open files of
  // them answer ERROR_DEVICE_NOT_CONNECTED), without a broadcast.
  void SetRoots(const Roots& roots);
  Roots CurrentRoots() const;

  // Activate: the provider becomes the loader's device provider, claims its device paths for
  // CreateFileW, takes in the nodes present (without a broadcast) and starts the hot-plug monitor. Deactivate undoes all three. Idempotent.
  void Activate();
  void Deactivate();
  bool IsActive() const;

  // Reads sysfs now and updates the present nodes (broadcasting when they changed). Returns the
  // number of present interfaces.
  size_t Rescan();

  class Impl;

private:
  Provider();
  ~Provider();
  std::unique_ptr<Impl> impl_;
};

}  // namespace hidraw
