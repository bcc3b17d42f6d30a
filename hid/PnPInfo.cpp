// hid/PnPInfo.cpp - THidPnPInfo: the registry properties of one HID device interface.
//
// The controller describes each interface it finds by this record: the path it is opened by, the
// device instance handle it is matched by across scans, and the device node's registry properties
// that the application may show. Everything is read once, before anyone outside the scan sees the
// record, which never changes after. For an interface whose object it is about to drop as a
// duplicate, a scan reads only the identity, and the properties only if the record is shown after all.
#include "hid/HidControllerClass.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/SetupApi.h"
#include "rtl/Utf16.h"

namespace {

// Text values up to this size (data plus terminator) are read without a heap allocation.
constexpr DWORD TextStackBytes = 2048;
// Multi-text values up to this size (data plus two terminators) likewise.
constexpr DWORD MultiTextStackBytes = 32768;

// The required size in bytes of a property, 0 when it is absent or empty.
DWORD RegistryPropertySize(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData, DWORD Prop) {
  DWORD RegDataType = 0;
  DWORD RequiredSize = 0;
  SetupDiGetDeviceRegistryPropertyW(PnPHandle, &DevData, Prop, &RegDataType, nullptr, 0,
                                    &RequiredSize);
  return RequiredSize;
}

// A UTF-16 buffer for a property of DataBytes bytes followed by Terminators zero units: the caller's
// fixed buffer when it is large enough, else a heap buffer released with this object. The data may
// have an odd number of bytes, so the terminators start at the first whole unit that the data does
// not fill, and the byte the data leaves in its last unit is zeroed too.
class TPropertyBuffer {
public:
  TPropertyBuffer(std::span<char16_t> StackBuffer, DWORD DataBytes, DWORD Terminators) {
    const std::size_t Units = (std::size_t{DataBytes} + 1) / 2 + Terminators;
    if (Units <= StackBuffer.size()) {
      FUnits = StackBuffer.first(Units);
    } else {
      FHeap.resize(Units);
      FUnits = FHeap;
    }
    // The first unit, and everything after the data.
    FUnits[0] = 0;
    std::memset(reinterpret_cast<BYTE*>(FUnits.data()) + DataBytes, 0,
                FUnits.size_bytes() - DataBytes);
  }

  [[nodiscard]] BYTE* Bytes() noexcept { return reinterpret_cast<BYTE*>(FUnits.data()); }
  [[nodiscard]] std::span<const char16_t> Units() const noexcept { return FUnits; }

private:
  std::vector<char16_t> FHeap;
  std::span<char16_t> FUnits;
};

// The text from Position up to the next zero unit (which the buffer always has).
std::u16string TextAt(std::span<const char16_t> Units, std::size_t Position) {
  std::size_t End = Position;
  while (End < Units.size() && Units[End] != 0) ++End;
  return std::u16string(Units.data() + Position, End - Position);
}

std::u16string GuidToString(const GUID& Guid) {
  std::u16string Text = u"{" + IntToHex(Guid.Data1, 8) + u"-" + IntToHex(Guid.Data2, 4) + u"-" +
                        IntToHex(Guid.Data3, 4) + u"-";
  for (int I = 0; I < 8; ++I) {
    if (I == 2) Text += u"-";
    Text += IntToHex(Guid.Data4[I], 2);
  }
  return Text + u"}";
}

}  // namespace

THidPnPInfo::THidPnPInfo(HDEVINFO APnPHandle, const SP_DEVINFO_DATA& ADevData,
                         const std::u16string& ADevicePath)
    : THidPnPInfo(ADevData.DevInst, ADevicePath) {
  ReadProperties(APnPHandle, ADevData);
}

THidPnPInfo::THidPnPInfo(DWORD ADeviceID, const std::u16string& ADevicePath)
    : FDeviceID(ADeviceID), FDevicePath(ADevicePath) {}

void THidPnPInfo::ReadProperties(HDEVINFO APnPHandle, const SP_DEVINFO_DATA& ADevData) {
  // The service takes the record by a non-const pointer although it only reads it.
  SP_DEVINFO_DATA DevData = ADevData;
  FCapabilities = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_CAPABILITIES);
  FClassDescr = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_CLASS);
  FClassGUID = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_CLASSGUID);
  FCompatibleIDs = GetRegistryPropertyStringList(APnPHandle, DevData, SPDRP_COMPATIBLEIDS);
  FConfigFlags = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_CONFIGFLAGS);
  FDeviceDescr = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_DEVICEDESC);
  FDriver = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_DRIVER);
  FFriendlyName = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_FRIENDLYNAME);
  FHardwareID = GetRegistryPropertyStringList(APnPHandle, DevData, SPDRP_HARDWAREID);
  FLowerFilters = GetRegistryPropertyStringList(APnPHandle, DevData, SPDRP_LOWERFILTERS);
  FMfg = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_MFG);
  FUpperFilters = GetRegistryPropertyStringList(APnPHandle, DevData, SPDRP_UPPERFILTERS);
  FService = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_SERVICE);
  // The address and the characteristics are numbers and the bus type a binary GUID; they are kept
  // as readable text, since nothing but a log reads them.
  FAddress = GetRegistryPropertyNumberText(APnPHandle, DevData, SPDRP_ADDRESS, 0);
  FBusNumber = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_BUSNUMBER);
  FBusType = GetRegistryPropertyGuidText(APnPHandle, DevData, SPDRP_BUSTYPEGUID);
  FCharacteristics = GetRegistryPropertyNumberText(APnPHandle, DevData, SPDRP_CHARACTERISTICS, 8);
  FDevType = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_DEVTYPE);
  FEnumeratorName = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_ENUMERATOR_NAME);
  FExclusive = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_EXCLUSIVE);
  FLegacyBusType = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_LEGACYBUSTYPE);
  FLocationInfo = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_LOCATION_INFORMATION);
  FPhysDevObjName =
      GetRegistryPropertyString(APnPHandle, DevData, SPDRP_PHYSICAL_DEVICE_OBJECT_NAME);
  FSecuritySDS = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_SECURITY_SDS);
  FUINumber = GetRegistryPropertyDWord(APnPHandle, DevData, SPDRP_UI_NUMBER);
  FUINumberFormat = GetRegistryPropertyString(APnPHandle, DevData, SPDRP_UI_NUMBER_DESC_FORMAT);
  FHasProperties = true;
}

