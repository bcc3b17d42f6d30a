// app/cli/DescriptorCommand.cpp - descriptor: the report descriptor item by item, then the caps; of a
// device, or of the descriptors in a file.
#include <new>

#include "app/cli/BoundedFile.h"
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/DescriptorCaps.h"
#include "app/cli/DescriptorFile.h"
#include "app/cli/DescriptorJson.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/DeviceOrigin.h"
#include "app/cli/ReportDescriptor.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"

namespace {
// Declared ahead because RunDescriptor, which comes first, hands unopened interfaces to it.
int DescribeUnopened(const TDeviceEntry& Entry, const TCliCommand& Command, std::FILE* Out);
}

int RunDescriptor(TCliSession& Session, const TCliCommand& Command, std::FILE* Out) {
  // One list serves both the look for an unopened interface and the checkout, so both judge the
  // selector against the same devices. Selection.Unopened points into it.
  const std::vector<TDeviceEntry> Entries = Session.Devices();
  if (const TSelection Selection = SelectDevice(Command.Device, Entries); Selection.Unopened)
    return DescribeUnopened(*Selection.Unopened, Command, Out);
  THidDevice& Device = Session.CheckOut(Command.Device, Entries);
  const TDeviceOrigin Origin = DeviceOrigin(Device);
  if (Command.Raw) {
    // Raw output has no place for a reason, so a missing descriptor is an error with exit code 1.
    // The JSON and text forms state the reason in their output and return 0.
    if (Origin.Descriptor.empty()) throw ECliError("no report descriptor: " + Origin.Error);
    std::fputs((HexBytes(Origin.Descriptor) + "\n").c_str(), Out);
    return 0;
  }
  const HIDD_ATTRIBUTES& Attributes = Device.Attributes();
  if (Command.Json) {
    std::string Json = "{\"vendor_id\": " + std::to_string(Attributes.VendorID) +
                       ", \"product_id\": " + std::to_string(Attributes.ProductID) +
                       ", \"product_string\": " + JsonString(Utf16ToUtf8(Device.ProductName())) +
                       ", \"rebuilt\": " + (Origin.Rebuilt ? "true" : "false") + ", \"unavailable\": " +
                       (Origin.Descriptor.empty() ? JsonString(Origin.Error) : "null") +
                       ", \"open_error\": null, ";
    // The capabilities are read from the open device and not from the descriptor bytes, so they
    // are present even when the descriptor is unavailable. The one-element list stands for the
    // single collection this interface shows, and the empty last argument means no parser error.
    Json += DescriptorJsonMembers(Origin.Descriptor, {ReadDeviceCaps(Device)}, {}) + "}\n";
    std::fputs(Json.c_str(), Out);
    return 0;
  }
  std::string Text = "Report descriptor of " + HexNumber(Attributes.VendorID, 4) + ":" +
                     HexNumber(Attributes.ProductID, 4) + " " + TerminalText(Utf16ToUtf8(Device.ProductName()));
  if (Origin.Descriptor.empty()) {
    Text += ": not available (" + Origin.Error + ")\n";
  } else {
    Text += ", " + std::to_string(Origin.Descriptor.size()) + " bytes" +
            (Origin.Rebuilt ? " (rebuilt from the HidP capabilities: the same reports, not the device's own bytes)" : "") + ":\n";
    const TDecodedDescriptor Decoded = DecodeReportDescriptor(Origin.Descriptor);
    for (const TDescriptorLine& Line : Decoded.Lines) Text += FormatDescriptorLine(Line) + "\n";
    // A decoding fault is shown after the lines that did decode and does not change the exit code
    // here, unlike in DescribeUnopened and RunDescriptorFile.
    if (!Decoded.Error.empty()) Text += "Error: " + Decoded.Error + "\n";
  }
  Text += "\n" + CapsSummaryText(ReadDeviceCaps(Device));
  std::fputs(Text.c_str(), Out);
  return 0;
}

