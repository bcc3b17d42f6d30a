// platform/Hid.cpp - the HID.dll binding: its slots, its table and its use count.
#include "platform/Hid.h"

THidD_GetHidGuid HidD_GetHidGuid = nullptr;
THidD_GetAttributes HidD_GetAttributes = nullptr;
THidD_GetPreparsedData HidD_GetPreparsedData = nullptr;
THidD_FreePreparsedData HidD_FreePreparsedData = nullptr;
THidD_GetNumInputBuffers HidD_GetNumInputBuffers = nullptr;
THidD_SetNumInputBuffers HidD_SetNumInputBuffers = nullptr;
THidD_GetManufacturerString HidD_GetManufacturerString = nullptr;
THidD_GetProductString HidD_GetProductString = nullptr;
THidD_GetSerialNumberString HidD_GetSerialNumberString = nullptr;
THidD_GetIndexedString HidD_GetIndexedString = nullptr;
THidD_FlushQueue HidD_FlushQueue = nullptr;
THidD_GetFeature HidD_GetFeature = nullptr;
THidD_SetFeature HidD_SetFeature = nullptr;
THidD_GetInputReport HidD_GetInputReport = nullptr;
THidD_SetOutputReport HidD_SetOutputReport = nullptr;
THidD_GetConfiguration HidD_GetConfiguration = nullptr;
THidD_SetConfiguration HidD_SetConfiguration = nullptr;
THidD_GetPhysicalDescriptor HidD_GetPhysicalDescriptor = nullptr;
THidD_Hello HidD_Hello = nullptr;

THidP_GetCaps HidP_GetCaps = nullptr;
THidP_MaxDataListLength HidP_MaxDataListLength = nullptr;
THidP_MaxUsageListLength HidP_MaxUsageListLength = nullptr;
THidP_MaxUsageListLength HidP_MaxButtonListLength = nullptr;
THidP_GetLinkCollectionNodes HidP_GetLinkCollectionNodes = nullptr;
THidP_GetSpecificButtonCaps HidP_GetSpecificButtonCaps = nullptr;
THidP_GetSpecificValueCaps HidP_GetSpecificValueCaps = nullptr;
THidP_GetData HidP_GetData = nullptr;
THidP_SetData HidP_SetData = nullptr;
THidP_GetUsages HidP_GetUsages = nullptr;
THidP_GetUsages HidP_GetButtons = nullptr;
THidP_SetUsages HidP_SetUsages = nullptr;
THidP_SetUsages HidP_SetButtons = nullptr;
THidP_UnsetUsages HidP_UnsetUsages = nullptr;
THidP_UnsetUsages HidP_UnsetButtons = nullptr;
THidP_GetUsagesEx HidP_GetUsagesEx = nullptr;
THidP_GetUsagesEx HidP_GetButtonsEx = nullptr;
THidP_GetUsageValue HidP_GetUsageValue = nullptr;
THidP_GetScaledUsageValue HidP_GetScaledUsageValue = nullptr;
THidP_GetUsageValueArray HidP_GetUsageValueArray = nullptr;
THidP_SetUsageValue HidP_SetUsageValue = nullptr;
THidP_SetScaledUsageValue HidP_SetScaledUsageValue = nullptr;
THidP_SetUsageValueArray HidP_SetUsageValueArray = nullptr;
THidP_GetExtendedAttributes HidP_GetExtendedAttributes = nullptr;
THidP_InitializeReportForID HidP_InitializeReportForID = nullptr;
THidP_UsageListDifference HidP_UsageListDifference = nullptr;
THidP_TranslateUsagesToI8042ScanCodes HidP_TranslateUsagesToI8042ScanCodes = nullptr;

