// app/cli/DescriptorJson.cpp - a report descriptor and its capabilities as JSON.
#include "app/cli/DescriptorJson.h"

#include "app/cli/ReportDescriptor.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UsbIds.h"

namespace {

// Value is inserted as it stands and must already be JSON: text goes through JsonString first. Key
// is not escaped.
std::string Member(const char* Key, const std::string& Value) { return "\"" + std::string(Key) + "\": " + Value; }
// long long holds the signed and unsigned 32-bit fields alike, so logical minimums keep their sign
// and units do not turn negative.
std::string Number(long long Value) { return std::to_string(Value); }
std::string Bool(bool Value) { return Value ? "true" : "false"; }

// The members that buttons and values share, without braces, so that the caller can put them
// between its own. IsRange decides which of Range and NotRange is read; a range gives its first
// and last usage and data index but no usage name.
std::string UsageMembers(USAGE Page, bool IsRange, const HIDP_RANGE& Range, const HIDP_NOT_RANGE& NotRange) {
  std::string Json = Member("usage_page", Number(Page));
  if (IsRange)
    Json += ", " + Member("usage_min", Number(Range.UsageMin)) + ", " + Member("usage_max", Number(Range.UsageMax)) +
            ", " + Member("data_index_min", Number(Range.DataIndexMin)) + ", " +
            Member("data_index_max", Number(Range.DataIndexMax));
  else
    Json += ", " + Member("usage", Number(NotRange.Usage)) + ", " +
            Member("usage_name", JsonString(UsageText(Page, NotRange.Usage))) + ", " +
            Member("data_index", Number(NotRange.DataIndex));
  return Json + ", " + Member("usage_page_name", JsonString(UsagePageText(Page)));
}

}  // namespace

// Gives one complete object, braces included. Every list is written even when it is empty, so a
// reader finds the same keys for each device.
std::string CapsJson(const TDeviceCaps& Caps) {
  const HIDP_CAPS& Top = Caps.Caps;
  std::string Json = "{" + Member("usage_page", Number(Top.UsagePage)) + ", " + Member("usage", Number(Top.Usage)) +
                     ", " + Member("input_report_length", Number(Top.InputReportByteLength)) + ", " +
                     Member("output_report_length", Number(Top.OutputReportByteLength)) + ", " +
                     Member("feature_report_length", Number(Top.FeatureReportByteLength));
  // In the order of the indices of Buttons and Values: 0 input, 1 output, 2 feature.
  const char* const Types[] = {"input", "output", "feature"};
  for (std::size_t Type = 0; Type < 3; ++Type) {
    Json += ", \"" + std::string(Types[Type]) + "\": {\"buttons\": [";
    bool First = true;
    for (const HIDP_BUTTON_CAPS& Button : Caps.Buttons[Type]) {
      Json += std::string(First ? "" : ", ") + "{" + Member("report_id", Number(Button.ReportID)) + ", " +
              UsageMembers(Button.UsagePage, Button.IsRange, Button.Range, Button.NotRange) + ", " +
              Member("link_collection", Number(Button.LinkCollection)) + "}";
      First = false;
    }
    Json += "], \"values\": [";
    // Set again because the values are a list of their own; otherwise a type that has buttons
    // would begin its values with a comma.
    First = true;
    for (const HIDP_VALUE_CAPS& Value : Caps.Values[Type]) {
      Json += std::string(First ? "" : ", ") + "{" + Member("report_id", Number(Value.ReportID)) + ", " +
              UsageMembers(Value.UsagePage, Value.IsRange, Value.Range, Value.NotRange) + ", " +
              Member("bit_size", Number(Value.BitSize)) + ", " + Member("report_count", Number(Value.ReportCount)) +
              ", " + Member("logical_min", Number(Value.LogicalMin)) + ", " +
              Member("logical_max", Number(Value.LogicalMax)) + ", " + Member("physical_min", Number(Value.PhysicalMin)) +
              ", " + Member("physical_max", Number(Value.PhysicalMax)) + ", " + Member("units", Number(Value.Units)) +
              ", " + Member("units_exp", Number(Value.UnitsExp)) + ", " + Member("absolute", Bool(Value.IsAbsolute)) +
              ", " + Member("has_null", Bool(Value.HasNull)) + ", " +
              Member("link_collection", Number(Value.LinkCollection)) + "}";
      First = false;
    }
    Json += "]}";
  }
  Json += ", \"link_collections\": [";
  for (std::size_t I = 0; I < Caps.Links.size(); ++I) {
    const HIDP_LINK_COLLECTION_NODE& Node = Caps.Links[I];
    // The index is written out because the link_collection of a button or value, and the parent of
    // another node, refer to it.
    Json += std::string(I ? ", " : "") + "{" + Member("index", Number(static_cast<long long>(I))) + ", " +
            Member("collection_type", Number(Node.CollectionType)) + ", " +
            Member("usage_page", Number(Node.LinkUsagePage)) + ", " + Member("usage", Number(Node.LinkUsage)) + ", " +
            Member("parent", Number(Node.Parent)) + "}";
  }
  return Json + "]}";
}

// Gives members without the enclosing braces, so the result is valid JSON only inside an object
// that the caller opens and closes.
std::string DescriptorJsonMembers(std::span<const uint8_t> Descriptor, const std::vector<TDeviceCaps>& Collections,
                                  const std::string& CapsError) {
  const TDecodedDescriptor Decoded = DecodeReportDescriptor(Descriptor);
  std::string Json = Member("descriptor", JsonHexString(Descriptor)) + ", \"items\": [";
  // The decoded lines are listed whether or not the decoding ended in an error, which is given
  // separately below.
  for (std::size_t I = 0; I < Decoded.Lines.size(); ++I) {
    const TDescriptorLine& Line = Decoded.Lines[I];
    Json += std::string(I ? ", " : "") + "{" + Member("offset", Number(static_cast<long long>(Line.Offset))) + ", " +
            Member("bytes", JsonHexString(Line.Bytes)) + ", " + Member("depth", Number(Line.Depth)) + ", " +
            Member("text", JsonString(Line.Text)) + "}";
  }
  Json += "], ";
  std::string Error = Decoded.Error;
  // Both errors can be present and are joined with "; ". The brackets around the second part
  // matter: they make it a std::string before the separator, a plain character pointer, is added.
  if (!CapsError.empty()) Error += (Error.empty() ? "" : "; ") + ("the HidP services refuse it: " + CapsError);
  // The key is present either way: a bare null when nothing went wrong, otherwise a quoted string.
  Json += Member("error", Error.empty() ? "null" : JsonString(Error)) + ", \"collections\": [";
  for (std::size_t I = 0; I < Collections.size(); ++I) Json += (I ? ", " : "") + CapsJson(Collections[I]);
  return Json + "]";
}
