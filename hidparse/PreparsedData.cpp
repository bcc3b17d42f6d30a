// hidparse/PreparsedData.cpp - laying out, validating, copying and freeing preparsed data blocks.
//
// The block is allocated as an array of 64-bit words so that every record in it is suitably aligned;
// freeing clears the magic word first, so a stale pointer reads as foreign rather than as valid data.
#include "hidparse/PreparsedData.h"

#include <cstring>

namespace hidparse::detail {
namespace {

// Packs a parsed collection into one contiguous heap block and gives read access to it afterwards.
// Building runs in two passes over the same vectors: the first assigns each one an offset and
// count in the header, the second copies the bytes once the total size is known. Readers go
// through PreparsedView::Open, which checks the header and section bounds before the accessors
// turn offsets into spans. The header stores offsets rather than addresses, so cloning is a plain
// byte copy.
constexpr uint32_t kAlign = 8;

// Rounds up to the next multiple of 8 and leaves exact multiples alone: 13 gives 20 / 8 * 8 = 16,
// and 16 gives 23 / 8 * 8 = 16.
uint32_t AlignUp(uint32_t value) { return (value + kAlign - 1) / kAlign * kAlign; }

unsigned char* Allocate(size_t bytes) {
  // Rounds up to whole words so a byte count that is not a multiple of 8 still fits.
  const size_t words = (bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t);
  // The trailing parentheses zero the words, so the alignment gaps between sections hold zeros.
  // The block must be released as a uint64_t array, which Deallocate does.
  return reinterpret_cast<unsigned char*>(new uint64_t[words]());
}

void Deallocate(unsigned char* block) { delete[] reinterpret_cast<uint64_t*>(block); }

// Appends a vector's elements to the block being laid out and records where they went.
class BlockWriter {
public:
  // Starting at the header's size keeps the first section clear of the header.
  explicit BlockWriter(uint32_t start) : End(start) {}

  // Only does the arithmetic; no block exists yet. With End at 100, three 4-byte items get offset
  // 104 and move End to 116, so the next section starts at 120. An empty vector gets a count of 0
  // and takes no room beyond alignment.
  template <typename T>
  Section Reserve(const std::vector<T>& items) {
    const Section section{AlignUp(End), static_cast<uint32_t>(items.size())};
    End = section.Offset + static_cast<uint32_t>(items.size() * sizeof(T));
    return section;
  }

  // The vector must be the one passed to Reserve, unchanged since, because the byte count comes
  // from the vector and not from the section.
  template <typename T>
  static void Copy(unsigned char* block, const Section& section, const std::vector<T>& items) {
    if (!items.empty())
      std::memcpy(block + section.Offset, items.data(), items.size() * sizeof(T));
  }

