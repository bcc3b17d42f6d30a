// read-reports: checks out one device and prints its input reports as text as they arrive.
//
//   read-reports [--simulate] [--seconds N] [VID:PID]     (default 04d8:fe12)
//
// The device reads its reports on a thread of its own while OnData is assigned and the device is
// checked out; each report is handed to the main thread, where OnData runs inside the loop. The
// handler gets the report ID and the bytes after it, valid only during the call.
#include <cctype>
#include <cstdio>
#include <string>

#include "ExampleSupport.h"

#ifndef _WIN32
#include "winapi/sim/SampleDevices.h"
#endif

namespace {

class TReader {
public:
  // Runs on the main thread while the read thread waits. It may use the device and the controller,
  // but must not check the device in or free it (see the threading rules).
  void Data(THidDevice*, uint8_t ReportID, const void* Data, uint16_t Size) {
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    std::string Text;
    for (uint16_t I = 0; I < Size && Bytes[I] != 0; ++I)
      Text += std::isprint(Bytes[I]) ? static_cast<char>(Bytes[I]) : '.';
    std::printf("report %u, %u bytes: %s\n", ReportID, Size, Text.c_str());
    std::fflush(stdout);
    ++Reports;
  }
  // A read that could not be started; the read thread tries again.
  void DataError(THidDevice*, uint32_t Error) { std::fprintf(stderr, "read error %u\n", Error); }
  void Unplug(THidDevice* HidDev) {
    std::printf("unplugged: %s\n", example::Describe(*HidDev).c_str());
    Unplugged = true;
  }

  int Reports = 0;
  bool Unplugged = false;
};

}  // namespace

int main(int argc, char** argv) {
  const example::TArguments Args =
      example::ParseArguments(argc, argv, "[--simulate] [--seconds N] [VID:PID]");
  example::TDevices Devices(Args.Simulate);

#ifndef _WIN32
  // The simulated demo board sends a line of text ten times a second.
  sim::ReportGenerator Generator;
  if (Devices.Simulated()) {
    const sim::DeviceId Board = sim::Bus::Instance().Plug(sim::WatchedDeviceSpec());
    Generator.Start({.Device = Board,
                     .RatePerSecond = 10,
                     .Payload = sim::GeneratorOptions::PayloadKind::Text,
                     .Text = "Hello from the simulated bus"});
  }
#endif

  THidDeviceController Controller(nullptr);
  example::ProcessMessages();  // the first scan

  THidDevice* Device = nullptr;
  if (!Controller.CheckOutByID(Device, Args.Vid, Args.Pid)) {
    std::fprintf(stderr, "no HID device %04x:%04x that is free to check out\n", Args.Vid, Args.Pid);
    return 1;
  }
  std::printf("reading %s\n", example::Describe(*Device).c_str());
  if (!Device->HasReadWriteAccess()) {
    std::fprintf(stderr, "the device can only be queried, not read (no read/write access)\n");
    Controller.CheckIn(Device);
    return 1;
  }

  TReader Reader;
  Device->SetOnDataError(MakeEvent<&TReader::DataError>(&Reader));
  Device->SetOnUnplug(MakeEvent<&TReader::Unplug>(&Reader));
  Device->SetOnData(MakeEvent<&TReader::Data>(&Reader));  // starts the read thread

  // Without --seconds the simulated run ends after five reports.
  const int Enough = Devices.Simulated() && Args.Seconds <= 0 ? 5 : 0;
  example::RunLoop(Args.Seconds, [&] { return Reader.Unplugged || (Enough && Reader.Reports >= Enough); });

  Controller.CheckIn(Device);  // stops the read thread and closes the device
  std::printf("%d reports\n", Reader.Reports);
  return 0;
}
