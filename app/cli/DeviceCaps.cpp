// app/cli/DeviceCaps.cpp - reading and summarising a device's HidP capabilities.
#include "app/cli/DeviceCaps.h"

#include "app/cli/HidUnits.h"
#include "app/cli/UsbIds.h"

namespace {

// Copies a device's HidP capabilities into one TDeviceCaps and turns that copy into text.
// ReadDeviceCaps is the step that talks to the device; CapsSummaryText and UsesReportIds work from
// the filled structure alone. The report type is an index throughout, 0 input, 1 output and 2
// feature, so the names here, the count arrays and the Buttons and Values lists must keep the same
// order.
constexpr const char* ReportTypeNames[] = {"Input", "Output", "Feature"};

std::string UsageRange(USAGE Page, bool IsRange, const HIDP_RANGE& Range, const HIDP_NOT_RANGE& NotRange) {
  // Range and NotRange share storage in the HidP records, and IsRange tells which of them holds
  // meaning. A single usage is therefore read through NotRange only.
  if (!IsRange) return UsagePageText(Page) + ": " + UsageText(Page, NotRange.Usage);
  return UsagePageText(Page) + ": " + UsageText(Page, Range.UsageMin) + " .. " + UsageText(Page, Range.UsageMax);
}

std::string DataIndices(bool IsRange, const HIDP_RANGE& Range, const HIDP_NOT_RANGE& NotRange) {
  if (!IsRange) return "data index " + std::to_string(NotRange.DataIndex);
  return "data indices " + std::to_string(Range.DataIndexMin) + ".." + std::to_string(Range.DataIndexMax);
}

std::string CollectionTypeText(unsigned Type) {
  static const char* const Types[] = {"Physical", "Application", "Logical", "Report", "Named Array", "Usage Switch", "Usage Modifier"};
  // Types past the end of the table are shown by number: 6 gives "Usage Modifier", 128 gives "type
  // 128".
  return Type < std::size(Types) ? Types[Type] : "type " + std::to_string(Type);
}

}  // namespace

TDeviceCaps ReadDeviceCaps(THidDevice& Device) {
  TDeviceCaps Result;
  Result.Caps = Device.Caps();
  const HIDP_CAPS& Caps = Result.Caps;
  const USHORT ButtonCounts[] = {Caps.NumberInputButtonCaps, Caps.NumberOutputButtonCaps, Caps.NumberFeatureButtonCaps};
  const USHORT ValueCounts[] = {Caps.NumberInputValueCaps, Caps.NumberOutputValueCaps, Caps.NumberFeatureValueCaps};
  // The report type is a setting of the device object, and the loop below changes it for each
  // pass. The caller's value is kept here and put back after the loop.
  const ULONG KeptType = Device.ReportTypeParam();
  for (ULONG Type = 0; Type < 3; ++Type) {
    Device.SetReportTypeParam(Type);
    // A count of 0 skips the call and leaves the list empty.
    if (USHORT Count = ButtonCounts[Type]) {
      Result.Buttons[Type].resize(Count);
      // The list was sized before the call to give it room to write. On failure Count becomes 0,
      // so the second resize empties the list instead of leaving blank records that would look
      // like capabilities.
      if (Device.GetButtonCaps(Result.Buttons[Type].data(), Count) != HIDP_STATUS_SUCCESS) Count = 0;
      Result.Buttons[Type].resize(Count);
    }
    if (USHORT Count = ValueCounts[Type]) {
      Result.Values[Type].resize(Count);
      if (Device.GetValueCaps(Result.Values[Type].data(), Count) != HIDP_STATUS_SUCCESS) Count = 0;
      Result.Values[Type].resize(Count);
    }
  }
  Device.SetReportTypeParam(KeptType);
  // Nodes are stored in index order, so a position in Links is the number that a capability's
  // LinkCollection and a node's Parent refer to.
  for (USHORT I = 0; I < Caps.NumberLinkCollectionNodes; ++I) Result.Links.push_back(Device.LinkCollectionNodes(I));
  return Result;
}