  uint32_t Size() const { return AlignUp(End); }

private:
  uint32_t End;
};

template <typename T>
bool SectionFits(const Section& section, uint32_t total) {
  // Widened to 64 bits so a huge count cannot wrap: 0x20000000 eight-byte tokens make 2^32 bytes,
  // which would be 0 in 32 bits and pass the check.
  const uint64_t end = uint64_t{section.Offset} + uint64_t{section.Count} * sizeof(T);
  return section.Offset % alignof(T) == 0 && end <= total;
}

bool SectionsFit(const PreparsedHeader& header) {
  const uint32_t total = header.TotalBytes;
  if (!SectionFits<HIDP_LINK_COLLECTION_NODE>(header.Nodes, total) ||
      !SectionFits<HIDP_UNKNOWN_TOKEN>(header.Unknowns, total))
    return false;
  for (const TypeSections& type : header.Types) {
    if (!SectionFits<HIDP_BUTTON_CAPS>(type.ButtonCaps, total) ||
        !SectionFits<FieldLayout>(type.ButtonLayout, total) ||
        !SectionFits<HIDP_VALUE_CAPS>(type.ValueCaps, total) ||
        !SectionFits<FieldLayout>(type.ValueLayout, total) ||
        !SectionFits<ReportInfo>(type.Reports, total))
      return false;
    // Caps and layouts are parallel arrays, so unequal counts would let an index valid in one run
    // past the other.
    if (type.ButtonCaps.Count != type.ButtonLayout.Count ||
        type.ValueCaps.Count != type.ValueLayout.Count)
      return false;
  }
  return true;
}

// Alignment is tested before the pointer is dereferenced, and the section table is examined only
// after magic, version and minimum size match.
const PreparsedHeader* HeaderOf(PHIDP_PREPARSED_DATA data) {
  if (data == nullptr || reinterpret_cast<uintptr_t>(data) % kAlign != 0)
    return nullptr;
  const auto* header = reinterpret_cast<const PreparsedHeader*>(data);
  if (header->Magic != kPreparsedMagic || header->Version != kPreparsedVersion ||
      header->TotalBytes < sizeof(PreparsedHeader) || !SectionsFit(*header))
    return nullptr;
  return header;
}

}  // namespace

// Each type's caps and layout vectors must be equally long, or Open will reject the finished
// block.
PreparsedDataPtr BuildPreparsedData(const CollectionModel& model) {
  PreparsedHeader header{};
  header.Magic = kPreparsedMagic;
  header.Version = kPreparsedVersion;
  header.Caps = model.Caps;

  BlockWriter writer(sizeof(PreparsedHeader));
  header.Nodes = writer.Reserve(model.Nodes);
  header.Unknowns = writer.Reserve(model.Unknowns);
  for (int t = 0; t < kReportTypeCount; ++t) {
    const TypeModel& type = model.Types[t];
    TypeSections& sections = header.Types[t];
    sections.ButtonCaps = writer.Reserve(type.ButtonCaps);
    sections.ButtonLayout = writer.Reserve(type.ButtonLayout);
    sections.ValueCaps = writer.Reserve(type.ValueCaps);
    sections.ValueLayout = writer.Reserve(type.ValueLayout);
    sections.Reports = writer.Reserve(type.Reports);
  }
  // Must follow the last Reserve, since it fixes both the allocation size and the bound Open
  // checks sections against.
  header.TotalBytes = writer.Size();

  unsigned char* block = Allocate(header.TotalBytes);
  std::memcpy(block, &header, sizeof header);
  BlockWriter::Copy(block, header.Nodes, model.Nodes);
  BlockWriter::Copy(block, header.Unknowns, model.Unknowns);
  for (int t = 0; t < kReportTypeCount; ++t) {
    const TypeModel& type = model.Types[t];
    const TypeSections& sections = header.Types[t];
    BlockWriter::Copy(block, sections.ButtonCaps, type.ButtonCaps);
    BlockWriter::Copy(block, sections.ButtonLayout, type.ButtonLayout);
    BlockWriter::Copy(block, sections.ValueCaps, type.ValueCaps);
    BlockWriter::Copy(block, sections.ValueLayout, type.ValueLayout);
    BlockWriter::Copy(block, sections.Reports, type.Reports);
  }
  return PreparsedDataPtr(reinterpret_cast<HIDP_PREPARSED_DATA*>(block));
}

bool TypeView::HasReportId(uint8_t id) const {
  for (const ReportInfo& report : Reports)
    if (report.ReportID == id)
      return true;
  return false;
}

// An enum parameter can carry any int32_t, and Type uses the value as an array index, so callers
// test it here first.
bool IsValidReportType(HIDP_REPORT_TYPE type) {
  return type == HidP_Input || type == HidP_Output || type == HidP_Feature;
}

// A rejected pointer yields a default view; test Valid() before using the accessors, which read
// through Base unchecked.
PreparsedView PreparsedView::Open(PHIDP_PREPARSED_DATA data) {
  PreparsedView view;
  if (HeaderOf(data) != nullptr)
    view.Base = reinterpret_cast<const unsigned char*>(data);
  return view;
}

const PreparsedHeader& PreparsedView::Header() const {
  return *reinterpret_cast<const PreparsedHeader*>(Base);
}

// The span points into the block and copies nothing, so it must not outlive the block.
template <typename T>
std::span<const T> PreparsedView::Array(const Section& section) const {
  return {reinterpret_cast<const T*>(Base + section.Offset), section.Count};
}

std::span<const HIDP_LINK_COLLECTION_NODE> PreparsedView::Nodes() const {
  return Array<HIDP_LINK_COLLECTION_NODE>(Header().Nodes);
}

std::span<const HIDP_UNKNOWN_TOKEN> PreparsedView::Unknowns() const {
  return Array<HIDP_UNKNOWN_TOKEN>(Header().Unknowns);
}

TypeView PreparsedView::Type(HIDP_REPORT_TYPE type) const {
  const TypeSections& sections = Header().Types[type];
  const HIDP_CAPS& caps = Caps();
  TypeView view;
  view.ButtonCaps = Array<HIDP_BUTTON_CAPS>(sections.ButtonCaps);
  view.ButtonLayout = Array<FieldLayout>(sections.ButtonLayout);
  view.ValueCaps = Array<HIDP_VALUE_CAPS>(sections.ValueCaps);
  view.ValueLayout = Array<FieldLayout>(sections.ValueLayout);
  view.Reports = Array<ReportInfo>(sections.Reports);
  switch (type) {
  case HidP_Input:
    view.ByteLength = caps.InputReportByteLength;
    view.DataIndexCount = caps.NumberInputDataIndices;
    break;
  case HidP_Output:
    view.ByteLength = caps.OutputReportByteLength;
    view.DataIndexCount = caps.NumberOutputDataIndices;
    break;
  case HidP_Feature:
    view.ByteLength = caps.FeatureReportByteLength;
    view.DataIndexCount = caps.NumberFeatureDataIndices;
    break;
  }
  return view;
}

}  // namespace hidparse::detail

