// hidparse/HidPTypes.h - the records, report types and status codes of the HidP services.
//
// These are the shapes the HID parser services exchange with their callers, declared from the public
// HidP documentation: the same names, fields, order and 32-bit layout. The parser in this folder fills
// them; the device code reads them on every platform, so this header needs nothing but <cstdint>.
#pragma once

#include <cstdint>

using NTSTATUS = int32_t;
using USAGE = uint16_t;
using PUSAGE = USAGE*;

// Status codes (HIDP_STATUS_*): success is 0x00110000, warnings 0x8011xxxx, errors 0xC011xxxx.
constexpr NTSTATUS HidPStatus(uint32_t code) { return static_cast<NTSTATUS>(code); }
constexpr NTSTATUS HIDP_STATUS_SUCCESS = HidPStatus(0x00110000u);
constexpr NTSTATUS HIDP_STATUS_NULL = HidPStatus(0x80110001u);
constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA = HidPStatus(0xC0110001u);
constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_TYPE = HidPStatus(0xC0110002u);
constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_LENGTH = HidPStatus(0xC0110003u);
constexpr NTSTATUS HIDP_STATUS_USAGE_NOT_FOUND = HidPStatus(0xC0110004u);
constexpr NTSTATUS HIDP_STATUS_VALUE_OUT_OF_RANGE = HidPStatus(0xC0110005u);
constexpr NTSTATUS HIDP_STATUS_BAD_LOG_PHY_VALUES = HidPStatus(0xC0110006u);
constexpr NTSTATUS HIDP_STATUS_BUFFER_TOO_SMALL = HidPStatus(0xC0110007u);
constexpr NTSTATUS HIDP_STATUS_INTERNAL_ERROR = HidPStatus(0xC0110008u);
constexpr NTSTATUS HIDP_STATUS_I8042_TRANS_UNKNOWN = HidPStatus(0xC0110009u);
constexpr NTSTATUS HIDP_STATUS_INCOMPATIBLE_REPORT_ID = HidPStatus(0xC011000Au);
constexpr NTSTATUS HIDP_STATUS_NOT_VALUE_ARRAY = HidPStatus(0xC011000Bu);
constexpr NTSTATUS HIDP_STATUS_IS_VALUE_ARRAY = HidPStatus(0xC011000Cu);
constexpr NTSTATUS HIDP_STATUS_DATA_INDEX_NOT_FOUND = HidPStatus(0xC011000Du);
constexpr NTSTATUS HIDP_STATUS_DATA_INDEX_OUT_OF_RANGE = HidPStatus(0xC011000Eu);
constexpr NTSTATUS HIDP_STATUS_BUTTON_NOT_PRESSED = HidPStatus(0xC011000Fu);
constexpr NTSTATUS HIDP_STATUS_REPORT_DOES_NOT_EXIST = HidPStatus(0xC0110010u);
constexpr NTSTATUS HIDP_STATUS_NOT_IMPLEMENTED = HidPStatus(0xC0110020u);

enum HIDP_REPORT_TYPE : int32_t { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 };

constexpr uint16_t HIDP_LINK_COLLECTION_ROOT = 0xFFFF;
constexpr uint16_t HIDP_LINK_COLLECTION_UNSPECIFIED = 0;

// The parsed form of one top-level collection's report descriptor. Its layout is the parser's own;
// callers hold it only by this pointer.
struct HIDP_PREPARSED_DATA;
using PHIDP_PREPARSED_DATA = HIDP_PREPARSED_DATA*;

struct HIDP_CAPS {
  USAGE Usage;
  USAGE UsagePage;
  uint16_t InputReportByteLength;
  uint16_t OutputReportByteLength;
  uint16_t FeatureReportByteLength;
  uint16_t Reserved[17];
  uint16_t NumberLinkCollectionNodes;
  uint16_t NumberInputButtonCaps;
  uint16_t NumberInputValueCaps;
  uint16_t NumberInputDataIndices;
  uint16_t NumberOutputButtonCaps;
  uint16_t NumberOutputValueCaps;
  uint16_t NumberOutputDataIndices;
  uint16_t NumberFeatureButtonCaps;
  uint16_t NumberFeatureValueCaps;
  uint16_t NumberFeatureDataIndices;
};
using PHIDP_CAPS = HIDP_CAPS*;

struct HIDP_RANGE {
  USAGE UsageMin, UsageMax;
  uint16_t StringMin, StringMax;
  uint16_t DesignatorMin, DesignatorMax;
  uint16_t DataIndexMin, DataIndexMax;
};

