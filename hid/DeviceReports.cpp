// hid/DeviceReports.cpp - THidDevice: report, feature and usage operations.
//
// Thin operations over the HID class services. The parser family works on the preparsed data with
// the report type, usage page, link collection and usage the application set beforehand, and answers
// HIDP_STATUS_NULL while the device is not accessible. The handle family works on the synchronous
// handle that OpenFile gives, which it leaves open, so a handle left open serves it even after the
// device stopped being accessible.
#include "hid/HidControllerClass.h"

#include "platform/Hid.h"

namespace {

// The physical descriptor is probed up to this many 16-bit words (4096 bytes).
constexpr std::size_t MaxPhysicalDescriptorWords = 2048;

PCHAR ReportChars(std::span<uint8_t> Report) { return reinterpret_cast<PCHAR>(Report.data()); }
ULONG ReportLength(std::span<uint8_t> Report) { return static_cast<ULONG>(Report.size()); }

}  // namespace

// ---- parameters ----------------------------------------------------------------------------------

// Stored even when unchanged; the maxima follow only while the device is accessible.
void THidDevice::SetReportTypeParam(ULONG Value) {
  FReportTypeParam = Value;
  GetMax();
}

void THidDevice::SetUsagePageParam(USAGE Value) {
  FUsagePageParam = Value;
  GetMax();
}

// ---- parser family -------------------------------------------------------------------------------

NTSTATUS THidDevice::GetButtonCaps(HIDP_BUTTON_CAPS* ButtonCaps, USHORT& Count) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetButtonCaps(ReportType(), ButtonCaps, &Count, GetPreparsedData());
}

NTSTATUS THidDevice::GetSpecificButtonCaps(HIDP_BUTTON_CAPS* ButtonCaps, USHORT& Count) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetSpecificButtonCaps(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                                    ButtonCaps, &Count, GetPreparsedData());
}

NTSTATUS THidDevice::GetValueCaps(HIDP_VALUE_CAPS* ValueCaps, USHORT& Count) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetValueCaps(ReportType(), ValueCaps, &Count, GetPreparsedData());
}

NTSTATUS THidDevice::GetSpecificValueCaps(HIDP_VALUE_CAPS* ValueCaps, USHORT& Count) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetSpecificValueCaps(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                                   ValueCaps, &Count, GetPreparsedData());
}

NTSTATUS THidDevice::GetData(HIDP_DATA* DataList, ULONG& DataLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetData(ReportType(), DataList, &DataLength, GetPreparsedData(), ReportChars(Report),
                      ReportLength(Report));
}

NTSTATUS THidDevice::SetData(HIDP_DATA* DataList, ULONG& DataLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_SetData(ReportType(), DataList, &DataLength, GetPreparsedData(), ReportChars(Report),
                      ReportLength(Report));
}

