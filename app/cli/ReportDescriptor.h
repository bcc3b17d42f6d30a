// app/cli/ReportDescriptor.h - a HID report descriptor taken apart item by item, for people to read.
//
// Each short item is a prefix byte (size in bits 0-1: 0, 1, 2 or 4 data bytes; type in bits 2-3:
// main, global, local; tag in bits 4-7) and its little-endian data; a long item is 0xFE, a data size,
// a tag and the data (the HID class definition, sections 6.2.2.2-6.2.2.3). The decoder follows the
// global state (usage page, with Push and Pop) so that usages get their names, and the collections,
// which indent their contents.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

struct TDescriptorLine {
  std::size_t Offset = 0;       // of the item's first byte
  std::vector<uint8_t> Bytes;   // the whole item
  int Depth = 0;                // open collections around it
  std::string Text;             // "Usage Page (Generic Desktop Controls)"
};

struct TDecodedDescriptor {
  std::vector<TDescriptorLine> Lines;
  // Empty when every byte belonged to a whole item and the collections pair; else the first fault and
  // its offset ("... at offset 0x0012 ..."). The lines hold every item up to a fault that stops the
  // decoding, and all of them after one that does not (an End Collection too many).
  std::string Error;
  bool UsesReportIds = false;
  std::size_t TopLevelCollections = 0;
  // The top-level collection (from 0) whose Input items carry each report ID; an ID that no Input
  // item carries is absent. Empty for a descriptor without report IDs.
  std::map<uint8_t, std::size_t> ReportCollections;
};

TDecodedDescriptor DecodeReportDescriptor(std::span<const uint8_t> Descriptor);

// The lines as printed: offset, the item's bytes in hex, then the text indented by collection.
std::string FormatDescriptorLine(const TDescriptorLine& Line);
