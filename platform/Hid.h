// platform/Hid.h - the run-time binding of the HID class services of HID.dll.
//
// HID.dll is the system's on Windows and our built-in module elsewhere; either way it is bound by name
// at run time, and the device code calls the services through the slots below, which carry the
// services' own names: HidD_GetAttributes(handle, &attributes). A slot is null while the library is not
// bound, and the four services newer than some systems stay null there even while it is bound
// (HidD_GetInputReport and HidD_SetOutputReport need Windows NT 5.1, HidP_GetExtendedAttributes and
// HidP_InitializeReportForID NT 5.0): test those before calling. The binding takes no lock; load and
// unload on the main thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/SlotBinding.h"
#include "winapi/Windows.h"
#include "winapi/hid/HidSdi.h"

// Takes one use of the binding. The first use loads HID.dll from the system directory and binds every
// slot; it fails (false) when the library is missing, and also when any name is missing, after all
// names were looked up, giving its use back. Later uses only count, and answer whether the library is
// held. A failed load still counts as a use, given back by UnloadHid.
bool LoadHid();

// Gives one use back; the last one (the count at 0 or below) frees the library and empties every slot.
void UnloadHid();

// True while the binding holds HID.dll.
bool IsHidLoaded();

// The binding's state, for diagnostics and tests: its use count, the library's module handle (null
// while none is held) and its table of slots.
int32_t HidUseCount();
HMODULE HidModuleHandle();
std::span<const platform::SlotBinding> HidSlots();

extern THidD_GetHidGuid HidD_GetHidGuid;
extern THidD_GetAttributes HidD_GetAttributes;
extern THidD_GetPreparsedData HidD_GetPreparsedData;
extern THidD_FreePreparsedData HidD_FreePreparsedData;
extern THidD_GetNumInputBuffers HidD_GetNumInputBuffers;
extern THidD_SetNumInputBuffers HidD_SetNumInputBuffers;
extern THidD_GetManufacturerString HidD_GetManufacturerString;
extern THidD_GetProductString HidD_GetProductString;
extern THidD_GetSerialNumberString HidD_GetSerialNumberString;
extern THidD_GetIndexedString HidD_GetIndexedString;
extern THidD_FlushQueue HidD_FlushQueue;
extern THidD_GetFeature HidD_GetFeature;
extern THidD_SetFeature HidD_SetFeature;
extern THidD_GetInputReport HidD_GetInputReport;    // NT 5.1 and later
extern THidD_SetOutputReport HidD_SetOutputReport;  // NT 5.1 and later
extern THidD_GetConfiguration HidD_GetConfiguration;
extern THidD_SetConfiguration HidD_SetConfiguration;
extern THidD_GetPhysicalDescriptor HidD_GetPhysicalDescriptor;
extern THidD_Hello HidD_Hello;

extern THidP_GetCaps HidP_GetCaps;
extern THidP_MaxDataListLength HidP_MaxDataListLength;
extern THidP_MaxUsageListLength HidP_MaxUsageListLength;
extern THidP_MaxUsageListLength HidP_MaxButtonListLength;  // bound to "HidP_MaxUsageListLength"
extern THidP_GetLinkCollectionNodes HidP_GetLinkCollectionNodes;
extern THidP_GetSpecificButtonCaps HidP_GetSpecificButtonCaps;
extern THidP_GetSpecificValueCaps HidP_GetSpecificValueCaps;
extern THidP_GetData HidP_GetData;
extern THidP_SetData HidP_SetData;
extern THidP_GetUsages HidP_GetUsages;
extern THidP_GetUsages HidP_GetButtons;  // bound to "HidP_GetUsages"
extern THidP_SetUsages HidP_SetUsages;
extern THidP_SetUsages HidP_SetButtons;  // bound to "HidP_SetUsages"
extern THidP_UnsetUsages HidP_UnsetUsages;
extern THidP_UnsetUsages HidP_UnsetButtons;  // bound to "HidP_UnsetUsages"
extern THidP_GetUsagesEx HidP_GetUsagesEx;
extern THidP_GetUsagesEx HidP_GetButtonsEx;  // bound to "HidP_GetUsagesEx"
extern THidP_GetUsageValue HidP_GetUsageValue;
extern THidP_GetScaledUsageValue HidP_GetScaledUsageValue;
extern THidP_GetUsageValueArray HidP_GetUsageValueArray;
extern THidP_SetUsageValue HidP_SetUsageValue;
extern THidP_SetScaledUsageValue HidP_SetScaledUsageValue;
extern THidP_SetUsageValueArray HidP_SetUsageValueArray;
extern THidP_GetExtendedAttributes HidP_GetExtendedAttributes;    // NT 5.0 and later
extern THidP_InitializeReportForID HidP_InitializeReportForID;    // NT 5.0 and later
extern THidP_UsageListDifference HidP_UsageListDifference;
extern THidP_TranslateUsagesToI8042ScanCodes HidP_TranslateUsagesToI8042ScanCodes;

// The binding's own: every button or value capability of a report type, that is the Specific service
// with usage page, link collection and usage 0 (any). Returns that service's status.
NTSTATUS WINAPI HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                                   PUSHORT ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS WINAPI HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                                  PUSHORT ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData);
