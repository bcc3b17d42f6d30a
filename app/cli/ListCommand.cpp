// app/cli/ListCommand.cpp - list: every HID interface with its IDs, usage, strings and report lengths.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/TextFormat.h"
#include "app/cli/UsbIds.h"

namespace {

// Prints the HID interfaces that pass the command's filters, as a detailed text block, a brief
// line or JSON. RunList takes the session's device list once, keeps the matching entries with
// their numbers and hands them to one of the printers. With the watch option it goes to Watch
// instead, which compares successive device lists by path and prints the differences as events.
// Results go to Out, while the watch's own notice goes to Notes, so that the results can be piped
// on alone.
void Print(std::FILE* Out, const std::string& Text) { std::fputs(Text.c_str(), Out); }

// Turns a missing name into a bare null, while fields written with JsonString directly keep an
// empty string as "".
std::string JsonOrNull(const std::string& Text) { return Text.empty() ? "null" : JsonString(Text); }

// The text form: every string that comes from a device or a file goes through TerminalText, so
// what a device calls itself cannot drive the terminal.
void PrintText(std::FILE* Out, const std::vector<std::pair<int, const TDeviceEntry*>>& Entries) {
  // No return is needed here: the loop below has nothing to go through.
  if (Entries.empty()) Print(Out, "No HID devices.\n");
  for (const auto& [Number, EntryPointer] : Entries) {
    const TDeviceEntry& Entry = *EntryPointer;
    const std::string Vendor = TerminalText(UsbIds().VendorName(Entry.VendorID));
    const std::string Product = TerminalText(UsbIds().ProductName(Entry.VendorID, Entry.ProductID));
    std::string Text = "#" + std::to_string(Number) + "  " + HexNumber(Entry.VendorID, 4) + ":" +
                       HexNumber(Entry.ProductID, 4) + "  " +
                       (Entry.Product.empty() ? "(no product string)" : TerminalText(Entry.Product)) + "\n";
    // The path and the system's error text are the system's own, and a path is copied as printed.
    Text += "    path          " + Entry.Path + "\n";
    // OpenError doubles as the flag for an interface that could not be opened; its strings and
    // report lengths are then left out further down.
    if (!Entry.OpenError.empty()) Text += "    cannot open   " + Entry.OpenError + "\n";
    Text += "    release       " + HexNumber(Entry.Release, 4) + "\n";
    // A negative interface number means there is none to show. The JSON form writes the number as
    // it is.
    Text += "    bus           " + std::string(BusName(Entry.Bus)) +
            (Entry.InterfaceNumber >= 0 ? ", interface " + std::to_string(Entry.InterfaceNumber) : std::string()) + "\n";
    Text += "    usage         " + HexNumber(Entry.UsagePage, 4) + ":" + HexNumber(Entry.Usage, 4) + "  " +
            TerminalText(UsagePageText(Entry.UsagePage) + ": " + UsageText(Entry.UsagePage, Entry.Usage)) + "\n";
    if (Entry.OpenError.empty()) {
      Text += "    manufacturer  " + TerminalText(Entry.Manufacturer) + "\n";
      Text += "    serial        " + TerminalText(Entry.Serial) + "\n";
      Text += "    reports       input " + std::to_string(Entry.InputReportLength) + ", output " +
              std::to_string(Entry.OutputReportLength) + ", feature " + std::to_string(Entry.FeatureReportLength) +
              " bytes (report ID byte included)\n";
    }
    // The product name appears only beside a known vendor name; without a vendor the whole line is
    // left out.
    if (!Vendor.empty()) Text += "    usb.ids       " + Vendor + (Product.empty() ? "" : " / " + Product) + "\n";
    Print(Out, Text);
  }
}

// One interface as a JSON object, keys named as hidapi names them where it has them.
std::string JsonObject(const TDeviceEntry& Entry, int Number) {
  std::string Json = "{";
  // Numbers start at 1, so 0 stands for an entry without one, as Watch passes it, and the key is
  // left out.
  if (Number > 0) Json += "\"index\": " + std::to_string(Number) + ", ";
  Json += "\"path\": " + JsonString(Entry.Path);
  Json += ", \"vendor_id\": " + std::to_string(Entry.VendorID);
  Json += ", \"product_id\": " + std::to_string(Entry.ProductID);
  Json += ", \"serial_number\": " + JsonString(Entry.Serial);
  Json += ", \"release_number\": " + std::to_string(Entry.Release);
  Json += ", \"manufacturer_string\": " + JsonString(Entry.Manufacturer);
  Json += ", \"product_string\": " + JsonString(Entry.Product);
  Json += ", \"usage_page\": " + std::to_string(Entry.UsagePage);
  Json += ", \"usage\": " + std::to_string(Entry.Usage);
  Json += ", \"interface_number\": " + std::to_string(Entry.InterfaceNumber);
  Json += ", \"bus_type\": " + std::to_string(static_cast<int>(Entry.Bus));
  Json += ", \"bus_name\": " + JsonString(BusName(Entry.Bus));
  Json += ", \"input_report_length\": " + std::to_string(Entry.InputReportLength);
  Json += ", \"output_report_length\": " + std::to_string(Entry.OutputReportLength);
  Json += ", \"feature_report_length\": " + std::to_string(Entry.FeatureReportLength);
  // The names from here on are looked up in tables by ID, not read from the device, and are null
  // when unknown.
  Json += ", \"vendor_name\": " + JsonOrNull(UsbIds().VendorName(Entry.VendorID));
  Json += ", \"product_name\": " + JsonOrNull(UsbIds().ProductName(Entry.VendorID, Entry.ProductID));
  Json += ", \"usage_page_name\": " + JsonOrNull(KnownUsagePageName(Entry.UsagePage));
  Json += ", \"usage_name\": " + JsonOrNull(KnownUsageName(Entry.UsagePage, Entry.Usage));
  Json += ", \"open_error\": " + JsonOrNull(Entry.OpenError);
  return Json + "}";
}

void PrintJson(std::FILE* Out, const std::vector<std::pair<int, const TDeviceEntry*>>& Entries) {
  std::string Json = "[";
  // Json holds only the opening bracket before the first object, so a size above 1 means that a
  // comma is due.
  for (const auto& [Number, Entry] : Entries) Json += (Json.size() > 1 ? ",\n  " : "\n  ") + JsonObject(*Entry, Number);
  // With no entries the result is "[]" on one line; otherwise the closing bracket gets a line of
  // its own.
  Json += Entries.empty() ? "]\n" : "\n]\n";
  Print(Out, Json);
}

// One line per interface, as a lister of USB devices prints them.
std::string BriefLine(const TDeviceEntry& Entry, int Number) {
  std::string Line = (Number > 0 ? "#" + std::to_string(Number) + "  " : std::string()) + HexNumber(Entry.VendorID, 4) +
                     ":" + HexNumber(Entry.ProductID, 4) + "  " + HexNumber(Entry.UsagePage, 4) + ":" +
                     HexNumber(Entry.Usage, 4) + "  " + BusName(Entry.Bus);
  if (Entry.InterfaceNumber >= 0) Line += " if " + std::to_string(Entry.InterfaceNumber);
  // What the device calls itself comes first, then the name its IDs have in usb.ids, and "?" when
  // both are empty.
  const std::string Product = Entry.Product.empty() ? UsbIds().ProductName(Entry.VendorID, Entry.ProductID) : Entry.Product;
  const std::string Maker = Entry.Manufacturer.empty() ? UsbIds().VendorName(Entry.VendorID) : Entry.Manufacturer;
  Line += "  " + TerminalText(Maker.empty() ? "?" : Maker) + " " + TerminalText(Product.empty() ? "?" : Product);
  Line += "  (" + TerminalText(UsagePageText(Entry.UsagePage) + ": " + UsageText(Entry.UsagePage, Entry.Usage)) + ")";
  if (!Entry.OpenError.empty()) Line += "  [cannot open: " + Entry.OpenError + "]";
  return Line + "\n";
}

// A filter that was not given matches everything; those given must all match.
bool Wanted(const TCliCommand& Command, const TDeviceEntry& Entry) {
  return (!Command.VendorFilter || *Command.VendorFilter == Entry.VendorID) &&
         (!Command.ProductFilter || *Command.ProductFilter == Entry.ProductID) &&
         (!Command.UsagePageFilter || *Command.UsagePageFilter == Entry.UsagePage) &&
         (!Command.UsageFilter || *Command.UsageFilter == Entry.Usage);
}

// "2026-12-17T21:50:01.123Z": the time now, UTC, to the millisecond.
std::string TimeStamp() {
  const auto Now = std::chrono::system_clock::now();
  const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
  // Taken from the same clock reading as Seconds; a second reading could fall in the next second
  // and pair the wrong parts.
  const auto Millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000;
  std::tm Utc{};
#ifdef _WIN32
  // The two platforms' functions take the same arguments in opposite order.
  gmtime_s(&Utc, &Seconds);
#else
  gmtime_r(&Seconds, &Utc);
#endif
  char Text[96];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  std::snprintf(Text, sizeof Text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday,
                Utc.tm_hour, Utc.tm_min, Utc.tm_sec, static_cast<int>(Millis));
  return Text;
}

// list --watch: the interfaces present at the start, then every arrival and removal as the
// controller's device-change notification reports it, until Ctrl-C or --seconds.
int Watch(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  // The interfaces of the last scan, unfiltered: the filters apply only when an event is printed,
  // so the comparison sees the whole list.
  std::vector<TDeviceEntry> Known;
  // One time for every change that one scan found.
  std::string Stamp;
  const auto Event = [&](const char* What, const TDeviceEntry& Entry) {
    if (!Wanted(Command, Entry)) return;
    // One object per line instead of an array, since a watch has no last element to close an array
    // after.
    if (Command.Json)
      Print(Out, "{\"time\": \"" + Stamp + "\", \"event\": \"" + What + "\", \"device\": " + JsonObject(Entry, 0) + "}\n");
    else
      Print(Out, Stamp + "  " + What + "  " + BriefLine(Entry, 0));
    // Output to a pipe or file is buffered, so without this a reader would see events late.
    std::fflush(Out);
  };
  // Compares the new list with the last one in both directions: with A and B known and B and C
  // present now, it prints A as removed, then C as arrived. A notification that changes no path
  // prints nothing.
  const auto Rescan = [&] {
    Stamp = TimeStamp();
    std::vector<TDeviceEntry> Now = Session.Devices();
    const auto Has = [](const std::vector<TDeviceEntry>& In, const TDeviceEntry& Entry) {
      // The path alone identifies an interface; a change in its other fields is no event.
      return std::any_of(In.begin(), In.end(), [&](const TDeviceEntry& Other) { return Other.Path == Entry.Path; });
    };
    for (const TDeviceEntry& Entry : Known)
      if (!Has(Now, Entry)) Event("removed", Entry);
    for (const TDeviceEntry& Entry : Now)
      if (!Has(Known, Entry)) Event("arrived", Entry);
    // Only after both loops, which still need the old list.
    Known = std::move(Now);
  };
  // Rescan sets the stamp for its own events; the first listing needs one too, shared by all its
  // lines.
  Stamp = TimeStamp();
  for (const TDeviceEntry& Entry : Session.Devices()) {
    Event("present", Entry);
    Known.push_back(Entry);
  }
  // Rescan holds references to Known, Stamp and Event, which are locals here, so it must not be
  // called once this function has returned.
  const std::size_t Key = Session.AddOnDeviceChange(Rescan);
  std::fprintf(Notes, "marvik-hid-tester: watching for HID devices %s\n",
               Command.Seconds ? ("for " + std::to_string(*Command.Seconds) + " s (Ctrl-C ends it sooner)").c_str()
                               : "until Ctrl-C");
  std::fflush(Notes);
  Session.Run(Command.Seconds, {});
  // Takes the callback back before the locals it refers to go out of scope.
  Session.RemoveOnDeviceChange(Key);
  return 0;
}

}  // namespace

int RunList(TCliSession& Session, const TCliCommand& Command, std::FILE* Out, std::FILE* Notes) {
  if (Command.Watch) return Watch(Session, Command, Out, Notes);
  // Shown points into this vector, so it must stay alive and unchanged until printing is done.
  const std::vector<TDeviceEntry> Entries = Session.Devices();
  // Each keeps its number in the whole list, as #N selects it.
  std::vector<std::pair<int, const TDeviceEntry*>> Shown;
  // The number is the position before filtering: if only the first and fourth entries match, they
  // are shown as #1 and #4.
  for (std::size_t I = 0; I < Entries.size(); ++I)
    if (Wanted(Command, Entries[I])) Shown.emplace_back(static_cast<int>(I) + 1, &Entries[I]);
  // JSON wins when both it and the brief form are asked for.
  if (Command.Json)
    PrintJson(Out, Shown);
  else if (Command.Brief)
    for (const auto& [Number, Entry] : Shown) Print(Out, BriefLine(*Entry, Number));
  else
    PrintText(Out, Shown);
  // A list without matches counts as success too.
  return 0;
}