namespace {

// One descriptor of the file: its items up to the first fault that stops the decoding, the fault,
// then the capabilities when the parser takes it. False when a fault was found.
bool DescribeBytes(const std::vector<uint8_t>& Descriptor, std::string& Text) {
  // Two independent readers judge the same bytes: the decoder gives the item lines, the parser the
  // capabilities. Either may find a fault the other does not, so a decoding error does not end the
  // function, and the capabilities still follow if the parser accepts the bytes.
  const TDecodedDescriptor Decoded = DecodeReportDescriptor(Descriptor);
  for (const TDescriptorLine& Line : Decoded.Lines) Text += FormatDescriptorLine(Line) + "\n";
  if (!Decoded.Error.empty()) Text += "Error: " + Decoded.Error + "\n";
  const TDescriptorCaps Caps = DescriptorCaps(Descriptor);
  if (!Caps.Error.empty()) {
    Text += "Error: the HidP services refuse it: " + Caps.Error + "\n";
    // A refused descriptor has no collections to show, so the answer is false whatever the decoder
    // said.
    return false;
  }
  for (std::size_t I = 0; I < Caps.Collections.size(); ++I) {
    // A heading such as "Top-level collection 2 of 3:" appears only when there are several; with
    // one, the summary follows after a blank line.
    if (Caps.Collections.size() > 1)
      Text += "\nTop-level collection " + std::to_string(I + 1) + " of " + std::to_string(Caps.Collections.size()) + ":";
    Text += "\n" + CapsSummaryText(Caps.Collections[I]);
  }
  return Decoded.Error.empty();
}

std::string DeviceHeading(const TRecording& Device) {
  return "D: " + std::to_string(Device.Number) + ", " + HexNumber(Device.VendorID, 4) + ":" +
         HexNumber(Device.ProductID, 4) + " " + TerminalText(Device.Name);
}

// An interface that cannot be opened: the descriptor the system keeps of it (its hidraw node's, on
// Linux), decoded with the parser's verdict, or its capabilities where the parser takes it. 1 when
// it cannot be had, or does not decode and parse whole (which is often why the device cannot be
// opened).
int DescribeUnopened(const TDeviceEntry& Entry, const TCliCommand& Command, std::FILE* Out) {
  const TDeviceOrigin Origin = UnopenedOrigin(Entry);
  if (Origin.Descriptor.empty())
    throw ECliError("the HID device " + Command.Device.Text + " cannot be opened: " + Entry.OpenError +
                    "; nor is its report descriptor available: " + Origin.Error);
  // Raw only passes the bytes on, so it returns 0 without asking whether they decode or parse.
  if (Command.Raw) {
    std::fputs((HexBytes(Origin.Descriptor) + "\n").c_str(), Out);
    return 0;
  }
  const TDescriptorCaps Caps = DescriptorCaps(Origin.Descriptor);
  if (Command.Json) {
    const std::string Json =
        "{\"vendor_id\": " + std::to_string(Entry.VendorID) +
        ", \"product_id\": " + std::to_string(Entry.ProductID) +
        ", \"product_string\": " + JsonString(Entry.Product) +
        ", \"rebuilt\": false, \"unavailable\": null, \"open_error\": " + JsonString(Entry.OpenError) + ", " +
        DescriptorJsonMembers(Origin.Descriptor, Caps.Collections, Caps.Error) + "}\n";
    std::fputs(Json.c_str(), Out);
    // The JSON form applies the same rule as DescribeBytes: 0 only when both the parser and the
    // decoder are content. The decoder runs just for this verdict, and only if the parser found no
    // fault.
    return Caps.Error.empty() && DecodeReportDescriptor(Origin.Descriptor).Error.empty() ? 0 : 1;
  }
  std::string Text = "Report descriptor of " + HexNumber(Entry.VendorID, 4) + ":" +
                     HexNumber(Entry.ProductID, 4) +
                     (Entry.Product.empty() ? "" : " " + TerminalText(Entry.Product)) + ", " +
                     std::to_string(Origin.Descriptor.size()) +
                     " bytes; the device cannot be opened: " + Entry.OpenError + "\n";
  // DescribeBytes appends to Text, so the heading has to be in it already.
  const bool Whole = DescribeBytes(Origin.Descriptor, Text);
  std::fputs(Text.c_str(), Out);
  return Whole ? 0 : 1;
}

}  // namespace

