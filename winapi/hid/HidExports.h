// winapi/hid/HidExports.h - every export of HID.dll, one line each: the list everything else is made of.
//
// Each line gives a service's result, name, parameters, how platform/'s run-time binding treats it and
// what implements it in our built-in HID.dll. From these lines come the entry-point types THidD_... and
// THidP_... (HidSdi.h), the declarations of our HidD services (HidD.h), the export table of the
// built-in module (HidExports.cpp) and the binding's slots and slot table (platform/Hid.{h,cpp}). So a
// service is added, or its signature changed, here and nowhere else.
//
//   HID_EXPORT(Result, Name, (Parameters), Binding, Implementation[, StubResult])
//
//   Binding      Bound       a slot of the same name, looked up on every system; missing, it fails the
//                            binding (after every other name was looked up)
//                Nt5_0       a slot looked up only on Windows NT 5.0 and later; elsewhere it stays null
//                Nt5_1       the same from NT 5.1
//                Unbound     no slot: the binding has its own function of this name over another slot
//   Implementation
//                HidD        ours, in namespace winapi::hid (HidD.cpp)
//                HidP        the report parser's, in namespace hidparse (hidparse/HidParse.h)
//                Stub, R     exported but not implemented: every call fails with
//                            ERROR_CALL_NOT_IMPLEMENTED and returns R
//
//   HID_ALIAS(Slot, Name)    a slot of the binding that holds another export's entry point, as the
//                            system header's macros do (HidP_GetButtons is HidP_GetUsages); not an export
//
// The lines are sorted by name, as the module's export directory is (the export table asserts it); the
// binding looks the names up in this order too. An alias follows the export it shares.
//
// This file is included once per use, with HID_EXPORT defined (and HID_ALIAS where wanted); it
// undefines both at its end. BOOLEAN results are non-zero on success, else the reason is in
// GetLastError. Buffer lengths are in bytes; strings come back as zero-terminated UTF-16; report buffers
// start with the report ID byte (0 when the device uses no IDs). HidD_GetIndexedString with string
// index 0 gives the device's language IDs (16-bit words) instead of a string. The HidP services return
// an HIDP_STATUS_* code except the two list-length queries, which return a count (0 for a report type
// or usage page that has none); usage page, link collection and usage 0 match any. HidD_Hello is an
// undocumented greeting of the class driver: exported, never called by us.

#ifndef HID_EXPORT
#error "define HID_EXPORT(Result, Name, Parameters, Binding, Implementation, ...) before including"
#endif
#ifndef HID_ALIAS
#define HID_ALIAS(Slot, Name)
#endif

HID_EXPORT(BOOLEAN, HidD_FlushQueue, (HANDLE HidDeviceObject), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_FreePreparsedData, (PHIDP_PREPARSED_DATA PreparsedData), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetAttributes, (HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes), Bound,
           HidD)
HID_EXPORT(BOOLEAN, HidD_GetConfiguration,
           (HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration, ULONG ConfigurationLength),
           Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetFeature,
           (HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength), Bound, HidD)
HID_EXPORT(void, HidD_GetHidGuid, (LPGUID HidGuid), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetIndexedString,
           (HANDLE HidDeviceObject, ULONG StringIndex, PVOID Buffer, ULONG BufferLength), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetInputReport,
           (HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength), Nt5_1, HidD)
