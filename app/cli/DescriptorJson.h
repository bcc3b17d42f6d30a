// app/cli/DescriptorJson.h - descriptor --json: a report descriptor's items and capabilities as JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/cli/DeviceCaps.h"

// The members of one descriptor's object, without the braces: "descriptor" (its bytes in hex),
// "items" (offset, bytes, depth, text each), "error" (null when it decodes and parses) and
// "collections" (the capabilities of each top-level collection).
std::string DescriptorJsonMembers(std::span<const uint8_t> Descriptor, const std::vector<TDeviceCaps>& Collections,
                                  const std::string& CapsError);
// One top-level collection's capabilities as a JSON object.
std::string CapsJson(const TDeviceCaps& Caps);
