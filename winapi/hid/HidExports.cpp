// winapi/hid/HidExports.cpp - the export table of our built-in HID.dll.
//
// The names HID.dll exports and code binds at run time, sorted as in the module's export directory.
// The HidD services are ours (winapi/hid/HidD.h); the HidP report parser services are the parser's
// (hidparse/HidParse.h), whose signatures match the entry-point types exactly on this platform.
#include "hidparse/HidParse.h"
#include "winapi/hid/HidD.h"

namespace {

using winapi::Export;
using winapi::Implemented;
using winapi::Stub;
namespace hid = winapi::hid;

constexpr Export kHid[] = {
    Implemented<THidD_FlushQueue, &hid::HidD_FlushQueue>("HidD_FlushQueue"),
    Implemented<THidD_FreePreparsedData, &hid::HidD_FreePreparsedData>("HidD_FreePreparsedData"),
    Implemented<THidD_GetAttributes, &hid::HidD_GetAttributes>("HidD_GetAttributes"),
    Implemented<THidD_GetConfiguration, &hid::HidD_GetConfiguration>("HidD_GetConfiguration"),
    Implemented<THidD_GetFeature, &hid::HidD_GetFeature>("HidD_GetFeature"),
    Implemented<THidD_GetHidGuid, &hid::HidD_GetHidGuid>("HidD_GetHidGuid"),
    Implemented<THidD_GetIndexedString, &hid::HidD_GetIndexedString>("HidD_GetIndexedString"),
    Implemented<THidD_GetInputReport, &hid::HidD_GetInputReport>("HidD_GetInputReport"),
    Implemented<THidD_GetManufacturerString, &hid::HidD_GetManufacturerString>(
        "HidD_GetManufacturerString"),
    Implemented<THidD_GetNumInputBuffers, &hid::HidD_GetNumInputBuffers>("HidD_GetNumInputBuffers"),
    Implemented<THidD_GetPhysicalDescriptor, &hid::HidD_GetPhysicalDescriptor>(
        "HidD_GetPhysicalDescriptor"),
    Implemented<THidD_GetPreparsedData, &hid::HidD_GetPreparsedData>("HidD_GetPreparsedData"),
    Implemented<THidD_GetProductString, &hid::HidD_GetProductString>("HidD_GetProductString"),
    Implemented<THidD_GetSerialNumberString, &hid::HidD_GetSerialNumberString>(
        "HidD_GetSerialNumberString"),
    Stub<THidD_Hello, 0>("HidD_Hello"),
    Implemented<THidD_SetConfiguration, &hid::HidD_SetConfiguration>("HidD_SetConfiguration"),
    Implemented<THidD_SetFeature, &hid::HidD_SetFeature>("HidD_SetFeature"),
    Implemented<THidD_SetNumInputBuffers, &hid::HidD_SetNumInputBuffers>("HidD_SetNumInputBuffers"),
    Implemented<THidD_SetOutputReport, &hid::HidD_SetOutputReport>("HidD_SetOutputReport"),
    Implemented<THidP_GetButtonCaps, &hidparse::HidP_GetButtonCaps>("HidP_GetButtonCaps"),
    Implemented<THidP_GetCaps, &hidparse::HidP_GetCaps>("HidP_GetCaps"),
    Implemented<THidP_GetData, &hidparse::HidP_GetData>("HidP_GetData"),
    Implemented<THidP_GetExtendedAttributes, &hidparse::HidP_GetExtendedAttributes>(
        "HidP_GetExtendedAttributes"),
    Implemented<THidP_GetLinkCollectionNodes, &hidparse::HidP_GetLinkCollectionNodes>(
        "HidP_GetLinkCollectionNodes"),
    Implemented<THidP_GetScaledUsageValue, &hidparse::HidP_GetScaledUsageValue>(
        "HidP_GetScaledUsageValue"),
    Implemented<THidP_GetSpecificButtonCaps, &hidparse::HidP_GetSpecificButtonCaps>(
        "HidP_GetSpecificButtonCaps"),
    Implemented<THidP_GetSpecificValueCaps, &hidparse::HidP_GetSpecificValueCaps>(
        "HidP_GetSpecificValueCaps"),
    Implemented<THidP_GetUsageValue, &hidparse::HidP_GetUsageValue>("HidP_GetUsageValue"),
    Implemented<THidP_GetUsageValueArray, &hidparse::HidP_GetUsageValueArray>(
        "HidP_GetUsageValueArray"),
    Implemented<THidP_GetUsages, &hidparse::HidP_GetUsages>("HidP_GetUsages"),
    Implemented<THidP_GetUsagesEx, &hidparse::HidP_GetUsagesEx>("HidP_GetUsagesEx"),
    Implemented<THidP_GetValueCaps, &hidparse::HidP_GetValueCaps>("HidP_GetValueCaps"),
    Implemented<THidP_InitializeReportForID, &hidparse::HidP_InitializeReportForID>(
        "HidP_InitializeReportForID"),
    Implemented<THidP_MaxDataListLength, &hidparse::HidP_MaxDataListLength>(
        "HidP_MaxDataListLength"),
    Implemented<THidP_MaxUsageListLength, &hidparse::HidP_MaxUsageListLength>(
        "HidP_MaxUsageListLength"),
    Implemented<THidP_SetData, &hidparse::HidP_SetData>("HidP_SetData"),
    Implemented<THidP_SetScaledUsageValue, &hidparse::HidP_SetScaledUsageValue>(
        "HidP_SetScaledUsageValue"),
    Implemented<THidP_SetUsageValue, &hidparse::HidP_SetUsageValue>("HidP_SetUsageValue"),
    Implemented<THidP_SetUsageValueArray, &hidparse::HidP_SetUsageValueArray>(
        "HidP_SetUsageValueArray"),
    Implemented<THidP_SetUsages, &hidparse::HidP_SetUsages>("HidP_SetUsages"),
    Implemented<THidP_TranslateUsagesToI8042ScanCodes, &hidparse::HidP_TranslateUsagesToI8042ScanCodes>(
        "HidP_TranslateUsagesToI8042ScanCodes"),
    Implemented<THidP_UnsetUsages, &hidparse::HidP_UnsetUsages>("HidP_UnsetUsages"),
    Implemented<THidP_UsageListDifference, &hidparse::HidP_UsageListDifference>(
        "HidP_UsageListDifference"),
};
static_assert(winapi::IsSortedAndUnique(kHid));

}  // namespace

namespace winapi {

std::span<const Export> HidExports() { return kHid; }

}  // namespace winapi
