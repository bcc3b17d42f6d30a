// feature-report: a feature report round trip with the HID parser's usage operations.
//
//   feature-report [--simulate] [--value N] [VID:PID]     (default 04d8:fe12)
//
// Finds the device's first value in its feature reports (HidP value capabilities), reads the
// feature report that carries it and takes the value out with GetUsageValue, puts a value in with
// SetUsageValue (--value N, else the same value again, so that a real device keeps its setting),
// sends the report with SetFeature and reads it back. With --simulate (Linux) the device is a
// simulated one whose feature report 1 holds a 16-bit setting (usage FF00:0020, 0..1000) and an
// 8-bit one (usage FF00:0021).
#include <cstdio>
#include <vector>

#include "ExampleSupport.h"

namespace {

// Vendor-defined collection with feature report 1: a 16-bit value (usage 0x20, 0..1000) and an
// 8-bit value (usage 0x21, 0..255): four bytes with the report ID.
const std::vector<uint8_t> SettingsDescriptor = {
    0x06, 0x00, 0xFF,  // Usage Page (Vendor Defined 0xFF00)
    0x09, 0x01,        // Usage (0x01)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x09, 0x20,        //   Usage (0x20)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xE8, 0x03,  //   Logical Maximum (1000)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0x09, 0x21,        //   Usage (0x21)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// The value of the usage that the device's parameters name, from Report; false with the status.
bool ReadValue(THidDevice& Device, std::vector<uint8_t>& Report, ULONG& Value) {
  const NTSTATUS Status = Device.GetUsageValue(Value, Report);
  if (Status != HIDP_STATUS_SUCCESS) {
    std::fprintf(stderr, "GetUsageValue: status 0x%08lx\n", static_cast<unsigned long>(Status));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const example::TArguments Args =
      example::ParseArguments(argc, argv, "[--simulate] [--value N] [VID:PID]", true);
  example::TDevices Devices(Args.Simulate);

#ifndef _WIN32
  if (Devices.Simulated()) {
    sim::DeviceSpec Spec;
    Spec.VendorID = 0x04D8;
    Spec.ProductID = 0xFE12;
    Spec.Manufacturer = u"Marvik Labs";
    Spec.Product = u"Marvik HID Settings Board";
    Spec.ReportDescriptor = SettingsDescriptor;
    Spec.FeatureReports[1] = {0x01, 0x2C, 0x01, 0x07};  // setting 300, second setting 7
    sim::Bus::Instance().Plug(Spec);
  }
#endif

  THidDeviceController Controller(nullptr);
  example::ProcessMessages();  // the first scan

  THidDevice* Device = nullptr;
  if (!Controller.CheckOutByID(Device, Args.Vid, Args.Pid)) {
    std::fprintf(stderr, "no HID device %04x:%04x that is free to check out\n", Args.Vid, Args.Pid);
    return 1;
  }
  int Result = 1;
  [&] {
    const HIDP_CAPS Caps = Device->Caps();
    std::printf("%s: feature reports of %u bytes, %u value capabilities\n", example::Describe(*Device).c_str(),
                Caps.FeatureReportByteLength, Caps.NumberFeatureValueCaps);
    if (Caps.FeatureReportByteLength == 0 || Caps.NumberFeatureValueCaps == 0) {
      std::fprintf(stderr, "the device has no value in a feature report\n");
      return;
    }

    // The parameters that the usage operations use: report type, usage page, link collection, usage.
    Device->SetReportTypeParam(HidP_Feature);
    std::vector<HIDP_VALUE_CAPS> ValueCaps(Caps.NumberFeatureValueCaps);
    USHORT Count = static_cast<USHORT>(ValueCaps.size());
    if (Device->GetValueCaps(ValueCaps.data(), Count) != HIDP_STATUS_SUCCESS || Count == 0) {
      std::fprintf(stderr, "GetValueCaps failed\n");
      return;
    }
    // The value capabilities come in the parser's order; take the first usage of the lowest data index.
    const HIDP_VALUE_CAPS* Cap = &ValueCaps[0];
    for (USHORT I = 1; I < Count; ++I)
      if (ValueCaps[I].NotRange.DataIndex < Cap->NotRange.DataIndex) Cap = &ValueCaps[I];
    const USAGE Usage = Cap->IsRange ? Cap->Range.UsageMin : Cap->NotRange.Usage;
    Device->SetUsagePageParam(Cap->UsagePage);
    Device->SetLinkCollectionParam(Cap->LinkCollection);
    Device->SetUsageParam(Usage);
    std::printf("value: report %u, usage %04x:%04x, %u bits, logical %ld..%ld\n", Cap->ReportID, Cap->UsagePage,
                Usage, Cap->BitSize, static_cast<long>(Cap->LogicalMin), static_cast<long>(Cap->LogicalMax));

    // The whole report, report ID first.
    std::vector<uint8_t> Report(Caps.FeatureReportByteLength);
    Report[0] = Cap->ReportID;
    ULONG Value = 0;
    if (!Device->GetFeature(Report) || !ReadValue(*Device, Report, Value)) {
      std::fprintf(stderr, "the feature report cannot be read\n");
      return;
    }
    std::printf("read: %lu\n", static_cast<unsigned long>(Value));

    const ULONG NewValue = Args.HasValue ? static_cast<ULONG>(Args.Value) : Value;
    const NTSTATUS Status = Device->SetUsageValue(NewValue, Report);
    if (Status != HIDP_STATUS_SUCCESS) {
      std::fprintf(stderr, "SetUsageValue: status 0x%08lx\n", static_cast<unsigned long>(Status));
      return;
    }
    if (!Device->SetFeature(Report)) {
      std::fprintf(stderr, "the device refused the feature report\n");
      return;
    }
    std::printf("wrote: %lu\n", static_cast<unsigned long>(NewValue));

    std::vector<uint8_t> Back(Caps.FeatureReportByteLength);
    Back[0] = Cap->ReportID;
    ULONG BackValue = 0;
    if (!Device->GetFeature(Back) || !ReadValue(*Device, Back, BackValue)) {
      std::fprintf(stderr, "the feature report cannot be read back\n");
      return;
    }
    std::printf("read back: %lu\n", static_cast<unsigned long>(BackValue));
    Result = BackValue == NewValue ? 0 : 1;
  }();
  Controller.CheckIn(Device);
  return Result;
}
