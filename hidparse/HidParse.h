// hidparse/HidParse.h - the report-descriptor parser and the HidP services over its preparsed data.
//
// This is what answers the HidP_* services where the system has no HID parser of its own (Linux, the
// simulated bus). ParseReportDescriptor turns report-descriptor bytes (USB HID 1.11, section 6.2.2)
// into one preparsed data per top-level collection, as the Windows HID class makes one device interface
// per top-level collection. The services below take that preparsed data and behave as the HidP
// documentation describes: the same arguments in the same order, the same records and the same
// HIDP_STATUS_* codes. Integer widths follow the 32-bit Windows ones (ULONG = uint32_t, LONG = int32_t,
// USHORT = uint16_t, PCHAR = char*).
//
// Ownership of preparsed data: each top-level collection's preparsed data is one heap block made by the
// parser. ParseResult holds them in PreparsedDataPtr (a unique_ptr that calls FreePreparsedData); a
// caller that hands a block out as a raw PHIDP_PREPARSED_DATA (HidD_GetPreparsedData) calls release()
// and later FreePreparsedData. The block is self-contained and position independent: ClonePreparsedData
// copies it. Every service checks the block's magic word first, so a pointer that is not a live block
// of ours (null, foreign, or freed and reused) answers HIDP_STATUS_INVALID_PREPARSED_DATA.
//
// Threads: the services only read the preparsed data, so any number of threads may use one block at
// once; a report buffer belongs to its caller.
//
// Null pointers: where the services need a buffer or an out argument and get null, they answer
// HIDP_STATUS_NULL instead of touching memory (a buffer may be null when its length is 0).
//
// Report buffers: byte 0 is always the report ID, 0 when the collection uses no report IDs, and the
// length passed must equal the collection's byte length for that report type (HIDP_CAPS), which counts
// that byte. A boot keyboard's 8-byte input report is passed as 9 bytes.
#pragma once

#include "hidparse/HidPTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace hidparse {

// ---- Parsing -----------------------------------------------------------------------------------

// Why a descriptor was refused. Nothing is produced for a refused descriptor.
enum class ParseStatus : uint8_t {
  Ok,
  NoCollection,          // no top-level collection (empty descriptor, or only global/local items)
  TruncatedItem,         // an item's data runs past the end of the descriptor
  MainItemOutsideCollection,  // Input/Output/Feature before any Collection
  UnbalancedCollection,  // End Collection without Collection, or a collection left open
  CollectionTooDeep,     // nesting beyond kMaxCollectionDepth
  PopWithoutPush,        // Pop with an empty global stack
  PushTooDeep,           // Push beyond kMaxGlobalStackDepth
  InvalidReportId,       // Report ID 0 or above 255
  AbsurdCount,           // Report Size or Report Count beyond 65535
  ReportTooLong,         // a report longer than kMaxReportByteLength
  TooManyItems,          // more caps, usages, data indices or link collections than 16-bit counts hold
  InvalidUsageRange,     // Usage/String/Designator Minimum above its Maximum
  InvalidDelimiter,      // nested or unopened delimiter, a range inside one, or a main item inside one
};

// A short English description of a parse status, for logs.
const char* DescribeParseStatus(ParseStatus status);

// Limits the parser enforces: a report (with its ID byte) is at most 16 KiB, collections nest at most
// 64 deep and Push nests at most 32 deep.
constexpr uint32_t kMaxReportByteLength = 16384;
constexpr uint32_t kMaxCollectionDepth = 64;
constexpr uint32_t kMaxGlobalStackDepth = 32;

struct PreparsedDataDeleter {
  void operator()(HIDP_PREPARSED_DATA* data) const noexcept;
};
using PreparsedDataPtr = std::unique_ptr<HIDP_PREPARSED_DATA, PreparsedDataDeleter>;

struct ParseResult {
  ParseStatus Status = ParseStatus::Ok;
  size_t ErrorOffset = 0;  // byte offset of the refused item (or the descriptor length at the end)
  std::vector<PreparsedDataPtr> Collections;  // one per top-level collection, in descriptor order

  bool Ok() const { return Status == ParseStatus::Ok; }
};

// Parses a report descriptor. On success Collections holds one preparsed data per top-level
// collection; on failure it is empty and Status/ErrorOffset say why and where. Never reads outside
// the span, whatever its content.
ParseResult ParseReportDescriptor(std::span<const uint8_t> descriptor);

// Frees a block made by ParseReportDescriptor or ClonePreparsedData. Null and foreign pointers are
// ignored; the block's magic is cleared first so a stale pointer is recognised as invalid.
void FreePreparsedData(PHIDP_PREPARSED_DATA data);

// The size in bytes of a block of ours, 0 for anything else.
size_t PreparsedDataSize(PHIDP_PREPARSED_DATA data);

// A new block equal to the given one (free it with FreePreparsedData); null when the pointer is not
// a block of ours.
PHIDP_PREPARSED_DATA ClonePreparsedData(PHIDP_PREPARSED_DATA data);

// One report of a type and its length in bytes, its ID byte counted (0 where no report IDs are used).
struct ReportByteLength {
  uint8_t ReportID = 0;
  uint16_t ByteLength = 0;
};

// Every report of the type in the collection, ascending by ID. The HIDP_CAPS length of a type is its
// longest report's; a collection whose reports differ in length has shorter ones, which the system's
// buffers (and this parser's services) take padded to that length. Empty for a type without reports
// or a pointer that is not a block of ours.
std::vector<ReportByteLength> ReportByteLengths(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data);

// ---- Capabilities ------------------------------------------------------------------------------

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities);