HID_EXPORT(BOOLEAN, HidD_GetManufacturerString,
           (HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetNumInputBuffers, (HANDLE HidDeviceObject, PULONG NumberBuffers), Bound,
           HidD)
HID_EXPORT(BOOLEAN, HidD_GetPhysicalDescriptor,
           (HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetPreparsedData,
           (HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetProductString,
           (HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_GetSerialNumberString,
           (HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength), Bound, HidD)
HID_EXPORT(ULONG, HidD_Hello, (PCHAR Buffer, ULONG BufferLength), Bound, Stub, 0)
HID_EXPORT(BOOLEAN, HidD_SetConfiguration,
           (HANDLE HidDeviceObject, PHIDD_CONFIGURATION Configuration, ULONG ConfigurationLength),
           Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_SetFeature,
           (HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength), Bound, HidD)
HID_EXPORT(BOOLEAN, HidD_SetNumInputBuffers, (HANDLE HidDeviceObject, ULONG NumberBuffers), Bound,
           HidD)
HID_EXPORT(BOOLEAN, HidD_SetOutputReport,
           (HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength), Nt5_1, HidD)

HID_EXPORT(NTSTATUS, HidP_GetButtonCaps,
           (HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps, PUSHORT ButtonCapsLength,
            PHIDP_PREPARSED_DATA PreparsedData),
           Unbound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetCaps, (PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetData,
           (HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList, PULONG DataLength,
            PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetExtendedAttributes,
           (HIDP_REPORT_TYPE ReportType, USHORT DataIndex, PHIDP_PREPARSED_DATA PreparsedData,
            PHIDP_EXTENDED_ATTRIBUTES Attributes, PULONG LengthAttributes),
           Nt5_0, HidP)
HID_EXPORT(NTSTATUS, HidP_GetLinkCollectionNodes,
           (PHIDP_LINK_COLLECTION_NODE LinkCollectionNodes, PULONG LinkCollectionNodesLength,
            PHIDP_PREPARSED_DATA PreparsedData),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetScaledUsageValue,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            PLONG UsageValue, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetSpecificButtonCaps,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            PHIDP_BUTTON_CAPS ButtonCaps, PUSHORT ButtonCapsLength,
            PHIDP_PREPARSED_DATA PreparsedData),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetSpecificValueCaps,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            PHIDP_VALUE_CAPS ValueCaps, PUSHORT ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetUsageValue,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            PULONG UsageValue, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetUsageValueArray,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            PCHAR UsageValue, USHORT UsageValueByteLength, PHIDP_PREPARSED_DATA PreparsedData,
            PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_GetUsages,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, PUSAGE UsageList,
            PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_ALIAS(HidP_GetButtons, HidP_GetUsages)
HID_EXPORT(NTSTATUS, HidP_GetUsagesEx,
           (HIDP_REPORT_TYPE ReportType, USHORT LinkCollection, PUSAGE_AND_PAGE ButtonList,
            PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_ALIAS(HidP_GetButtonsEx, HidP_GetUsagesEx)
HID_EXPORT(NTSTATUS, HidP_GetValueCaps,
           (HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps, PUSHORT ValueCapsLength,
            PHIDP_PREPARSED_DATA PreparsedData),
           Unbound, HidP)
HID_EXPORT(NTSTATUS, HidP_InitializeReportForID,
           (HIDP_REPORT_TYPE ReportType, UCHAR ReportID, PHIDP_PREPARSED_DATA PreparsedData,
            PCHAR Report, ULONG ReportLength),
           Nt5_0, HidP)
HID_EXPORT(ULONG, HidP_MaxDataListLength,
           (HIDP_REPORT_TYPE ReportType, PHIDP_PREPARSED_DATA PreparsedData), Bound, HidP)
HID_EXPORT(ULONG, HidP_MaxUsageListLength,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, PHIDP_PREPARSED_DATA PreparsedData), Bound,
           HidP)
HID_ALIAS(HidP_MaxButtonListLength, HidP_MaxUsageListLength)
HID_EXPORT(NTSTATUS, HidP_SetData,
           (HIDP_REPORT_TYPE ReportType, PHIDP_DATA DataList, PULONG DataLength,
            PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_SetScaledUsageValue,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            LONG UsageValue, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_SetUsageValue,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            ULONG UsageValue, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_SetUsageValueArray,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, USAGE Usage,
            PCHAR UsageValue, USHORT UsageValueByteLength, PHIDP_PREPARSED_DATA PreparsedData,
            PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_SetUsages,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, PUSAGE UsageList,
            PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_ALIAS(HidP_SetButtons, HidP_SetUsages)
HID_EXPORT(NTSTATUS, HidP_TranslateUsagesToI8042ScanCodes,
           (PUSAGE ChangedUsageList, ULONG UsageListLength, HIDP_KEYBOARD_DIRECTION KeyAction,
            PHIDP_KEYBOARD_MODIFIER_STATE ModifierState,
            PHIDP_INSERT_SCANCODES InsertCodesProcedure, PVOID InsertCodesContext),
           Bound, HidP)
HID_EXPORT(NTSTATUS, HidP_UnsetUsages,
           (HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection, PUSAGE UsageList,
            PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report, ULONG ReportLength),
           Bound, HidP)
HID_ALIAS(HidP_UnsetButtons, HidP_UnsetUsages)
HID_EXPORT(NTSTATUS, HidP_UsageListDifference,
           (PUSAGE PreviousUsageList, PUSAGE CurrentUsageList, PUSAGE BreakUsageList,
            PUSAGE MakeUsageList, ULONG UsageListLength),
           Bound, HidP)

#undef HID_EXPORT
#undef HID_ALIAS
