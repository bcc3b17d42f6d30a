// app/cli/SimulatedPlayer.cpp - playing a recording on the simulated bus.
#include "app/cli/SimulatedPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "app/cli/DeviceOrigin.h"
#include "app/cli/ReportDescriptor.h"
#include "rtl/Exception.h"
#include "rtl/Utf16.h"
#include "winapi/sim/SimBus.h"

namespace {

// One device node for every interface of the recorded device, apart from every other node.
std::u16string ReplayInstanceId(uint16_t VendorID, uint16_t ProductID) {
  static std::atomic<uint32_t> Next{1};
  char Text[64];
  std::snprintf(Text, sizeof Text, "HID\\VID_%04X&PID_%04X\\8&%08X&0&0000", VendorID, ProductID, Next++);
  return Utf8ToUtf16(Text);
}

}  // namespace

TSimulatedPlayer::TSimulatedPlayer(TRecording Recording) : FRecording(std::move(Recording)) {
  const TDecodedDescriptor Decoded = DecodeReportDescriptor(FRecording.Descriptor);
  FUsesReportIds = Decoded.UsesReportIds;
  FReportCollections = Decoded.ReportCollections;
  sim::DeviceSpec Spec;
  Spec.VendorID = FRecording.VendorID;
  Spec.ProductID = FRecording.ProductID;
  Spec.Product = Utf8ToUtf16(FRecording.Name);
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = FRecording.Descriptor;
  Spec.DeviceInstanceId = ReplayInstanceId(FRecording.VendorID, FRecording.ProductID);
  sim::Bus& Bus = sim::Bus::Instance();
  const std::size_t Collections = std::max<std::size_t>(Decoded.TopLevelCollections, 1);
  try {
    for (std::size_t I = 0; I < Collections; ++I) {
      Spec.Collection = static_cast<uint32_t>(I);
      FDevices.push_back(Bus.Plug(Spec));
      FPaths.push_back(Bus.DevicePath(FDevices.back()));
      RegisterReportDescriptor(FPaths.back(), FRecording.Descriptor);
    }
  } catch (const std::invalid_argument& E) {
    Unplug();
    throw Exception(u"the recording's report descriptor cannot be used: " + Utf8ToUtf16(E.what()));
  }
  FThread = std::thread([this] { Play(); });
}

TSimulatedPlayer::~TSimulatedPlayer() {
  {
    const std::lock_guard Guard(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  Unplug();
}

void TSimulatedPlayer::Unplug() {
  for (const uint32_t Device : FDevices) sim::Bus::Instance().Unplug(Device);
  for (const std::u16string& Path : FPaths) ForgetReportDescriptor(Path);
}

bool TSimulatedPlayer::AnyoneReading() const {
  sim::Bus& Bus = sim::Bus::Instance();
  for (const uint32_t Device : FDevices)
    if (Bus.PendingReads(Device) > 0) return true;
  return false;
}

void TSimulatedPlayer::Play() {
  sim::Bus& Bus = sim::Bus::Instance();
  // The recording's clock starts when a program first reads the device: a report sent before any
  // reader has opened the device would reach nobody.
  {
    std::unique_lock Guard(FLock);
    while (!FStop && !AnyoneReading()) FWake.wait_for(Guard, std::chrono::milliseconds(1));
    if (FStop) return;
  }
  const auto Start = std::chrono::steady_clock::now();
  for (const TRecordedReport& Report : FRecording.Reports) {
    {
      std::unique_lock Guard(FLock);
      // Absolute deadlines: a late report does not delay the ones after it.
      if (FWake.wait_until(Guard, Start + std::chrono::microseconds(Report.Microseconds), [this] { return FStop; }))
        return;
    }
    std::vector<uint8_t> Bytes;
    if (!FUsesReportIds) Bytes.push_back(0);
    Bytes.insert(Bytes.end(), Report.Bytes.begin(), Report.Bytes.end());
    const auto Collection = FUsesReportIds ? FReportCollections.find(Bytes[0]) : FReportCollections.end();
    Bus.SendInput(FDevices[Collection == FReportCollections.end() ? 0 : Collection->second], Bytes);
  }
  FFinished = true;
}