namespace {

using platform::Bind;

constexpr platform::NtVersion kWindows2000{5, 0};
constexpr platform::NtVersion kWindowsXP{5, 1};

// Every slot and the entry point it is bound to, in lookup order.
constexpr platform::SlotBinding kHidSlots[] = {
    Bind<HidD_GetHidGuid>("HidD_GetHidGuid"),
    Bind<HidD_GetAttributes>("HidD_GetAttributes"),
    Bind<HidD_GetPreparsedData>("HidD_GetPreparsedData"),
    Bind<HidD_FreePreparsedData>("HidD_FreePreparsedData"),
    Bind<HidD_GetNumInputBuffers>("HidD_GetNumInputBuffers"),
    Bind<HidD_SetNumInputBuffers>("HidD_SetNumInputBuffers"),
    Bind<HidD_GetManufacturerString>("HidD_GetManufacturerString"),
    Bind<HidD_GetProductString>("HidD_GetProductString"),
    Bind<HidD_GetSerialNumberString>("HidD_GetSerialNumberString"),
    Bind<HidD_GetIndexedString>("HidD_GetIndexedString"),
    Bind<HidD_FlushQueue>("HidD_FlushQueue"),
    Bind<HidD_GetFeature>("HidD_GetFeature"),
    Bind<HidD_SetFeature>("HidD_SetFeature"),
    Bind<HidD_GetInputReport>("HidD_GetInputReport", kWindowsXP),
    Bind<HidD_SetOutputReport>("HidD_SetOutputReport", kWindowsXP),
    Bind<HidD_GetConfiguration>("HidD_GetConfiguration"),
    Bind<HidD_SetConfiguration>("HidD_SetConfiguration"),
    Bind<HidD_GetPhysicalDescriptor>("HidD_GetPhysicalDescriptor"),
    Bind<HidD_Hello>("HidD_Hello"),

    Bind<HidP_GetCaps>("HidP_GetCaps"),
    Bind<HidP_MaxDataListLength>("HidP_MaxDataListLength"),
    Bind<HidP_MaxUsageListLength>("HidP_MaxUsageListLength"),
    Bind<HidP_MaxButtonListLength>("HidP_MaxUsageListLength"),
    Bind<HidP_GetLinkCollectionNodes>("HidP_GetLinkCollectionNodes"),
    Bind<HidP_GetSpecificButtonCaps>("HidP_GetSpecificButtonCaps"),
    Bind<HidP_GetSpecificValueCaps>("HidP_GetSpecificValueCaps"),
    Bind<HidP_GetData>("HidP_GetData"),
    Bind<HidP_SetData>("HidP_SetData"),
    Bind<HidP_GetUsages>("HidP_GetUsages"),
    Bind<HidP_GetButtons>("HidP_GetUsages"),
    Bind<HidP_SetUsages>("HidP_SetUsages"),
    Bind<HidP_SetButtons>("HidP_SetUsages"),
    Bind<HidP_UnsetUsages>("HidP_UnsetUsages"),
    Bind<HidP_UnsetButtons>("HidP_UnsetUsages"),
    Bind<HidP_GetUsagesEx>("HidP_GetUsagesEx"),
    Bind<HidP_GetButtonsEx>("HidP_GetUsagesEx"),
    Bind<HidP_GetUsageValue>("HidP_GetUsageValue"),
    Bind<HidP_GetScaledUsageValue>("HidP_GetScaledUsageValue"),
    Bind<HidP_GetUsageValueArray>("HidP_GetUsageValueArray"),
    Bind<HidP_SetUsageValue>("HidP_SetUsageValue"),
    Bind<HidP_SetScaledUsageValue>("HidP_SetScaledUsageValue"),
    Bind<HidP_SetUsageValueArray>("HidP_SetUsageValueArray"),
    Bind<HidP_GetExtendedAttributes>("HidP_GetExtendedAttributes", kWindows2000),
    Bind<HidP_InitializeReportForID>("HidP_InitializeReportForID", kWindows2000),
    Bind<HidP_UsageListDifference>("HidP_UsageListDifference"),
    Bind<HidP_TranslateUsagesToI8042ScanCodes>("HidP_TranslateUsagesToI8042ScanCodes"),
};

int32_t hidUses = 0;
HMODULE hidLibrary = nullptr;

}  // namespace

bool LoadHid() {
  ++hidUses;
  // A use after the first only counts. It answers whether the library is held, so that a use taken
  // after a failed first load does not report slots that are empty as bound.
  if (hidUses > 1) return hidLibrary != nullptr;
  hidLibrary = platform::LoadSystemLibrary(u"HID.dll");
  if (!hidLibrary) return false;
  if (platform::LookUpAll(hidLibrary, kHidSlots)) return true;
  UnloadHid();
  return false;
}

void UnloadHid() {
  --hidUses;
  if (hidUses > 0) return;
  if (hidLibrary) FreeLibrary(hidLibrary);
  hidLibrary = nullptr;
  platform::EmptyAll(kHidSlots);
}

bool IsHidLoaded() { return hidLibrary != nullptr; }

int32_t HidUseCount() { return hidUses; }

HMODULE HidModuleHandle() { return hidLibrary; }

std::span<const platform::SlotBinding> HidSlots() { return kHidSlots; }

NTSTATUS WINAPI HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                                   PUSHORT ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
  return HidP_GetSpecificButtonCaps(ReportType, 0, 0, 0, ButtonCaps, ButtonCapsLength, PreparsedData);
}

NTSTATUS WINAPI HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                                  PUSHORT ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
  return HidP_GetSpecificValueCaps(ReportType, 0, 0, 0, ValueCaps, ValueCapsLength, PreparsedData);
}
