// winapi/devices/ArrivalOrder.cpp - the process's count of delivered input reports, and the handles'
// view of it.
#include "winapi/devices/ArrivalOrder.h"

#include <atomic>

#include "winapi/devices/HidFile.h"
#include "winapi/kernel32/HandleTable.h"

namespace winapi::devices {
namespace {

// One process-wide counter supplies the report numbers, and the queries about a handle answer from
// the queue of the HID file behind it, after a shared lookup that turns away handles not opened
// for reading.
std::atomic<uint64_t> arrivals{0};

std::shared_ptr<HidFile> ReadableHidFile(HANDLE file) {
  auto hid = LookupHandle<HidFile>(file);
  if (hid && !hid->Share().read) return nullptr;
  return hid;
}

}  // namespace

// fetch_add returns the value before the increment: the first report gets 0, and ArrivalsSoFar
// then gives 1.
uint64_t NextArrival() { return arrivals.fetch_add(1); }

uint64_t ArrivalsSoFar() { return arrivals.load(); }

bool HasArrivalOrder(HANDLE file) { return ReadableHidFile(file) != nullptr; }

bool LastReadArrivals(HANDLE file, std::vector<uint64_t>& arrivals, uint64_t& readBelow) {
  const auto hid = ReadableHidFile(file);
  if (!hid) return false;
  hid->Queue().LastRead(arrivals, readBelow);
  return true;
}

std::optional<uint64_t> WaitingReadBelow(HANDLE file) {
  const auto hid = ReadableHidFile(file);
  if (!hid) return std::nullopt;
  return hid->Queue().WaitingReadBelow();
}

}  // namespace winapi::devices