namespace hidparse {

void PreparsedDataDeleter::operator()(HIDP_PREPARSED_DATA* data) const noexcept {
  FreePreparsedData(data);
}

void FreePreparsedData(PHIDP_PREPARSED_DATA data) {
  if (!detail::PreparsedView::Open(data).Valid())
    return;
  auto* block = reinterpret_cast<unsigned char*>(data);
  const uint32_t dead = 0;
  std::memcpy(block, &dead, sizeof dead);
  detail::Deallocate(block);
}

// Zero is unambiguous as the failure answer, because an accepted block is at least as large as its
// header.
size_t PreparsedDataSize(PHIDP_PREPARSED_DATA data) {
  const detail::PreparsedView view = detail::PreparsedView::Open(data);
  return view.Valid() ? view.Header().TotalBytes : 0;
}

PHIDP_PREPARSED_DATA ClonePreparsedData(PHIDP_PREPARSED_DATA data) {
  const size_t size = PreparsedDataSize(data);
  if (size == 0)
    return nullptr;
  unsigned char* copy = detail::Allocate(size);
  std::memcpy(copy, data, size);
  return reinterpret_cast<PHIDP_PREPARSED_DATA>(copy);
}

}  // namespace hidparse

namespace hidparse {

std::vector<ReportByteLength> ReportByteLengths(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data) {
  const detail::PreparsedView view = detail::PreparsedView::Open(data);
  if (!view.Valid() || !detail::IsValidReportType(type))
    return {};
  std::vector<ReportByteLength> lengths;
  // Entries are copied out in stored order without sorting, so the result stays usable after the
  // block is freed.
  for (const detail::ReportInfo& report : view.Type(type).Reports)
    lengths.push_back({report.ReportID, report.ByteLength});
  return lengths;
}

}  // namespace hidparse
