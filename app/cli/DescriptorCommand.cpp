// app/cli/DescriptorCommand.cpp - descriptor: the report descriptor item by item, then the caps.
#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/DeviceCaps.h"
#include "app/cli/DeviceOrigin.h"
#include "app/cli/ReportDescriptor.h"
#include "app/cli/TextFormat.h"
#include "rtl/Utf16.h"

int RunDescriptor(TCliSession& Session, const TCliCommand& Command, std::FILE* Out) {
  THidDevice& Device = Session.CheckOut(Command.Device);
  const TDeviceOrigin Origin = DeviceOrigin(Device);
  if (Command.Raw) {
    if (Origin.Descriptor.empty()) throw ECliError("no report descriptor: " + Origin.Error);
    std::fputs((HexBytes(Origin.Descriptor) + "\n").c_str(), Out);
    return 0;
  }
  const HIDD_ATTRIBUTES& Attributes = Device.Attributes();
  std::string Text = "Report descriptor of " + HexNumber(Attributes.VendorID, 4) + ":" +
                     HexNumber(Attributes.ProductID, 4) + " " + Utf16ToUtf8(Device.ProductName());
  if (Origin.Descriptor.empty()) {
    Text += ": not available (" + Origin.Error + ")\n";
  } else {
    Text += ", " + std::to_string(Origin.Descriptor.size()) + " bytes" +
            (Origin.Rebuilt ? " (rebuilt from the HidP capabilities: the same reports, not the device's own bytes)" : "") + ":\n";
    const TDecodedDescriptor Decoded = DecodeReportDescriptor(Origin.Descriptor);
    for (const TDescriptorLine& Line : Decoded.Lines) Text += FormatDescriptorLine(Line) + "\n";
    if (!Decoded.Error.empty()) Text += "Error: " + Decoded.Error + "\n";
  }
  Text += "\n" + CapsSummaryText(ReadDeviceCaps(Device));
  std::fputs(Text.c_str(), Out);
  return 0;
}