int RunDescriptorFile(const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  TDescriptorFile File;
  // The block covers reading the file and splitting it into descriptors, where its size decides
  // how much memory is needed. An ECliError thrown inside passes through unchanged.
  try {
    const TBoundedFile Content = ReadBoundedFile(Command.File, MaxInputFileBytes, "descriptor file");
    if (!Content.Error.empty()) throw ECliError(Content.Error, 2);
    File = ReadDescriptorFile(Content.Bytes);
  } catch (const std::bad_alloc&) {
    throw ECliError("not enough memory to read " + Command.File, 2);
  }
  if (!File.Error.empty()) {
    // The names are picked by the numeric value of File.Kind, so their order has to follow that of
    // TDescriptorFileKind, and a new kind needs its name here.
    const char* const Kinds[] = {"a recording", "hex text", "raw bytes", "UTF-16 text"};
    throw ECliError(Command.File + " (" + Kinds[static_cast<int>(File.Kind)] + "): " + File.Error, 2);
  }
  // Notices go to Notes, which keeps Out free for the hex or JSON that scripts read.
  for (const std::string& Notice : File.Notices)
    std::fprintf(Notes, "marvik-hid-tester: %s: %s\n", Command.File.c_str(), Notice.c_str());
  const bool Recording = File.Kind == TDescriptorFileKind::Recording;
  std::string Text;
  bool Whole = true;
  for (std::size_t I = 0; I < File.Devices.size(); ++I) {
    const TRecording& Device = File.Devices[I];
    if (Command.Json) {
      const TDescriptorCaps Caps = DescriptorCaps(Device.Descriptor);
      const TDecodedDescriptor Decoded = DecodeReportDescriptor(Device.Descriptor);
      Whole = Whole && Caps.Error.empty() && Decoded.Error.empty();
      // The first device opens the array, later ones put a comma before their object, and the last
      // one closes it below. A file with a single descriptor still gives an array, of one object.
      Text += std::string(I ? ",\n  {" : "[\n  {");
      // Only a recording carries a number, IDs and a name for its devices; for the other kinds the
      // object holds just the descriptor's members.
      if (Recording)
        Text += "\"device\": " + std::to_string(Device.Number) + ", \"vendor_id\": " + std::to_string(Device.VendorID) +
                ", \"product_id\": " + std::to_string(Device.ProductID) + ", \"name\": " + JsonString(Device.Name) + ", ";
      Text += DescriptorJsonMembers(Device.Descriptor, Caps.Collections, Caps.Error) + "}";
      if (I + 1 == File.Devices.size()) Text += "\n]\n";
      continue;
    }
    if (Command.Raw) {
      // With several devices a "#" line tells whose hex follows; a single descriptor prints as
      // bare hex. Raw leaves Whole true, so it returns 0 here too.
      if (File.Devices.size() > 1) Text += "# " + DeviceHeading(Device) + "\n";
      Text += HexBytes(Device.Descriptor) + "\n";
      continue;
    }
    if (I > 0) Text += "\n";
    Text += "Report descriptor " +
            (Recording ? "of " + DeviceHeading(Device) : "in " + TerminalText(Command.File)) + ", " +
            std::to_string(Device.Descriptor.size()) + " bytes:\n";
    // DescribeBytes stands on the left of && so that it runs for every device. The other way
    // round, the first fault would keep all later descriptors out of the text.
    Whole = DescribeBytes(Device.Descriptor, Text) && Whole;
  }
  std::fputs(Text.c_str(), Out);
  return Whole ? 0 : 1;
}
