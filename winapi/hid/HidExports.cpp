// winapi/hid/HidExports.cpp - the export table of our built-in HID.dll.
//
// The names HID.dll exports and code binds at run time, sorted as in the module's export directory.
// The HidD services are ours (winapi/hid/HidD.h); the HidP report parser services are stubs until the
// parser backs them.
#include "winapi/hid/HidD.h"
#include "winapi/loader/BuiltInModules.h"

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
    Stub<THidP_GetButtonCaps, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetButtonCaps"),
    Stub<THidP_GetCaps, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetCaps"),
    Stub<THidP_GetData, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetData"),
    Stub<THidP_GetExtendedAttributes, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetExtendedAttributes"),
    Stub<THidP_GetLinkCollectionNodes, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetLinkCollectionNodes"),
    Stub<THidP_GetScaledUsageValue, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetScaledUsageValue"),
    Stub<THidP_GetSpecificButtonCaps, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetSpecificButtonCaps"),
    Stub<THidP_GetSpecificValueCaps, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetSpecificValueCaps"),
    Stub<THidP_GetUsageValue, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetUsageValue"),
    Stub<THidP_GetUsageValueArray, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetUsageValueArray"),
    Stub<THidP_GetUsages, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetUsages"),
    Stub<THidP_GetUsagesEx, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetUsagesEx"),
    Stub<THidP_GetValueCaps, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_GetValueCaps"),
    Stub<THidP_InitializeReportForID, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_InitializeReportForID"),
    Stub<THidP_MaxDataListLength, 0>("HidP_MaxDataListLength"),
    Stub<THidP_MaxUsageListLength, 0>("HidP_MaxUsageListLength"),
    Stub<THidP_SetData, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_SetData"),
    Stub<THidP_SetScaledUsageValue, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_SetScaledUsageValue"),
    Stub<THidP_SetUsageValue, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_SetUsageValue"),
    Stub<THidP_SetUsageValueArray, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_SetUsageValueArray"),
    Stub<THidP_SetUsages, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_SetUsages"),
    Stub<THidP_TranslateUsagesToI8042ScanCodes, HIDP_STATUS_NOT_IMPLEMENTED>(
        "HidP_TranslateUsagesToI8042ScanCodes"),
    Stub<THidP_UnsetUsages, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_UnsetUsages"),
    Stub<THidP_UsageListDifference, HIDP_STATUS_NOT_IMPLEMENTED>("HidP_UsageListDifference"),
};
static_assert(winapi::IsSortedAndUnique(kHid));

}  // namespace

namespace winapi {

std::span<const Export> HidExports() { return kHid; }

}  // namespace winapi
