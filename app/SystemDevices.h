// app/SystemDevices.h - the machine's own HID devices behind the tester's device services.
//
// On Windows the system's HID stack answers by itself. On Linux the Win32 subset needs its hidraw
// provider chosen before the controller first asks for devices: while a TSystemDevices exists it is
// active (enumeration from sysfs, files on /dev/hidrawN, hot-plug broadcasts). Make it before the
// controller and free it after, as with the simulated scene, which takes its place under --simulate.
#pragma once

class TSystemDevices {
public:
  TSystemDevices();
  ~TSystemDevices();
  TSystemDevices(const TSystemDevices&) = delete;
  TSystemDevices& operator=(const TSystemDevices&) = delete;
};