// Fills at most *LinkCollectionNodesLength nodes. Too small a buffer gives HIDP_STATUS_BUFFER_TOO_SMALL,
// nothing filled and the length set to the node count.
NTSTATUS HidP_GetLinkCollectionNodes(PHIDP_LINK_COLLECTION_NODE LinkCollectionNodes,
                                     uint32_t* LinkCollectionNodesLength,
                                     PHIDP_PREPARSED_DATA PreparsedData);

// UsagePage, LinkCollection and Usage 0 match anything; LinkCollection HIDP_LINK_COLLECTION_ROOT
// (0xFFFF) means node 0. On success *Length is the number filled. With more matches than room the
// buffer is filled, *Length is set to the number of matches and the status is BUFFER_TOO_SMALL; no
// match gives USAGE_NOT_FOUND with *Length 0.
NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                    uint16_t LinkCollection, USAGE Usage,
                                    PHIDP_BUTTON_CAPS ButtonCaps, uint16_t* ButtonCapsLength,
                                    PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                            uint16_t* ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS HidP_GetSpecificValueCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                   uint16_t LinkCollection, USAGE Usage,
                                   PHIDP_VALUE_CAPS ValueCaps, uint16_t* ValueCapsLength,
                                   PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                           uint16_t* ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData);

// The global items of unknown tag that applied to the main item holding DataIndex. The tokens are
// written into the buffer right after the fixed head (Attributes->Data) and GlobalUnknowns points at
// them; *LengthAttributes is in bytes and, when too small, is set to the length needed.
NTSTATUS HidP_GetExtendedAttributes(HIDP_REPORT_TYPE ReportType, uint16_t DataIndex,
                                    PHIDP_PREPARSED_DATA PreparsedData,
                                    PHIDP_EXTENDED_ATTRIBUTES Attributes,
                                    uint32_t* LengthAttributes);

// ---- Whole reports -----------------------------------------------------------------------------

NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE ReportType, uint8_t ReportID,
                                    PHIDP_PREPARSED_DATA PreparsedData, char* Report,
                                    uint32_t ReportLength);
NTSTATUS HidP_GetData(HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList, uint32_t* DataLength,
                      PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength);
NTSTATUS HidP_SetData(HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList, uint32_t* DataLength,
                      PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength);
uint32_t HidP_MaxDataListLength(HIDP_REPORT_TYPE ReportType, PHIDP_PREPARSED_DATA PreparsedData);

// ---- Buttons (usages) --------------------------------------------------------------------------

NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                        PUSAGE UsageList, uint32_t* UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                        char* Report, uint32_t ReportLength);
NTSTATUS HidP_GetUsagesEx(HIDP_REPORT_TYPE ReportType, uint16_t LinkCollection,
                          PUSAGE_AND_PAGE ButtonList, uint32_t* UsageLength,
                          PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength);
NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                        PUSAGE UsageList, uint32_t* UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                        char* Report, uint32_t ReportLength);
NTSTATUS HidP_UnsetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                          PUSAGE UsageList, uint32_t* UsageLength,
                          PHIDP_PREPARSED_DATA PreparsedData, char* Report, uint32_t ReportLength);
uint32_t HidP_MaxUsageListLength(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                 PHIDP_PREPARSED_DATA PreparsedData);

// ---- Values ------------------------------------------------------------------------------------

NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                            USAGE Usage, uint32_t* UsageValue, PHIDP_PREPARSED_DATA PreparsedData,
                            char* Report, uint32_t ReportLength);
NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                  uint16_t LinkCollection, USAGE Usage, int32_t* UsageValue,
                                  PHIDP_PREPARSED_DATA PreparsedData, char* Report,
                                  uint32_t ReportLength);
NTSTATUS HidP_GetUsageValueArray(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                 uint16_t LinkCollection, USAGE Usage, char* UsageValue,
                                 uint16_t UsageValueByteLength, PHIDP_PREPARSED_DATA PreparsedData,
                                 char* Report, uint32_t ReportLength);
NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, uint16_t LinkCollection,
                            USAGE Usage, uint32_t UsageValue, PHIDP_PREPARSED_DATA PreparsedData,
                            char* Report, uint32_t ReportLength);
NTSTATUS HidP_SetScaledUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                  uint16_t LinkCollection, USAGE Usage, int32_t UsageValue,
                                  PHIDP_PREPARSED_DATA PreparsedData, char* Report,
                                  uint32_t ReportLength);
NTSTATUS HidP_SetUsageValueArray(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                 uint16_t LinkCollection, USAGE Usage, char* UsageValue,
                                 uint16_t UsageValueByteLength, PHIDP_PREPARSED_DATA PreparsedData,
                                 char* Report, uint32_t ReportLength);

// ---- Helpers without preparsed data ------------------------------------------------------------

// Break gets the usages of Previous missing from Current, Make those of Current missing from Previous.
// A 0 usage ends a list; the outputs are zero-filled up to UsageListLength.
NTSTATUS HidP_UsageListDifference(PUSAGE PreviousUsageList, PUSAGE CurrentUsageList,
                                  PUSAGE BreakUsageList, PUSAGE MakeUsageList,
                                  uint32_t UsageListLength);

// Keyboard page (0x07) usages to scan code set 1, make or break, keeping the modifier and lock state.
NTSTATUS HidP_TranslateUsagesToI8042ScanCodes(PUSAGE ChangedUsageList, uint32_t UsageListLength,
                                              HIDP_KEYBOARD_DIRECTION KeyAction,
                                              PHIDP_KEYBOARD_MODIFIER_STATE ModifierState,
                                              PHIDP_INSERT_SCANCODES InsertCodesProcedure,
                                              void* InsertCodesContext);

}  // namespace hidparse
