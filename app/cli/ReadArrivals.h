// app/cli/ReadArrivals.h - where the reports of one device file's reads fall among those of the
// device's other files.
//
// The HID read API does not say which of a device's top-level collections sent a report first: each
// handle has its own ring. This build's device layer numbers every report as it arrives (in the order
// the device sent them, across collections) and keeps the numbers beside the rings, and this seam
// hands them to a reader of several files. On Windows the system keeps no such order: nothing is
// known there, and a reader takes each file's reports as they come.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "winapi/Windows.h"

// Whether the file's reports are numbered (not on Windows).
bool HasArrivalOrder(HANDLE File);
// The read that last completed on the file, asked in its completion routine (before the next read
// starts): the number of each of its reports, in order, and ReadBelow, below which every report for
// the file has been read with it. False where not known.
bool LastReadArrivals(HANDLE File, std::vector<uint64_t>& Arrivals, uint64_t& ReadBelow);
// While a read waits on the file for a report: every report for it numbered below the result has been
// read. Empty when no read waits (one that completed but whose routine has not run yet included).
std::optional<uint64_t> WaitingReadBelow(HANDLE File);
