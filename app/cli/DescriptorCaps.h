// app/cli/DescriptorCaps.h - the HidP capabilities of report descriptor bytes, without a device.
//
// The report-descriptor parser makes the preparsed data of each top-level collection, and the HidP
// services read the same capabilities from it that a device's descriptor shows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/cli/DeviceCaps.h"

struct TDescriptorCaps {
  std::vector<TDeviceCaps> Collections;  // one per top-level collection; empty when refused
  std::string Error;  // why the parser refuses the descriptor and at which offset; empty when parsed
};

TDescriptorCaps DescriptorCaps(std::span<const uint8_t> Descriptor);
