// app/cli/ListCommand.cpp - list: every HID interface with its IDs, usage, strings and report lengths.
#include <string>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UsbIds.h"

namespace {

void Print(std::FILE* Out, const std::string& Text) { std::fputs(Text.c_str(), Out); }

std::string JsonOrNull(const std::string& Text) { return Text.empty() ? "null" : JsonString(Text); }

// The text form: every string that comes from a device or a file goes through TerminalText, so
// what a device calls itself cannot drive the terminal.
void PrintText(std::FILE* Out, const std::vector<TDeviceEntry>& Entries) {
  if (Entries.empty()) Print(Out, "No HID devices.\n");
  int Number = 0;
  for (const TDeviceEntry& Entry : Entries) {
    const std::string Vendor = TerminalText(UsbIds().VendorName(Entry.VendorID));
    const std::string Product = TerminalText(UsbIds().ProductName(Entry.VendorID, Entry.ProductID));
    std::string Text = "#" + std::to_string(++Number) + "  " + HexNumber(Entry.VendorID, 4) + ":" +
                       HexNumber(Entry.ProductID, 4) + "  " +
                       (Entry.Product.empty() ? "(no product string)" : TerminalText(Entry.Product)) + "\n";
    // The path and the system's error text are the system's own, and a path is copied as printed.
    Text += "    path          " + Entry.Path + "\n";
    if (!Entry.OpenError.empty()) Text += "    cannot open   " + Entry.OpenError + "\n";
    Text += "    release       " + HexNumber(Entry.Release, 4) + "\n";
    Text += "    usage         " + HexNumber(Entry.UsagePage, 4) + ":" + HexNumber(Entry.Usage, 4) + "  " +
            TerminalText(UsagePageText(Entry.UsagePage) + ": " + UsageText(Entry.UsagePage, Entry.Usage)) + "\n";
    if (Entry.OpenError.empty()) {
      Text += "    manufacturer  " + TerminalText(Entry.Manufacturer) + "\n";
      Text += "    serial        " + TerminalText(Entry.Serial) + "\n";
      Text += "    reports       input " + std::to_string(Entry.InputReportLength) + ", output " +
              std::to_string(Entry.OutputReportLength) + ", feature " + std::to_string(Entry.FeatureReportLength) +
              " bytes (report ID byte included)\n";
    }
    if (!Vendor.empty()) Text += "    usb.ids       " + Vendor + (Product.empty() ? "" : " / " + Product) + "\n";
    Print(Out, Text);
  }
}

void PrintJson(std::FILE* Out, const std::vector<TDeviceEntry>& Entries) {
  std::string Json = "[";
  int Number = 0;
  for (const TDeviceEntry& Entry : Entries) {
    Json += Number ? ",\n  {" : "\n  {";
    Json += "\"index\": " + std::to_string(++Number);
    Json += ", \"path\": " + JsonString(Entry.Path);
    Json += ", \"vendor_id\": " + std::to_string(Entry.VendorID);
    Json += ", \"product_id\": " + std::to_string(Entry.ProductID);
    Json += ", \"release\": " + std::to_string(Entry.Release);
    Json += ", \"usage_page\": " + std::to_string(Entry.UsagePage);
    Json += ", \"usage\": " + std::to_string(Entry.Usage);
    Json += ", \"product\": " + JsonString(Entry.Product);
    Json += ", \"manufacturer\": " + JsonString(Entry.Manufacturer);
    Json += ", \"serial\": " + JsonString(Entry.Serial);
    Json += ", \"input_report_length\": " + std::to_string(Entry.InputReportLength);
    Json += ", \"output_report_length\": " + std::to_string(Entry.OutputReportLength);
    Json += ", \"feature_report_length\": " + std::to_string(Entry.FeatureReportLength);
    Json += ", \"vendor_name\": " + JsonOrNull(UsbIds().VendorName(Entry.VendorID));
    Json += ", \"product_name\": " + JsonOrNull(UsbIds().ProductName(Entry.VendorID, Entry.ProductID));
    Json += ", \"usage_page_name\": " + JsonOrNull(KnownUsagePageName(Entry.UsagePage));
    Json += ", \"usage_name\": " + JsonOrNull(KnownUsageName(Entry.UsagePage, Entry.Usage));
    Json += ", \"open_error\": " + JsonOrNull(Entry.OpenError);
    Json += "}";
  }
  Json += Entries.empty() ? "]\n" : "\n]\n";
  Print(Out, Json);
}

}  // namespace

int RunList(TCliSession& Session, const TCliCommand& Command, std::FILE* Out) {
  const std::vector<TDeviceEntry> Entries = Session.Devices();
  if (Command.Json)
    PrintJson(Out, Entries);
  else
    PrintText(Out, Entries);
  return 0;
}