std::string CapsSummaryText(const TDeviceCaps& Device) {
  const HIDP_CAPS& Caps = Device.Caps;
  std::string Text = "Capabilities (HidP services):\n";
  Text += "  top-level collection  " + UsagePageText(Caps.UsagePage) + ": " + UsageText(Caps.UsagePage, Caps.Usage) + "\n";
  Text += "  report lengths        input " + std::to_string(Caps.InputReportByteLength) + ", output " +
          std::to_string(Caps.OutputReportByteLength) + ", feature " + std::to_string(Caps.FeatureReportByteLength) +
          " bytes (report ID byte included)\n";
  const USHORT Indices[] = {Caps.NumberInputDataIndices, Caps.NumberOutputDataIndices, Caps.NumberFeatureDataIndices};
  for (int Type = 0; Type < 3; ++Type) {
    Text += "  " + std::string(ReportTypeNames[Type]) + ": " + std::to_string(Device.Buttons[Type].size()) +
            " button caps, " + std::to_string(Device.Values[Type].size()) + " value caps, " +
            std::to_string(Indices[Type]) + " data indices\n";
    // A button line reads, for instance, "button  report 1  ...  (data indices 0..7, link
    // collection 0)", with the usage text in the middle.
    for (const HIDP_BUTTON_CAPS& Button : Device.Buttons[Type]) {
      Text += "    button  report " + std::to_string(Button.ReportID) + "  " +
              UsageRange(Button.UsagePage, Button.IsRange, Button.Range, Button.NotRange) + "  (" +
              DataIndices(Button.IsRange, Button.Range, Button.NotRange) + ", link collection " +
              std::to_string(Button.LinkCollection) + ")\n";
    }
    for (const HIDP_VALUE_CAPS& Value : Device.Values[Type]) {
      Text += "    value   report " + std::to_string(Value.ReportID) + "  " +
              UsageRange(Value.UsagePage, Value.IsRange, Value.Range, Value.NotRange) + "  " +
              std::to_string(Value.BitSize) + " bits x " + std::to_string(Value.ReportCount) + ", logical " +
              std::to_string(Value.LogicalMin) + ".." + std::to_string(Value.LogicalMax);
      // In a HID descriptor, physical limits of 0 and 0 mean that none were declared, so nothing
      // is printed. One limit other than 0 is enough to print both, as with 0..100.
      if (Value.PhysicalMin != 0 || Value.PhysicalMax != 0)
        Text += ", physical " + std::to_string(Value.PhysicalMin) + ".." + std::to_string(Value.PhysicalMax);
      // Units of 0 means the value has no unit, and the exponent is then left out too. The cast
      // hands the unsigned UnitsExp field on as a signed number.
      if (Value.Units != 0)
        Text += ", unit " + UnitText(Value.Units) + " x10^" + std::to_string(UnitExponent(static_cast<int32_t>(Value.UnitsExp)));
      Text += "  (" + DataIndices(Value.IsRange, Value.Range, Value.NotRange) + ", link collection " +
              std::to_string(Value.LinkCollection) + ")\n";
    }
  }
  Text += "  link collections      " + std::to_string(Device.Links.size()) + "\n";
  for (std::size_t I = 0; I < Device.Links.size(); ++I) {
    const HIDP_LINK_COLLECTION_NODE& Node = Device.Links[I];
    // Node 0 is the top-level collection itself. It has no parent, so the parent number is printed
    // from node 1 on.
    Text += "    " + std::to_string(I) + "  " + CollectionTypeText(Node.CollectionType) + "  " +
            UsagePageText(Node.LinkUsagePage) + ": " + UsageText(Node.LinkUsagePage, Node.LinkUsage) +
            (I == 0 ? std::string() : "  (parent " + std::to_string(Node.Parent) + ")") + "\n";
  }
  return Text;
}

// Stops at the first ID other than 0, in button or value capabilities of any report type. A device
// without capabilities gives false.
bool UsesReportIds(const TDeviceCaps& Caps) {
  for (std::size_t Type = 0; Type < Caps.Buttons.size(); ++Type) {
    for (const HIDP_BUTTON_CAPS& Button : Caps.Buttons[Type])
      if (Button.ReportID != 0) return true;
    for (const HIDP_VALUE_CAPS& Value : Caps.Values[Type])
      if (Value.ReportID != 0) return true;
  }
  return false;
}
