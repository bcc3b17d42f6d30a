// hid/DeviceIdentity.cpp - THidDevice: strings, languages, preparsed data, capabilities, maxima.
//
// What a device says about itself is asked for on demand: each reader opens the synchronous handle
// (only while the device is accessible), asks one HID class service and keeps what it got. The name
// and language readers and the preparsed data close the handle again afterwards, also one that was
// open before, which resets NumInputBuffers to 0.
#include "hid/HidControllerClass.h"

#include <array>

#include "platform/Hid.h"
#include "rtl/Utf16.h"

namespace {

// Every string query uses a 508-byte buffer: 254 UTF-16 units.
constexpr ULONG StringBufferBytes = 508;
constexpr std::size_t StringBufferUnits = StringBufferBytes / 2;
using TStringBuffer = std::array<char16_t, StringBufferUnits>;
// The language-ID list has the same size, in 16-bit words; unused words keep 0xFFFF.
using TLanguageIdBuffer = std::array<uint16_t, StringBufferUnits>;
constexpr uint16_t UnusedLanguageId = 0xFFFF;
// GetLocaleInfoW's buffer, in UTF-16 units.
constexpr int LocaleNameUnits = 256;

std::u16string BufferText(const TStringBuffer& Buffer) {
  return winapi::FromWBuf(reinterpret_cast<const WCHAR*>(Buffer.data()), Buffer.size());
}

// The length of the list that index 0 gave: up to the last word that is not 0xFFFF, without it when
// it is the terminating 0; 0 when every word is still 0xFFFF.
std::size_t LanguageListLength(const TLanguageIdBuffer& List) {
  for (std::size_t Index = List.size(); Index-- > 0;) {
    if (List[Index] == UnusedLanguageId) continue;
    return List[Index] != 0 ? Index + 1 : Index;
  }
  return 0;
}

// The language IDs the device gives as string index 0, over a fill of 0xFFFF words; whether the
// service answered.
bool QueryLanguageIds(HANDLE Device, TLanguageIdBuffer& List) {
  List.fill(UnusedLanguageId);
  return HidD_GetIndexedString(Device, 0, List.data(), StringBufferBytes) != 0;
}

std::u16string LocaleName(uint16_t LanguageId) {
  std::array<WCHAR, LocaleNameUnits> Name{};
  if (GetLocaleInfoW(LanguageId, LOCALE_SLANGUAGE, Name.data(), LocaleNameUnits) == 0)
    return u"Unknown Locale ID $" + IntToHex(LanguageId, 4);
  return winapi::FromWBuf(Name.data(), Name.size());
}

}  // namespace

// An empty name is asked for again at every read.
std::u16string THidDevice::GetVendorName() {
  if (FVendorName.empty() && OpenFile()) {
    TStringBuffer Buffer{};
    if (HidD_GetManufacturerString(FHidFileHandle.Get(), Buffer.data(), StringBufferBytes))
      FVendorName = BufferText(Buffer);
    CloseFile();
  }
  return FVendorName;
}

std::u16string THidDevice::GetProductName() {
  if (FProductName.empty() && OpenFile()) {
    TStringBuffer Buffer{};
    if (HidD_GetProductString(FHidFileHandle.Get(), Buffer.data(), StringBufferBytes))
      FProductName = BufferText(Buffer);
    CloseFile();
  }
  return FProductName;
}

// Some devices answer the serial-number query with their language list: a serial number whose words
// all equal the list's at the list's positions is taken for that and stays empty. So does every
// serial number of a device that gives no language list.
std::u16string THidDevice::GetSerialNumber() {
  if (!FSerialNumber.empty() || !OpenFile()) return FSerialNumber;
  const HANDLE Device = FHidFileHandle.Get();
  TStringBuffer Serial{};
  if (HidD_GetSerialNumberString(Device, Serial.data(), StringBufferBytes)) {
    TLanguageIdBuffer Languages;
    QueryLanguageIds(Device, Languages);  // unanswered, the fill stands for an empty list
    const std::size_t Len = LanguageListLength(Languages);
    for (std::size_t Position = 0; Position < Len; ++Position) {
      if (Serial[Position] == Languages[Position]) continue;
      FSerialNumber = BufferText(Serial);
      break;
    }
  }
  CloseFile();
  return FSerialNumber;
}

// A device without a language list leaves the list empty, and the query is repeated at the next read.
const TStrings& THidDevice::GetLanguageStrings() {
  if (FLanguageStrings->Count() == 0 && OpenFile()) {
    TLanguageIdBuffer Languages;
    const std::size_t Len =
        QueryLanguageIds(FHidFileHandle.Get(), Languages) ? LanguageListLength(Languages) : 0;
    for (std::size_t Position = 0; Position < Len; ++Position)
      FLanguageStrings->Add(LocaleName(Languages[Position]));
    CloseFile();
  }
  return *FLanguageStrings;
}

// Index 0 is the language list, not a string. The handle stays open.
std::u16string THidDevice::GetDeviceString(uint8_t Idx) {
  if (Idx == 0 || !OpenFile()) return {};
  TStringBuffer Buffer{};
  if (!HidD_GetIndexedString(FHidFileHandle.Get(), Idx, Buffer.data(), StringBufferBytes)) return {};
  return BufferText(Buffer);
}

// Fetched once and kept until destruction; null while it cannot be obtained.
PHIDP_PREPARSED_DATA THidDevice::GetPreparsedData() {
  if (!FPreparsedData && OpenFile()) {
    HidD_GetPreparsedData(FHidFileHandle.Get(), &FPreparsedData);
    CloseFile();
  }
  return FPreparsedData;
}

// Without preparsed data the service answers an error and the capabilities stay all zero.
HIDP_CAPS THidDevice::GetCaps() {
  HIDP_CAPS Caps{};
  HidP_GetCaps(GetPreparsedData(), &Caps);
  return Caps;
}

// The maximum list lengths for the current report type and usage page. The button maximum comes from
// the same service as the usage maximum, so the two are equal.
void THidDevice::GetMax() {
  if (!IsAccessible()) return;
  FMaxDataListLength = HidP_MaxDataListLength(ReportType(), GetPreparsedData());
  FMaxUsageListLength = HidP_MaxUsageListLength(ReportType(), FUsagePageParam, GetPreparsedData());
  FMaxButtonListLength = HidP_MaxButtonListLength(ReportType(), FUsagePageParam, GetPreparsedData());
}
