// app/cli/ReadArrivalsLinux.cpp - the device layer's arrival numbers (the simulated bus and hidraw).
#include "app/cli/ReadArrivals.h"

#include "winapi/devices/ArrivalOrder.h"

bool HasArrivalOrder(HANDLE File) { return winapi::devices::HasArrivalOrder(File); }

bool LastReadArrivals(HANDLE File, std::vector<uint64_t>& Arrivals, uint64_t& ReadBelow) {
  return winapi::devices::LastReadArrivals(File, Arrivals, ReadBelow);
}

std::optional<uint64_t> WaitingReadBelow(HANDLE File) { return winapi::devices::WaitingReadBelow(File); }
