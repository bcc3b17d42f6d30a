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
//     HID_PHYS), its report_descriptor, and the USB device above it where there is one (its interface
//     count, bcdDevice, its usbfs node; its manufacturer, product and serial once a handle asks, as
//     they wait for the device's configuration to end: SysfsScan.h). A node whose descriptor cannot be read
//     has no interface, nor has one whose HID_ID is malformed or disagrees with the HID device
//     directory's name (a name the device gave cannot change its IDs: SysfsScan.h), whose vendor and
//     product are unknown. A node whose descriptor the parser refuses is a device node that cannot start
//     (DeviceTree.h): one interface, whose opens fail with ERROR_GEN_FAILURE and the parser's fault and
//     offset as the cause. Each top-level collection of the descriptor is a device node and interface of
//     its own in the device tree
//     (winapi/devices/DeviceTree.h), named as the system names it ("&mi_01" for an interface of a composite
//     USB device, "&col02" when there are several collections), with its own preparsed data and caps.
//   - Names and properties come from the node's facts (NodeFacts.h): the instance hash is of the HID
//     device's sysfs path, which carries the kernel's sequence number of the device, so a device
//     plugged again is a new instance with a new DevInst even on the same /dev/hidrawN.
//   - SetupDiGetClassDevsW reads sysfs again, and so does a hot-plug monitor (inotify on the /dev
//     directory: a scan at the first event, another once the burst has settled) while the provider is
//     active. Every scan that finds the set of nodes changed posts WM_DEVICECHANGE/DBT_DEVNODES_CHANGED
//     to every top-level window, once; the devices present at activation are taken in silently.
//
// How the devices answer (the shared HID seam, winapi/devices/HidFile.h, does the rest):
//   - CreateFileW opens the node with O_RDWR, O_RDONLY or O_WRONLY by the desired access; desired
//     access 0 (query-only) opens it read-only, so a node the user may only read is a query-only
//     device and one the user may not open at all is refused. EACCES/EPERM -> ERROR_ACCESS_DENIED,
//     a node gone -> ERROR_FILE_NOT_FOUND. Share modes are checked among this process's handles.
//     The first open of a USB node takes the kernel 50 ms, and holds every other hidraw open back
//     meanwhile: opens run on a thread of the provider, and an open that takes CreateFileW more than
//     a few milliseconds finishes there while the handle's requests wait for it (HidrawNode.h).
//   - Input: while any handle with read access is open, the provider's input pump reads the node as
//     reports arrive and puts each into the ring of every read handle of the collection that declares
//     its report ID (NumInputBuffers deep, 32 at open, 2 to 512, oldest dropped). ReadFile/ReadFileEx
//     take from the ring: one report of InputReportByteLength bytes with the report ID first (0 for a
//     device without report IDs, which hidraw leaves out). A device gone (the node removed, or the
//     kernel's EIO/hang-up) -> ERROR_DEVICE_NOT_CONNECTED (1167).
//   - WriteFile/WriteFileEx: one whole report of OutputReportByteLength bytes, report ID byte first,
//     passed to write() as hidraw documents it (with the 0 byte for a device without report IDs).
//   - Identity, strings and reports: see HidrawDeviceIo.h.
//
// Linux only. Every member may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // CreateFileW, starts an input pump for the nodes it takes in from then on (the nodes taken in
  // before keep theirs), takes in the nodes present (without a broadcast) and starts the hot-plug
  // monitor. Deactivate undoes the first and the last. Idempotent.
  void Activate();
  void Deactivate();
  bool IsActive() const;

  // Reads sysfs now and updates the present nodes (broadcasting when they changed). Returns the
  // number of present interfaces.
  size_t Rescan();

  // N of the /dev/hidrawN node that has the interface with this device path (compared without regard
  // to case); none when no present node has it.
  std::optional<uint32_t> NodeNumberOf(std::u16string_view path) const;

  // A failure of the provider's own machinery, one line for users: "hot-plug watch unavailable:
  // inotify_init1: Too many open files (EMFILE)" (no broadcasts then), "input pump unavailable:
  // epoll_create1: ..." or "input pump stopped: epoll_wait: ..." (reads then fail with that cause,
  // as the reports they wait for cannot come). Each is traced on the `hidraw` channel and handed to
  // the failure handler, on the thread that found it (the one activating the provider, or one of the
  // provider's) without a lock of the provider held; without a handler it is a `warn:` line on
  // standard error.
  using FailureHandler = std::function<void(const std::string& failure)>;
  void SetFailureHandler(FailureHandler handler);
  // The failures since the last activation, oldest first.
  std::vector<std::string> Failures() const;
  // Whether hot-plug is watched: active, with the watch started and not ended by a failure.
  bool WatchingHotPlug() const;

  class Impl;

private:
  Provider();
  ~Provider();
  std::unique_ptr<Impl> impl_;
};

}  // namespace hidraw
