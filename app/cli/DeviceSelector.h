// app/cli/DeviceSelector.h - the DEVICE argument: which HID interface a subcommand works on.
//
//   VID:PID                  vendor and product ID in hexadecimal ("04d8:fe12")
//   VID:PID:USAGEPAGE:USAGE  and the top-level collection's usage page and usage ("04d8:fe12:ff00:1")
//   .../N or ...#N           the N-th interface that matches, counted from 1 ("1209:0001/2"; "#"
//                            starts a comment in a shell unless quoted)
//   #N                       the N-th interface of the list
//   a path                   the interface's device path, compared without regard to case; anything
//                            else with a '\' or '/' in it is taken as one
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/DeviceCatalog.h"

struct TDeviceSelector {
  std::string Text;  // as the user gave it
  std::string Path;  // non-empty: select by path
  std::optional<uint16_t> VendorID, ProductID, UsagePage, Usage;
  int Nth = 1;

  [[nodiscard]] bool Matches(const TDeviceEntry& Entry) const;
};

// Nothing when Text is not a DEVICE argument.
std::optional<TDeviceSelector> ParseDeviceSelector(std::string_view Text);

// The syntax, for error messages.
inline constexpr std::string_view DeviceSyntax = "VID:PID[:USAGEPAGE:USAGE][/N], #N or a device path";

struct TSelection {
  const TDeviceEntry* Entry = nullptr;  // null: Error says why
  std::string Error;
  // The entry named when it is an interface that cannot be opened (Entry is null then): what the
  // system tells of it can still be shown.
  const TDeviceEntry* Unopened = nullptr;
};

// The N-th matching entry, or why there is none ("no HID device matches 04d8:fe12", "... cannot be
// opened: ...").
TSelection SelectDevice(const TDeviceSelector& Selector, const std::vector<TDeviceEntry>& Entries);
