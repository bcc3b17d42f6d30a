// winapi/hid/HidPi.h - the entry-point types of the HidP (report parser) services of HID.dll.
//
// The records and status codes are the parser's own (hidparse/HidPTypes.h); this header adds the
// signatures under which HID.dll exports the services, in the documented argument order, for the
// run-time binding and for our built-in HID.dll. Every service returns an HIDP_STATUS_* code except the
// two list-length queries, which return a count (0 for a report type or usage page that has none).
#pragma once

#include "winapi/base/BaseTypes.h"
#include "hidparse/HidPTypes.h"

using THidP_GetCaps = NTSTATUS(WINAPI*)(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities);
using THidP_GetLinkCollectionNodes = NTSTATUS(WINAPI*)(PHIDP_LINK_COLLECTION_NODE LinkCollectionNodes,
                                                       PULONG LinkCollectionNodesLength,
                                                       PHIDP_PREPARSED_DATA PreparsedData);
// Usage page, link collection and usage 0 match any.
using THidP_GetSpecificButtonCaps = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                                      USHORT LinkCollection, USAGE Usage,
                                                      PHIDP_BUTTON_CAPS ButtonCaps,
                                                      PUSHORT ButtonCapsLength,
                                                      PHIDP_PREPARSED_DATA PreparsedData);
using THidP_GetButtonCaps = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                                              PUSHORT ButtonCapsLength,
                                              PHIDP_PREPARSED_DATA PreparsedData);
using THidP_GetSpecificValueCaps = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                                     USHORT LinkCollection, USAGE Usage,
                                                     PHIDP_VALUE_CAPS ValueCaps,
                                                     PUSHORT ValueCapsLength,
                                                     PHIDP_PREPARSED_DATA PreparsedData);
using THidP_GetValueCaps = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                                             PUSHORT ValueCapsLength,
                                             PHIDP_PREPARSED_DATA PreparsedData);
using THidP_GetExtendedAttributes = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USHORT DataIndex,
                                                      PHIDP_PREPARSED_DATA PreparsedData,
                                                      PHIDP_EXTENDED_ATTRIBUTES Attributes,
                                                      PULONG LengthAttributes);
using THidP_InitializeReportForID = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, UCHAR ReportID,
                                                      PHIDP_PREPARSED_DATA PreparsedData,
                                                      PCHAR Report, ULONG ReportLength);
using THidP_GetData = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList,
                                        PULONG DataLength, PHIDP_PREPARSED_DATA PreparsedData,
                                        PCHAR Report, ULONG ReportLength);
using THidP_SetData = THidP_GetData;
using THidP_MaxDataListLength = ULONG(WINAPI*)(HIDP_REPORT_TYPE ReportType,
                                               PHIDP_PREPARSED_DATA PreparsedData);
using THidP_GetUsages = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                          USHORT LinkCollection, PUSAGE UsageList,
                                          PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                                          PCHAR Report, ULONG ReportLength);
using THidP_SetUsages = THidP_GetUsages;
using THidP_UnsetUsages = THidP_GetUsages;
using THidP_GetUsagesEx = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USHORT LinkCollection,
                                            PUSAGE_AND_PAGE ButtonList, PULONG UsageLength,
                                            PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report,
                                            ULONG ReportLength);
using THidP_MaxUsageListLength = ULONG(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                                PHIDP_PREPARSED_DATA PreparsedData);
using THidP_GetUsageValue = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                              USHORT LinkCollection, USAGE Usage, PULONG UsageValue,
                                              PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report,
                                              ULONG ReportLength);
using THidP_GetScaledUsageValue = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                                    USHORT LinkCollection, USAGE Usage,
                                                    PLONG UsageValue,
                                                    PHIDP_PREPARSED_DATA PreparsedData,
                                                    PCHAR Report, ULONG ReportLength);
using THidP_GetUsageValueArray = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                                   USHORT LinkCollection, USAGE Usage,
                                                   PCHAR UsageValue, USHORT UsageValueByteLength,
                                                   PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report,
                                                   ULONG ReportLength);
using THidP_SetUsageValue = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                              USHORT LinkCollection, USAGE Usage, ULONG UsageValue,
                                              PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report,
                                              ULONG ReportLength);
using THidP_SetScaledUsageValue = NTSTATUS(WINAPI*)(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                                    USHORT LinkCollection, USAGE Usage,
                                                    LONG UsageValue,
                                                    PHIDP_PREPARSED_DATA PreparsedData,
                                                    PCHAR Report, ULONG ReportLength);
using THidP_SetUsageValueArray = THidP_GetUsageValueArray;
using THidP_UsageListDifference = NTSTATUS(WINAPI*)(PUSAGE PreviousUsageList,
                                                    PUSAGE CurrentUsageList,
                                                    PUSAGE BreakUsageList, PUSAGE MakeUsageList,
                                                    ULONG UsageListLength);
using THidP_TranslateUsagesToI8042ScanCodes = NTSTATUS(WINAPI*)(
    PUSAGE ChangedUsageList, ULONG UsageListLength, HIDP_KEYBOARD_DIRECTION KeyAction,
    PHIDP_KEYBOARD_MODIFIER_STATE ModifierState, PHIDP_INSERT_SCANCODES InsertCodesProcedure,
    PVOID InsertCodesContext);