NTSTATUS THidDevice::GetUsages(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetUsages(ReportType(), FUsagePageParam, FLinkCollectionParam, UsageList, &UsageLength,
                        GetPreparsedData(), ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::GetButtons(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetButtons(ReportType(), FUsagePageParam, FLinkCollectionParam, UsageList,
                         &UsageLength, GetPreparsedData(), ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::SetUsages(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_SetUsages(ReportType(), FUsagePageParam, FLinkCollectionParam, UsageList, &UsageLength,
                        GetPreparsedData(), ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::SetButtons(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_SetButtons(ReportType(), FUsagePageParam, FLinkCollectionParam, UsageList,
                         &UsageLength, GetPreparsedData(), ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::UnsetUsages(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_UnsetUsages(ReportType(), FUsagePageParam, FLinkCollectionParam, UsageList,
                          &UsageLength, GetPreparsedData(), ReportChars(Report),
                          ReportLength(Report));
}

NTSTATUS THidDevice::UnsetButtons(USAGE* UsageList, ULONG& UsageLength, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_UnsetButtons(ReportType(), FUsagePageParam, FLinkCollectionParam, UsageList,
                           &UsageLength, GetPreparsedData(), ReportChars(Report),
                           ReportLength(Report));
}

NTSTATUS THidDevice::GetUsagesEx(USAGE_AND_PAGE* UsageList, ULONG& UsageLength,
                                 std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetUsagesEx(ReportType(), FLinkCollectionParam, UsageList, &UsageLength,
                          GetPreparsedData(), ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::GetButtonsEx(USAGE_AND_PAGE* UsageList, ULONG& UsageLength,
                                  std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetButtonsEx(ReportType(), FLinkCollectionParam, UsageList, &UsageLength,
                           GetPreparsedData(), ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::GetUsageValue(ULONG& UsageValue, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetUsageValue(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                            &UsageValue, GetPreparsedData(), ReportChars(Report),
                            ReportLength(Report));
}

NTSTATUS THidDevice::GetScaledUsageValue(LONG& UsageValue, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetScaledUsageValue(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                                  &UsageValue, GetPreparsedData(), ReportChars(Report),
                                  ReportLength(Report));
}

NTSTATUS THidDevice::GetUsageValueArray(PCHAR UsageValue, USHORT UsageValueByteLength,
                                        std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_GetUsageValueArray(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                                 UsageValue, UsageValueByteLength, GetPreparsedData(),
                                 ReportChars(Report), ReportLength(Report));
}

NTSTATUS THidDevice::SetUsageValue(ULONG UsageValue, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_SetUsageValue(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                            UsageValue, GetPreparsedData(), ReportChars(Report),
                            ReportLength(Report));
}

NTSTATUS THidDevice::SetScaledUsageValue(LONG UsageValue, std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_SetScaledUsageValue(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                                  UsageValue, GetPreparsedData(), ReportChars(Report),
                                  ReportLength(Report));
}

NTSTATUS THidDevice::SetUsageValueArray(PCHAR UsageValue, USHORT UsageValueByteLength,
                                        std::span<uint8_t> Report) {
  if (!IsAccessible()) return HIDP_STATUS_NULL;
  return HidP_SetUsageValueArray(ReportType(), FUsagePageParam, FLinkCollectionParam, FUsageParam,
                                 UsageValue, UsageValueByteLength, GetPreparsedData(),
                                 ReportChars(Report), ReportLength(Report));
}

// Not checked for accessibility and not fetching: these need no device, only the parsed descriptor,
// and pass whatever preparsed data the device holds now (none before anything fetched it).
NTSTATUS THidDevice::GetExtendedAttributes(ULONG ReportType, USHORT DataIndex,
                                           HIDP_EXTENDED_ATTRIBUTES* Attributes,
                                           ULONG& LengthAttributes) {
  if (!HidP_GetExtendedAttributes) return HIDP_STATUS_NOT_IMPLEMENTED;
  return HidP_GetExtendedAttributes(static_cast<HIDP_REPORT_TYPE>(ReportType), DataIndex,
                                    FPreparsedData, Attributes, &LengthAttributes);
}

NTSTATUS THidDevice::InitializeReportForID(ULONG ReportType, UCHAR ReportID,
                                           std::span<uint8_t> Report) {
  if (!HidP_InitializeReportForID) return HIDP_STATUS_NOT_IMPLEMENTED;
  return HidP_InitializeReportForID(static_cast<HIDP_REPORT_TYPE>(ReportType), ReportID,
                                    FPreparsedData, ReportChars(Report), ReportLength(Report));
}

// Sized from the capabilities and filled once; the service's status and returned length are not
// needed, as the nodes it does not fill stay all zero. While the capabilities report no node the
// array stays empty and the service is asked again at every read.
HIDP_LINK_COLLECTION_NODE THidDevice::GetLinkCollectionNode(USHORT Idx) {
  if (FLinkCollection.empty()) {
    const USHORT Count = GetCaps().NumberLinkCollectionNodes;
    FLinkCollection.assign(Count, HIDP_LINK_COLLECTION_NODE{});
    ULONG Length = Count;
    HidP_GetLinkCollectionNodes(FLinkCollection.data(), &Length, GetPreparsedData());
  }
  HIDP_LINK_COLLECTION_NODE Node{};
  if (Idx < FLinkCollection.size()) Node = FLinkCollection[Idx];
  return Node;
}

// ---- handle family -------------------------------------------------------------------------------

bool THidDevice::GetFeature(std::span<uint8_t> Report) {
  if (!OpenFile()) return false;
  return HidD_GetFeature(FHidFileHandle.Get(), Report.data(), ReportLength(Report)) != 0;
}

bool THidDevice::SetFeature(std::span<uint8_t> Report) {
  if (!OpenFile()) return false;
  return HidD_SetFeature(FHidFileHandle.Get(), Report.data(), ReportLength(Report)) != 0;
}

// Systems before Windows XP lack the service; the device is then not even opened.
bool THidDevice::GetInputReport(std::span<uint8_t> Report) {
  if (!HidD_GetInputReport) return false;
  if (!OpenFile()) return false;
  return HidD_GetInputReport(FHidFileHandle.Get(), Report.data(), ReportLength(Report)) != 0;
}

bool THidDevice::SetOutputReport(std::span<uint8_t> Report) {
  if (!HidD_SetOutputReport) return false;
  if (!OpenFile()) return false;
  return HidD_SetOutputReport(FHidFileHandle.Get(), Report.data(), ReportLength(Report)) != 0;
}

bool THidDevice::DeviceIoControl(DWORD IoControlCode, LPVOID InBuffer, DWORD InSize,
                                 LPVOID OutBuffer, DWORD OutSize, DWORD& BytesReturned) {
  if (!OpenFile()) return false;
  return ::DeviceIoControl(FHidFileHandle.Get(), IoControlCode, InBuffer, InSize, OutBuffer, OutSize,
                           &BytesReturned, nullptr) != 0;
}

// All zero when no handle can be opened; the service's result is not needed beyond the record.
HIDD_CONFIGURATION THidDevice::GetConfiguration() {
  HIDD_CONFIGURATION Configuration{};
  if (OpenFile())
    HidD_GetConfiguration(FHidFileHandle.Get(), &Configuration, sizeof(Configuration));
  return Configuration;
}

void THidDevice::SetConfiguration(const HIDD_CONFIGURATION& Value) {
  if (!OpenFile()) return;
  HIDD_CONFIGURATION Configuration = Value;
  HidD_SetConfiguration(FHidFileHandle.Get(), &Configuration, sizeof(Configuration));
}

// The service tells only whether a buffer is long enough, so the descriptor's length is found by
// asking with 0, 2, 4 ... bytes up to 4096; the shortest length that succeeds is kept. Any other
// failure, or none up to 4096 bytes, leaves it empty, and an empty descriptor is probed again, from
// length 0, at the next read. The handle is closed afterwards, also one that was open before.
const THidPhysicalDescriptor& THidDevice::GetPhysicalDescriptor() {
  if (!FPhysicalDescriptor.empty()) return FPhysicalDescriptor;
  if (!OpenFile()) return FPhysicalDescriptor;
  FPhysicalDescriptor.assign(MaxPhysicalDescriptorWords, 0);
  std::size_t Words = 0;
  while (!HidD_GetPhysicalDescriptor(FHidFileHandle.Get(), FPhysicalDescriptor.data(),
                                     static_cast<ULONG>(2 * Words))) {
    ++Words;
    if (Words > MaxPhysicalDescriptorWords || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      Words = 0;
      break;
    }
  }
  FPhysicalDescriptor.resize(Words);
  CloseFile();
  return FPhysicalDescriptor;
}
