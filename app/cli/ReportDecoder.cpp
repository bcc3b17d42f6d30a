// app/cli/ReportDecoder.cpp - decoding reports through the device's HidP operations.
#include "app/cli/ReportDecoder.h"

#include <algorithm>
#include <cstdio>

#include "app/cli/HidUnits.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UsbIds.h"

namespace {

std::string Status(NTSTATUS Code) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%08X", static_cast<unsigned>(Code));
  return Text;
}

int64_t SignExtended(ULONG Raw, uint16_t BitSize) {
  if (BitSize == 0 || BitSize >= 32) return static_cast<int32_t>(Raw);
  const uint32_t SignBit = 1u << (BitSize - 1);
  const uint32_t Masked = Raw & ((SignBit << 1) - 1);
  return (Masked & SignBit) ? static_cast<int64_t>(Masked) - (int64_t{SignBit} << 1) : Masked;
}

// Where caps are listed by report type: HidP_Input 0, HidP_Output 1, HidP_Feature 2.
std::size_t Slot(HIDP_REPORT_TYPE Type) { return static_cast<std::size_t>(Type); }

}  // namespace

TReportDecoder::TReportDecoder(THidDevice& Device, HIDP_REPORT_TYPE Type)
    : FDevice(Device), FType(Type), FCaps(ReadDeviceCaps(Device)) {
  const uint16_t Lengths[] = {FCaps.Caps.InputReportByteLength, FCaps.Caps.OutputReportByteLength,
                              FCaps.Caps.FeatureReportByteLength};
  FLength = Lengths[Slot(Type)];
}

std::vector<std::string> TReportDecoder::Decode(std::span<const uint8_t> Report) {
  std::vector<std::string> Lines;
  if (FLength == 0 || Report.empty()) return Lines;
  std::vector<uint8_t> Whole(Report.begin(), Report.begin() + std::min<std::size_t>(Report.size(), FLength));
  Whole.resize(FLength, 0);
  const uint8_t ReportID = Whole[0];
  FDevice.SetReportTypeParam(static_cast<ULONG>(FType));
  // HidP_GetUsages answers for a whole page in a link collection: ask once for each.
  std::vector<std::pair<USAGE, USHORT>> Asked;
  for (const HIDP_BUTTON_CAPS& Button : FCaps.Buttons[Slot(FType)]) {
    const std::pair<USAGE, USHORT> Key{Button.UsagePage, Button.LinkCollection};
    if (Button.ReportID != ReportID || std::find(Asked.begin(), Asked.end(), Key) != Asked.end()) continue;
    Asked.push_back(Key);
    Lines.push_back(Buttons(Button, Whole));
  }
  for (const HIDP_VALUE_CAPS& Value : FCaps.Values[Slot(FType)]) {
    if (Value.ReportID != ReportID) continue;
    if (!Value.IsRange && Value.ReportCount > 1) {
      Lines.push_back(ValueArray(Value, Whole));
      continue;
    }
    const USAGE First = Value.IsRange ? Value.Range.UsageMin : Value.NotRange.Usage;
    const USAGE Last = Value.IsRange ? Value.Range.UsageMax : Value.NotRange.Usage;
    for (uint32_t Usage = First; Usage <= Last; ++Usage) Lines.push_back(this->Value(Value, static_cast<USAGE>(Usage), Whole));
  }
  return Lines;
}

