// app/cli/ReadArrivalsWin32.cpp - Windows keeps each handle's reports apart and says nothing of their
// order across collections.
#include "app/cli/ReadArrivals.h"

bool HasArrivalOrder(HANDLE) { return false; }

bool LastReadArrivals(HANDLE, std::vector<uint64_t>&, uint64_t&) { return false; }

std::optional<uint64_t> WaitingReadBelow(HANDLE) { return std::nullopt; }
