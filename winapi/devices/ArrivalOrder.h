// winapi/devices/ArrivalOrder.h - where the input reports read from one handle fall among those of
// the device's other collections.
//
// Internal to winapi/, and an extension of this build: the Win32 read API says nothing of it. Every
// handle has a ring of its own, and a device with several top-level collections is several
// interfaces, so a program that reads them all cannot tell from the reads which collection's report
// came first. Here every input report is numbered as HidCollection::Deliver hands it to the rings (one
// count for the process, rising in the order of delivery, which is the order each device sent its
// reports in), and each handle's ring keeps the numbers beside its reports. A reader of several
// handles merges their reads by these numbers. Code that also builds for Windows reaches this through
// a seam of its own and does without there.
//
// Reports delivered from several threads at once are numbered in the order they were numbered, which
// none of the senders can tell anyway.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

// The number of a report being delivered now.
uint64_t NextArrival();
// Every report numbered so far has a lower number.
uint64_t ArrivalsSoFar();

// Whether the handle is a HID collection's handle opened for reading, with numbered reports.
bool HasArrivalOrder(HANDLE file);
// The handle's last completed read: the number of each report it took, in order, and the number below
// which every report for the handle had been taken when it completed. False when the handle has no
// arrival order. To be asked before the handle's next read starts (a reader with one read at a time
// asks in its completion routine).
bool LastReadArrivals(HANDLE file, std::vector<uint64_t>& arrivals, uint64_t& readBelow);
// While a read waits on the handle with no report to take: every report for the handle numbered below
// the result was taken by an earlier read. Empty when no read waits.
std::optional<uint64_t> WaitingReadBelow(HANDLE file);

}  // namespace winapi::devices
