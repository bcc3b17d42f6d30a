// hidparse/PreparsedData.h - the layout of our preparsed data and the views the services read it by.
//
// Private to hidparse. A preparsed data is one heap block: a header, then arrays the header locates by
// offset. The HIDP_BUTTON_CAPS and HIDP_VALUE_CAPS arrays are stored exactly as the caps services hand
// them out; beside each array runs a FieldLayout array saying where each cap's fields lie in a report.
// Offsets instead of pointers keep the block position independent, so it can be copied as bytes.
#pragma once

#include "hidparse/HidParse.h"
#include "hidparse/HidPTypes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hidparse::detail {

constexpr uint32_t kPreparsedMagic = 0x4450564Du;  // "MVPD" in memory
constexpr uint32_t kPreparsedVersion = 1;
constexpr int kReportTypeCount = 3;

// Where one cap's fields lie in a report and how to read them; parallel to the caps arrays.
struct FieldLayout {
  uint32_t BitOffset;     // from the start of the report buffer: the ID byte is bits 0-7
  uint16_t BitSize;       // bits per field
  uint16_t ReportCount;   // variable item: fields of this cap; array item: slots of the main item
  uint32_t MainItem;      // ordinal of the main item within its report type (groups array caps)
  uint32_t ArrayBase;     // array item: position of this cap's first usage in the item's usage list
  int32_t LogicalMin;     // arrays map slot values with it; the minimum's sign decides the maximum's
  int32_t LogicalMax;
  uint32_t UnknownFirst;  // the global items of unknown tag in force, in the token pool
  uint32_t UnknownCount;
  uint8_t IsArray;
  uint8_t Reserved[3];
};

// One report ID that has fields of a report type, and the length of that report with its ID byte.
struct ReportInfo {
  uint8_t ReportID;
  uint8_t Reserved;
  uint16_t ByteLength;
};

struct Section {
  uint32_t Offset;  // from the start of the block
  uint32_t Count;   // elements
};

struct TypeSections {
  Section ButtonCaps;    // HIDP_BUTTON_CAPS
  Section ButtonLayout;  // FieldLayout, one per button cap
  Section ValueCaps;     // HIDP_VALUE_CAPS
  Section ValueLayout;   // FieldLayout, one per value cap
  Section Reports;       // ReportInfo, ascending report ID
};

struct PreparsedHeader {
  uint32_t Magic;
  uint32_t Version;
  uint32_t TotalBytes;
  uint32_t Reserved;
  HIDP_CAPS Caps;
  Section Nodes;     // HIDP_LINK_COLLECTION_NODE
  Section Unknowns;  // HIDP_UNKNOWN_TOKEN
  TypeSections Types[kReportTypeCount];
};

// What the parser builds for one top-level collection, before it is laid out in a block.
struct TypeModel {
  std::vector<HIDP_BUTTON_CAPS> ButtonCaps;
  std::vector<FieldLayout> ButtonLayout;
  std::vector<HIDP_VALUE_CAPS> ValueCaps;
  std::vector<FieldLayout> ValueLayout;
  std::vector<ReportInfo> Reports;
};

struct CollectionModel {
  HIDP_CAPS Caps{};
  std::vector<HIDP_LINK_COLLECTION_NODE> Nodes;
  std::vector<HIDP_UNKNOWN_TOKEN> Unknowns;
  TypeModel Types[kReportTypeCount];
};

PreparsedDataPtr BuildPreparsedData(const CollectionModel& model);

// A cap of either kind with its layout: the report-access services walk these.
struct ButtonCapRef {
  const HIDP_BUTTON_CAPS* Caps;
  const FieldLayout* Layout;
};
struct ValueCapRef {
  const HIDP_VALUE_CAPS* Caps;
  const FieldLayout* Layout;
};

struct TypeView {
  std::span<const HIDP_BUTTON_CAPS> ButtonCaps;
  std::span<const FieldLayout> ButtonLayout;
  std::span<const HIDP_VALUE_CAPS> ValueCaps;
  std::span<const FieldLayout> ValueLayout;
  std::span<const ReportInfo> Reports;
  uint16_t ByteLength = 0;     // HIDP_CAPS byte length of this type
  uint16_t DataIndexCount = 0;

  bool HasReportId(uint8_t id) const;
};

// A validated preparsed data. Open() answers an invalid view for anything that is not a live block of
// ours; a valid view reads the block in place.
class PreparsedView {
public:
  static PreparsedView Open(PHIDP_PREPARSED_DATA data);

  bool Valid() const { return Base != nullptr; }
  const PreparsedHeader& Header() const;
  const HIDP_CAPS& Caps() const { return Header().Caps; }
  std::span<const HIDP_LINK_COLLECTION_NODE> Nodes() const;
  std::span<const HIDP_UNKNOWN_TOKEN> Unknowns() const;
  TypeView Type(HIDP_REPORT_TYPE type) const;  // type must be valid

private:
  template <typename T>
  std::span<const T> Array(const Section& section) const;

  const unsigned char* Base = nullptr;
};

bool IsValidReportType(HIDP_REPORT_TYPE type);

}  // namespace hidparse::detail