THidPnPInfo::~THidPnPInfo() = default;

// The text up to the first zero unit; empty when the property is absent, empty, or vanished between
// the size query and the fetch (the fetch then leaves the zeroed first unit).
std::u16string THidPnPInfo::GetRegistryPropertyString(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData,
                                                      DWORD Prop) {
  std::u16string Result;
  const DWORD RequiredSize = RegistryPropertySize(PnPHandle, DevData, Prop);
  if (RequiredSize == 0) return Result;

  std::array<char16_t, TextStackBytes / 2> StackBuffer;
  TPropertyBuffer Buffer(StackBuffer, RequiredSize, 1);
  DWORD RegDataType = 0;
  DWORD Size = 0;
  // Neither the result nor the data type matters: a failed fetch leaves the empty text.
  SetupDiGetDeviceRegistryPropertyW(PnPHandle, &DevData, Prop, &RegDataType, Buffer.Bytes(),
                                    RequiredSize, &Size);
  Result = TextAt(Buffer.Units(), 0);
  return Result;
}

// The strings of a multi-text value, in stored order; an empty string ends the list, so a failed
// fetch gives an empty list. The caller owns the list.
std::unique_ptr<TStringList> THidPnPInfo::GetRegistryPropertyStringList(HDEVINFO PnPHandle,
                                                                        SP_DEVINFO_DATA& DevData,
                                                                        DWORD Prop) {
  auto Result = std::make_unique<TStringList>();
  const DWORD RequiredSize = RegistryPropertySize(PnPHandle, DevData, Prop);
  if (RequiredSize == 0) return Result;

  std::array<char16_t, MultiTextStackBytes / 2> StackBuffer;
  TPropertyBuffer Buffer(StackBuffer, RequiredSize, 2);
  DWORD RegDataType = 0;
  DWORD Size = 0;
  SetupDiGetDeviceRegistryPropertyW(PnPHandle, &DevData, Prop, &RegDataType, Buffer.Bytes(),
                                    RequiredSize, &Size);
  const std::span<const char16_t> Units = Buffer.Units();
  std::size_t Position = 0;
  while (Position < Units.size() && Units[Position] != 0) {
    std::u16string Text = TextAt(Units, Position);
    Position += Text.size() + 1;
    Result->Add(Text);
  }
  return Result;
}

// Fetched straight into the 4-byte result: an absent property, or one that does not fit, leaves 0.
DWORD THidPnPInfo::GetRegistryPropertyDWord(HDEVINFO PnPHandle, SP_DEVINFO_DATA& DevData,
                                            DWORD Prop) {
  DWORD Result = 0;
  DWORD RegDataType = 0;
  DWORD Size = 0;
  SetupDiGetDeviceRegistryPropertyW(PnPHandle, &DevData, Prop, &RegDataType,
                                    reinterpret_cast<BYTE*>(&Result), sizeof(Result), &Size);
  return Result;
}

// A 32-bit property as decimal text (HexDigits 0) or as "0x" and that many hexadecimal digits;
// empty when the property is absent or not a 32-bit value.
std::u16string THidPnPInfo::GetRegistryPropertyNumberText(HDEVINFO PnPHandle,
                                                          SP_DEVINFO_DATA& DevData, DWORD Prop,
                                                          int HexDigits) {
  if (RegistryPropertySize(PnPHandle, DevData, Prop) != sizeof(DWORD)) return {};
  const DWORD Value = GetRegistryPropertyDWord(PnPHandle, DevData, Prop);
  return HexDigits == 0 ? IntToStr(Value) : u"0x" + IntToHex(Value, HexDigits);
}

// A binary 16-byte GUID property as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; empty when the property
// is absent or of another size.
std::u16string THidPnPInfo::GetRegistryPropertyGuidText(HDEVINFO PnPHandle,
                                                        SP_DEVINFO_DATA& DevData, DWORD Prop) {
  if (RegistryPropertySize(PnPHandle, DevData, Prop) != sizeof(GUID)) return {};
  GUID Guid{};
  DWORD RegDataType = 0;
  DWORD Size = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(PnPHandle, &DevData, Prop, &RegDataType,
                                         reinterpret_cast<BYTE*>(&Guid), sizeof(Guid), &Size))
    return {};
  return GuidToString(Guid);
}
