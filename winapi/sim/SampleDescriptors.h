// winapi/sim/SampleDescriptors.h - report descriptors of common devices, for simulated specs.
//
// The simulated bus parses a spec's ReportDescriptor like a real device's; these are the ones the
// demo scene, the benchmarks and the tests plug in.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// A vendor-defined collection (usage page 0xFF00) without report IDs: an input report of InputBytes
// data bytes and 64-byte output and feature reports. Every report carries the report-ID byte 0 first,
// so the input report is InputBytes + 1 bytes long.
std::vector<uint8_t> VendorDescriptor(uint8_t InputBytes = 64);

// A mouse: an application collection holding a physical one (two link-collection nodes); input =
// three buttons, five bits of padding, X and Y (-127..127), 4 bytes with the report-ID byte.
const std::vector<uint8_t>& MouseDescriptor();

// A boot keyboard's input: eight modifier bits, a reserved byte and six key codes.
const std::vector<uint8_t>& KeyboardDescriptor();

}  // namespace sim