struct HIDP_NOT_RANGE {
  USAGE Usage, Reserved1;
  uint16_t StringIndex, Reserved2;
  uint16_t DesignatorIndex, Reserved3;
  uint16_t DataIndex, Reserved4;
};

struct HIDP_BUTTON_CAPS {
  USAGE UsagePage;
  uint8_t ReportID;
  uint8_t IsAlias;
  uint16_t BitField;
  uint16_t LinkCollection;
  USAGE LinkUsage;
  USAGE LinkUsagePage;
  uint8_t IsRange;
  uint8_t IsStringRange;
  uint8_t IsDesignatorRange;
  uint8_t IsAbsolute;
  uint16_t ReportCount;
  uint16_t Reserved2;
  uint32_t Reserved[9];
  union {
    HIDP_RANGE Range;
    HIDP_NOT_RANGE NotRange;
  };
};
using PHIDP_BUTTON_CAPS = HIDP_BUTTON_CAPS*;

struct HIDP_VALUE_CAPS {
  USAGE UsagePage;
  uint8_t ReportID;
  uint8_t IsAlias;
  uint16_t BitField;
  uint16_t LinkCollection;
  USAGE LinkUsage;
  USAGE LinkUsagePage;
  uint8_t IsRange;
  uint8_t IsStringRange;
  uint8_t IsDesignatorRange;
  uint8_t IsAbsolute;
  uint8_t HasNull;
  uint8_t Reserved;
  uint16_t BitSize;
  uint16_t ReportCount;
  uint16_t Reserved2[5];
  uint32_t UnitsExp;
  uint32_t Units;
  int32_t LogicalMin, LogicalMax;
  int32_t PhysicalMin, PhysicalMax;
  union {
    HIDP_RANGE Range;
    HIDP_NOT_RANGE NotRange;
  };
};
using PHIDP_VALUE_CAPS = HIDP_VALUE_CAPS*;

struct HIDP_LINK_COLLECTION_NODE {
  USAGE LinkUsage;
  USAGE LinkUsagePage;
  uint16_t Parent;
  uint16_t NumberOfChildren;
  uint16_t NextSibling;
  uint16_t FirstChild;
  uint32_t CollectionType : 8;
  uint32_t IsAlias : 1;
  uint32_t Reserved : 23;
  void* UserContext;
};
using PHIDP_LINK_COLLECTION_NODE = HIDP_LINK_COLLECTION_NODE*;

struct HIDP_DATA {
  uint16_t DataIndex;
  uint16_t Reserved;
  union {
    uint32_t RawValue;
    uint8_t On;
  };
};
using PHIDP_DATA = HIDP_DATA*;

struct USAGE_AND_PAGE {
  USAGE Usage;
  USAGE UsagePage;
};
using PUSAGE_AND_PAGE = USAGE_AND_PAGE*;

struct HIDP_UNKNOWN_TOKEN {
  uint8_t Token;
  uint8_t Reserved[3];
  uint32_t BitField;
};
using PHIDP_UNKNOWN_TOKEN = HIDP_UNKNOWN_TOKEN*;

struct HIDP_EXTENDED_ATTRIBUTES {
  uint8_t NumGlobalUnknowns;
  uint8_t Reserved[3];
  PHIDP_UNKNOWN_TOKEN GlobalUnknowns;
  uint32_t Data[1];
};
using PHIDP_EXTENDED_ATTRIBUTES = HIDP_EXTENDED_ATTRIBUTES*;

enum HIDP_KEYBOARD_DIRECTION : int32_t { HidP_Keyboard_Break = 0, HidP_Keyboard_Make = 1 };

// The state of the modifier keys that scan-code translation keeps between calls (one 32-bit word).
struct HIDP_KEYBOARD_MODIFIER_STATE {
  uint32_t ul;
};
using PHIDP_KEYBOARD_MODIFIER_STATE = HIDP_KEYBOARD_MODIFIER_STATE*;

// Receives translated scan codes; answers TRUE to go on.
using PHIDP_INSERT_SCANCODES = uint8_t (*)(void* Context, char* NewScanCodes, uint32_t Length);

static_assert(sizeof(HIDP_CAPS) == 64);
static_assert(sizeof(HIDP_BUTTON_CAPS) == 72);
static_assert(sizeof(HIDP_VALUE_CAPS) == 72);
static_assert(sizeof(HIDP_DATA) == 8);
static_assert(sizeof(USAGE_AND_PAGE) == 4);
static_assert(sizeof(void*) != 4 || sizeof(HIDP_LINK_COLLECTION_NODE) == 20);
static_assert(sizeof(void*) != 4 || sizeof(HIDP_EXTENDED_ATTRIBUTES) == 12);
