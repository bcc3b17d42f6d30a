// tests/hid/HidTestAccess.h - the test seam of the HID unit: device objects built as a scan builds them.
//
// THidControllerTestAccess is the one class that hid/HidControllerClass.h names as a friend for tests.
// It finds the present device interfaces through the device-setup services of the platform binding,
// builds their information records and device objects with the device's real constructor, and takes
// them into the controller's list with the counters moved, which is what the controller's scan does.
// It also gives tests the controller-only operations of a device (unplugging, the enumeration marker,
// clearing its controller reference) and a recount as a scan ends with.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "hid/HidControllerClass.h"

class THidControllerTestAccess {
public:
  // The information record of every interface of the controller's interface class that the
  // device-setup services report as present, in their order. Interfaces whose detail cannot be read
  // are missing, as in a scan.
  static std::vector<std::unique_ptr<THidPnPInfo>> PresentInterfaces(const THidDeviceController& Ctl);

  // Builds the device object for Info with the real constructor and appends it to the list as a
  // checked-in device. On EControllerError the exception passes on and Info stays with the caller;
  // on success the device owns the record and Info is empty.
  static THidDevice* TakeIn(THidDeviceController& Ctl, std::unique_ptr<THidPnPInfo>& Info);

  // TakeIn for every present interface; interfaces whose device cannot be made are skipped. Returns
  // the devices taken in, in list order.
  static std::vector<THidDevice*> TakeInAll(THidDeviceController& Ctl);

  static const std::vector<THidDevice*>& List(const THidDeviceController& Ctl) { return Ctl.FList; }
  static HWND Window(const THidDeviceController& Ctl) { return Ctl.FHWnd; }
  static bool InDeviceChange(const THidDeviceController& Ctl) { return Ctl.FInDeviceChange; }

  // The scan's recount: checked in = not checked out; unplugged = not plugged in; checked out =
  // checked out minus unplugged.
  static void Recount(THidDeviceController& Ctl);

  static void DoUnplug(THidDevice& Dev) { Dev.DoUnplug(); }
  static void SetEnumerated(THidDevice& Dev, bool Value) { Dev.FIsEnumerated = Value; }
  static void ClearController(THidDevice& Dev) { Dev.FMyController = nullptr; }
  static THidDeviceController* Controller(const THidDevice& Dev) { return Dev.FMyController; }

  // The device's read thread, null when none is kept.
  static THidDeviceReadThread* DataThread(const THidDevice& Dev) { return Dev.FDataThread; }
  static const OVERLAPPED& OvlRead(const THidDevice& Dev) { return Dev.FOvlRead; }
  // Ends the device's read thread but leaves it with the device, as an exception from a handler does.
  static void EndThread(THidDevice& Dev) {
    Dev.FDataThread->Terminate();
    Dev.FDataThread->WaitFor();
  }
  // Runs the thread's delivery (on the calling main thread) as after a read that moved NumBytesRead
  // bytes of Report into its buffer. The thread must have ended.
  static void Deliver(THidDeviceReadThread& Thread, std::span<const uint8_t> Report,
                      DWORD NumBytesRead) {
    std::fill(Thread.FReport.begin(), Thread.FReport.end(), uint8_t{0});
    std::copy_n(Report.begin(), std::min(Report.size(), Thread.FReport.size()), Thread.FReport.begin());
    Thread.FNumBytesRead = NumBytesRead;
    Thread.DoData();
  }
};