std::string TReportDecoder::Buttons(const HIDP_BUTTON_CAPS& Button, std::span<uint8_t> Report) {
  FDevice.SetUsagePageParam(Button.UsagePage);
  FDevice.SetLinkCollectionParam(Button.LinkCollection);
  ULONG Count = std::max<ULONG>(FDevice.MaxUsageListLength(), 1);
  std::vector<USAGE> Usages(Count);
  NTSTATUS Result = FDevice.GetUsages(Usages.data(), Count, Report);
  if (Result == HIDP_STATUS_BUFFER_TOO_SMALL) {
    Usages.resize(Count);
    Result = FDevice.GetUsages(Usages.data(), Count, Report);
  }
  std::string Text = UsagePageText(Button.UsagePage) + ": ";
  if (Result != HIDP_STATUS_SUCCESS) return Text + "(HidP_GetUsages failed: " + Status(Result) + ")";
  if (Count == 0) return Text + "none on";
  Usages.resize(Count);
  for (ULONG I = 0; I < Count; ++I) Text += (I ? ", " : "") + UsageText(Button.UsagePage, Usages[I]);
  return Text;
}

std::string TReportDecoder::Value(const HIDP_VALUE_CAPS& Value, USAGE Usage, std::span<uint8_t> Report) {
  FDevice.SetUsagePageParam(Value.UsagePage);
  FDevice.SetLinkCollectionParam(Value.LinkCollection);
  FDevice.SetUsageParam(Usage);
  std::string Text = UsagePageText(Value.UsagePage) + ": " + UsageText(Value.UsagePage, Usage) + " = ";
  ULONG Raw = 0;
  const NTSTATUS Result = FDevice.GetUsageValue(Raw, Report);
  if (Result != HIDP_STATUS_SUCCESS) return Text + "(HidP_GetUsageValue failed: " + Status(Result) + ")";
  const int64_t Logical = Value.LogicalMin < 0 ? SignExtended(Raw, Value.BitSize) : static_cast<int64_t>(Raw);
  Text += std::to_string(Logical) + " (logical " + std::to_string(Value.LogicalMin) + ".." + std::to_string(Value.LogicalMax) + ")";
  if (Value.HasNull && (Logical < Value.LogicalMin || Logical > Value.LogicalMax)) return Text + ", null";
  if (Value.PhysicalMin == 0 && Value.PhysicalMax == 0) return Text;
  LONG Scaled = 0;
  const NTSTATUS ScaledResult = FDevice.GetScaledUsageValue(Scaled, Report);
  if (ScaledResult != HIDP_STATUS_SUCCESS) return Text + ", physical: (HidP_GetScaledUsageValue: " + Status(ScaledResult) + ")";
  Text += ", physical " + std::to_string(Scaled);
  if (Value.Units != 0) {
    const int32_t Exponent = UnitExponent(static_cast<int32_t>(Value.UnitsExp));
    Text += (Exponent ? " x10^" + std::to_string(Exponent) : std::string()) + " " + UnitText(Value.Units);
  }
  return Text + " (" + std::to_string(Value.PhysicalMin) + ".." + std::to_string(Value.PhysicalMax) + ")";
}

std::string TReportDecoder::ValueArray(const HIDP_VALUE_CAPS& Value, std::span<uint8_t> Report) {
  FDevice.SetUsagePageParam(Value.UsagePage);
  FDevice.SetLinkCollectionParam(Value.LinkCollection);
  FDevice.SetUsageParam(Value.NotRange.Usage);
  std::string Text = UsagePageText(Value.UsagePage) + ": " + UsageText(Value.UsagePage, Value.NotRange.Usage) + " = ";
  std::vector<uint8_t> Bytes((static_cast<std::size_t>(Value.BitSize) * Value.ReportCount + 7) / 8);
  const NTSTATUS Result = FDevice.GetUsageValueArray(reinterpret_cast<PCHAR>(Bytes.data()),
                                                     static_cast<USHORT>(Bytes.size()), Report);
  if (Result != HIDP_STATUS_SUCCESS) return Text + "(HidP_GetUsageValueArray failed: " + Status(Result) + ")";
  Text += std::to_string(Value.ReportCount) + " x " + std::to_string(Value.BitSize) + " bits: " + HexBytes(Bytes);
  if (Value.BitSize == 8) Text += "  \"" + PrintableText(Bytes) + "\"";
  return Text;
}
